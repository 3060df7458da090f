/*
 * Implements FileClassT over C stdio. The constructor stores or generates a name, and Open maps
 * the mode constant to an fopen mode string. Every read, write and seek goes through the stream
 * and adds its byte count to Position, the object's own record of the offset. LastAccess remembers
 * the direction of the last transfer, so the stream is flushed only when reading follows writing
 * or the reverse. The typed integer operations build big-endian bytes and call the virtual Read
 * and Write, the copies pull blocks through the source's Seek and Read or ReadItems, and deletion
 * and renaming go to the platform helpers.
 */
#include "fileclas/FileClass.h"

#include <cstring>
#include <new>

#include "PlatformFiles.h"
#include "fileclas/Mutex.h"

// Advances once for each candidate temporary name, whether or not that candidate is taken, so
// names within one process do not repeat until the counter wraps.
uint32_t TempFileCounter = 0;
char TempFileDirectory[kTempDirectoryCapacity + 1] = {};

namespace {

constexpr uint32_t kCopyBlockSize = 2048;
constexpr uint32_t kCopyRestBlockSize = 1024;
constexpr unsigned char kFreedObjectFill = 0xCD;

// Only the three single mode constants are accepted; any other value, such as 3, gives null and
// Open fails.
const char* ModeString(int32_t mode) {
  switch (mode) {
    case kFileModeCreate: return "wb+";
    case kFileModeReadWrite: return "rb+";
    case kFileModeReadOnly: return "rb";
    default: return nullptr;
  }
}

// Copies `text` into the name field only when it fits whole; a cut name
// would name some other file.
void StoreName(char (&field)[kFileNameCapacity], const char* text) {
  const std::size_t length = std::strlen(text);
  // The field is cleared first, so a refused name leaves it empty: a 255-character name is copied,
  // while a 256-character one leaves FileName[0] == '\0', which Open and the other name operations
  // test.
  std::memset(field, 0, sizeof field);
  if (length < sizeof field) std::memcpy(field, text, length);
}

}  // namespace

FileClassT::FileClassT(const char* name) noexcept {
  Mutex = new (std::nothrow) MutexT;  // construction goes on without one
  if (name != nullptr) {
    StoreName(FileName, name);
  } else {
    GenerateTemporaryName();
  }
}

FileClassT::~FileClassT() {
  // Called from the destructor, this reaches FileClassT::Close itself, not a subclass override.
  if (Stream != nullptr) Close();
  delete Mutex;
  Mutex = nullptr;
}

void* FileClassT::operator new(std::size_t size) { return ::operator new(size); }

void* FileClassT::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}

void FileClassT::operator delete(void* memory, std::size_t size) noexcept {
  // The object's lifetime has ended here; its storage is plain bytes again.
  if (memory != nullptr) std::memset(memory, kFreedObjectFill, size);
  ::operator delete(memory);
}

void FileClassT::GenerateTemporaryName() {
  // Tries counter values in turn until fopen cannot open the candidate for reading: with an empty
  // directory and counter 7, the first candidate is T7.tmp, then T8.tmp if that one opens. The
  // loop also stops when the candidate does not fit, leaving the name empty.
  do {
    char candidate[kFileNameCapacity + kTempDirectoryCapacity + 32];
    std::snprintf(candidate, sizeof candidate, "%sT%u.tmp", TempFileDirectory,
                  static_cast<unsigned>(TempFileCounter));
    ++TempFileCounter;
    StoreName(FileName, candidate);
  } while (FileName[0] != '\0' && Exists());
}

void FileClassT::PrepareToRead() {
  if (LastAccess != kAccessRead) {
    std::fflush(Stream);
    LastAccess = kAccessRead;
  }
}

void FileClassT::PrepareToWrite() {
  if (LastAccess != kAccessWrite) {
    std::fflush(Stream);
    LastAccess = kAccessWrite;
  }
}

bool FileClassT::Open(int32_t mode) {
  // OpenMode is recorded even when opening fails; on a reopen the stream keeps the mode it was
  // first opened with.
  OpenMode = mode;
  LastAccess = kAccessNone;
  if (Stream != nullptr) {
    // Already open: keep the stream and Position in step by rewinding both.
    if (std::fseek(Stream, 0, SEEK_SET) != 0) return false;
    Position = 0;
    Opened = 1;
    return true;
  }
  Position = 0;
  const char* modeString = ModeString(mode);
  if (modeString == nullptr) return false;
  if (FileName[0] == '\0') {
    Opened = 0;
    return false;
  }
  Stream = std::fopen(FileName, modeString);
  if (Stream == nullptr) {
    Opened = 0;
    return false;
  }
  ReadOnly = (mode == kFileModeReadOnly) ? 1 : 0;
  Opened = 1;
  return true;
}

bool FileClassT::Close() {
  LastAccess = kAccessNone;
  // Closing a file that is not open succeeds, so Delete and Rename can call Close whatever the
  // object's state.
  if (Opened == 0) return true;
  // fclose releases the stream even when its final flush fails, so the
  // stream is dropped either way (keeping it would leave a dangling handle);
  // the result still tells the caller that buffered data may be lost.
  const bool closed = std::fclose(Stream) == 0;
  Stream = nullptr;
  Opened = 0;
  return closed;
}

bool FileClassT::Exists() {
  if (FileName[0] == '\0') return false;
  std::FILE* probe = std::fopen(FileName, "rb");
  if (probe == nullptr) return false;
  // A file that exists but cannot be opened for reading counts as absent here.
  return std::fclose(probe) == 0;
}

bool FileClassT::Delete() {
  // Any open stream is closed first, and the deletion goes ahead whatever Close returns.
  Close();
  if (FileName[0] == '\0') return false;
  return fileclas::platform::DeleteFileByName(FileName);
}

bool FileClassT::Rename(const char* newName) {
  Close();
  if (FileName[0] == '\0' || newName == nullptr) return false;
  return fileclas::platform::MoveFileNoReplace(FileName, newName);
}

bool FileClassT::IsOpen() { return Opened == 1; }

const char* FileClassT::GetFileName() { return FileName; }

uint32_t FileClassT::GetFileSize() {
  // For an open 10-byte file at offset 3, Position is remembered as 3, SeekToEnd makes it 10, and
  // Seek(3) restores it; a failed restore returns 0 even though the size was found.
  const bool wasOpen = (Opened == 1);
  uint32_t remembered = 0;
  if (wasOpen) {
    remembered = Tell();
  } else if (!Open(kFileModeReadOnly)) {
    // Measuring needs no write access: a read-only file has a real size.
    return 0;
  }
  if (!SeekToEnd()) {
    if (!wasOpen) Close();
    return 0;
  }
  const uint32_t size = Tell();
  if (wasOpen) {
    if (!Seek(remembered)) return 0;
  } else {
    Close();
  }
  return size;
}

bool FileClassT::Read(void* buffer, uint32_t count) {
  if (Stream == nullptr) return false;
  if (count == 0) return true;
  PrepareToRead();
  // One item of `count` bytes is read only when all of them arrive, so a short read returns false
  // and leaves Position unchanged.
  if (std::fread(buffer, count, 1, Stream) != 1) {
    // Put the stream back where Position says it is, so the two stay in step.
    std::clearerr(Stream);
    std::fseek(Stream, static_cast<long>(Position), SEEK_SET);
    return false;
  }
  Position += count;
  return true;
}

uint32_t FileClassT::ReadItems(void* buffer, uint32_t itemSize, uint32_t itemCount) {
  if (Stream == nullptr || itemSize == 0) return 0;
  PrepareToRead();
  // Only whole items are counted and returned, 0 at the end of the file, for a zero item size or
  // without a stream.
  const std::size_t items = std::fread(buffer, itemSize, itemCount, Stream);
  Position += static_cast<uint32_t>(items * itemSize);
  return static_cast<uint32_t>(items);
}

bool FileClassT::ReadLong(int32_t* value) {
  uint32_t pattern = 0;
  if (!ReadULong(&pattern)) return false;
  *value = static_cast<int32_t>(pattern);
  return true;
}

bool FileClassT::ReadULong(uint32_t* value) {
  unsigned char bytes[4];
  if (!Read(bytes, sizeof bytes)) return false;
  *value = DecodeULong(bytes);
  return true;
}

bool FileClassT::ReadShort(uint16_t* value) {
  unsigned char bytes[2];
  if (!Read(bytes, sizeof bytes)) return false;
  *value = DecodeShort(bytes);
  return true;
}

bool FileClassT::ReadLong64(uint32_t* value) {
  // Eight bytes are consumed; only the low four reach `value`, and the high four are read and
  // dropped.
  unsigned char highHalf[4];
  unsigned char lowHalf[4];
  if (!Read(highHalf, sizeof highHalf)) return false;
  if (!Read(lowHalf, sizeof lowHalf)) return false;
  *value = DecodeULong(lowHalf);
  return true;
}

int32_t FileClassT::ReadChar(unsigned char* value) {
  if (Stream == nullptr) return 0;
  PrepareToRead();
  const int c = std::fgetc(Stream);
  // The end-of-file flag is cleared so that it does not stop later reads; `value` is left
  // untouched.
  if (c == EOF) {
    std::clearerr(Stream);
    return -1;
  }
  *value = static_cast<unsigned char>(c);
  Position += 1;
  return 1;
}

bool FileClassT::Write(const void* buffer, uint32_t count) {
  if (Stream == nullptr) return false;
  if (count == 0) return true;
  PrepareToWrite();
  if (std::fwrite(buffer, count, 1, Stream) != 1) {
    // Reposition the stream (away and back) to clear a transient failure,
    // then try exactly once more.
    std::clearerr(Stream);
    // The first seek goes to offset 1 when Position is 0 and to 0 otherwise, so the stream always
    // really moves before it returns to Position.
    std::fseek(Stream, Position == 0 ? 1 : 0, SEEK_SET);
    std::fseek(Stream, static_cast<long>(Position), SEEK_SET);
    if (std::fwrite(buffer, count, 1, Stream) != 1) return false;
  }
  Position += count;
  return true;
}

bool FileClassT::WriteLong(int32_t value) { return WriteULong(static_cast<uint32_t>(value)); }

bool FileClassT::WriteULong(uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return Write(bytes, sizeof bytes);
}

bool FileClassT::WriteShort(uint16_t value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value)};
  return Write(bytes, sizeof bytes);
}

bool FileClassT::WriteLong64(uint32_t value) {
  // Pairs with ReadLong64: four zero bytes, then the value big-endian, eight bytes in all.
  const unsigned char highHalf[4] = {0, 0, 0, 0};
  if (!Write(highHalf, sizeof highHalf)) return false;
  return WriteULong(value);
}

bool FileClassT::WriteChar(unsigned char value) {
  if (Stream == nullptr) return false;
  PrepareToWrite();
  if (std::fputc(value, Stream) == EOF) return false;
  Position += 1;
  return true;
}

uint32_t FileClassT::Tell() { return Stream == nullptr ? 0 : Position; }

bool FileClassT::Seek(uint32_t offset) {
  // A seek to the current Position returns true without touching the stream, even when none is
  // open.
  if (offset == Position) return true;
  if (Stream == nullptr) return false;
  if (std::fseek(Stream, static_cast<long>(offset), SEEK_SET) != 0) return false;
  Position = offset;
  return true;
}

bool FileClassT::Rewind() { return Seek(0); }

bool FileClassT::SeekToEnd() {
  if (Stream == nullptr) return false;
  if (std::fseek(Stream, 0, SEEK_END) != 0) return false;
  // Position becomes the file's length as ftell reports it, narrowed to 32 bits.
  Position = static_cast<uint32_t>(std::ftell(Stream));
  return true;
}

bool FileClassT::CopyFrom(FileClassT& source, uint32_t sourceOffset, uint32_t count) {
  if (!source.Seek(sourceOffset)) return false;
  unsigned char block[kCopyBlockSize];
  while (count > 0) {
    // With count 5000 the chunks are 2048, 2048 and 904; a failing read or write stops the copy,
    // and the bytes already written stay in place.
    const uint32_t chunk = count < kCopyBlockSize ? count : kCopyBlockSize;
    if (!source.Read(block, chunk)) return false;
    if (!Write(block, chunk)) return false;
    count -= chunk;
  }
  return true;
}

bool FileClassT::CopyRestFrom(FileClassT& source, uint32_t sourceOffset) {
  if (!source.Seek(sourceOffset)) return false;
  unsigned char block[kCopyRestBlockSize];
  uint32_t obtained = 0;
  do {
    // Reads up to 1024 bytes at a time until ReadItems returns 0; the final Write of zero bytes
    // returns true when this file has a stream, so the loop ends there.
    obtained = source.ReadItems(block, 1, kCopyRestBlockSize);
    if (!Write(block, obtained)) return false;
  } while (obtained != 0);
  return true;
}

bool FileClassT::Flush() {
  if (Stream == nullptr) return true;
  return std::fflush(Stream) == 0;
}

bool FileClassT::SetBuffer(char* buffer, uint32_t size) {
  if (Stream == nullptr) return false;
  // The caller's buffer must outlive its use by the stream; StreamBufferSize records the size, or
  // 0 after a failure.
  if (std::setvbuf(Stream, buffer, _IOFBF, size) != 0) {
    StreamBufferSize = 0;
    return false;
  }
  StreamBufferSize = static_cast<int32_t>(size);
  return true;
}
