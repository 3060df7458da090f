/*
 * Reads one file or standard input in 1 MiB pieces and feeds each piece to an Identifier between
 * Start and End, filling a FileDocument with the result, character count and any problem. A UTF-8
 * sequence cut at a piece's end is carried to the front of the next piece, so validation never
 * splits a sequence that is whole in the file. Invalid bytes are repaired before counting and
 * identifying.
 */
#include "FileDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "StandardStreams.h"
#include "Utf8.h"

namespace corvala::cli {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

// Bytes at the end of `text` that begin a UTF-8 sequence the text cuts off;
// they are kept for the next piece.
std::size_t CutSequenceBytes(std::string_view text) {
  // Example: text ending E2 82, the start of a 3-byte sequence. At back 1, the continuation byte
  // 0x82 is skipped; at back 2, 0xE2 gives length 3 > 2, so 2 bytes are carried. ASCII or a
  // complete sequence gives 0.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

class Descriptor {
public:
  explicit Descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~Descriptor() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

private:
  int fd_;
  bool owned_;
};

}  // namespace

FileDocument IdentifyFile(const std::string& path, Identifier& identifier) {
  FileDocument doc;
  const bool standardInput = path == "-";
  if (standardInput && StandardInputClosed()) {
    doc.problem = "standard input is closed";
    return doc;
  }
  // Standard input is borrowed and never closed; an opened file is closed by Descriptor on every
  // return.
  const Descriptor file(standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC), !standardInput);
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
    doc.problem = std::string("cannot read the file: ") + std::strerror(errno);
    return doc;
  }
  if (S_ISDIR(status.st_mode)) {
    doc.problem = "is a folder, not a file";
    return doc;
  }
  identifier.Start();
  std::string piece;
  std::string repaired;
  std::size_t carried = 0;  // bytes of a cut sequence at the start of `piece`
  while (true) {
    piece.resize(carried + kPieceBytes);
    ssize_t got = 0;
    do {
      got = ::read(file.get(), piece.data() + carried, kPieceBytes);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      doc.problem = std::string("read error: ") + std::strerror(errno);
      // End is still called, so the document begun by Start is closed.
      identifier.End(doc.result);
      return doc;
    }
    piece.resize(carried + static_cast<std::size_t>(got));
    const bool last = got == 0;
    // On the final empty read nothing is cut, so a leftover partial sequence is validated and
    // repaired instead of being lost.
    const std::size_t cut = last ? 0 : CutSequenceBytes(piece);
    std::string_view text(piece.data(), piece.size() - cut);
    if (!utf8::ValidateUtf8(text, repaired)) {
      doc.invalidUtf8 = true;
      text = repaired;
    }
    doc.characters += utf8::CountCharacters(text);
    identifier.Add(text);
    if (last) break;
    piece.erase(0, piece.size() - cut);
    carried = cut;
  }
  doc.engineError = identifier.End(doc.result);
  return doc;
}

}  // namespace corvala::cli
