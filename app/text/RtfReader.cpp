#include "RtfReader.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "TextDecoding.h"
#include "Utf8.h"

namespace apptext {

namespace {

constexpr std::size_t kMaxDepth = 256;       // deeper groups share their parent's state
constexpr std::size_t kMaxWordLength = 32;   // control words are short; longer is garbage
constexpr std::size_t kMaxDigits = 10;

struct State {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool skip = false;   // inside a destination whose text is not shown
  int unicodeSkip = 1; // characters that stand in for each \uN
};

bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {
      "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
      "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "themedata",
      "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable",
      "rsidtbl", "generator", "pgdsctbl", "filetbl", "revtbl", "bkmkstart", "bkmkend", "nonshppict"};
  for (std::string_view skipped : kSkipped) {
    if (word == skipped) return true;
  }
  return false;
}

class Reader {
public:
  explicit Reader(std::string_view rtf) : rtf_(rtf) {}

  std::vector<RtfRun> Read() {
    while (pos_ < rtf_.size()) {
      const char c = rtf_[pos_++];
      switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': ControlSequence(); break;
        case '\r':
        case '\n': break;
        default: Character(static_cast<unsigned char>(c)); break;
      }
    }
    return std::move(runs_);
  }

private:
  void OpenGroup() {
    if (stack_.size() < kMaxDepth) {
      stack_.push_back(state_);
    } else {
      ++overflow_;
    }
    groupJustOpened_ = true;
  }

  void CloseGroup() {
    groupJustOpened_ = false;
    if (overflow_ > 0) {
      --overflow_;
    } else if (!stack_.empty()) {
      state_ = stack_.back();
      stack_.pop_back();
    }
  }

  void ControlSequence() {
    const bool atGroupStart = groupJustOpened_;
    groupJustOpened_ = false;
    if (pos_ >= rtf_.size()) return;
    const char c = rtf_[pos_];
    if (IsLetter(c)) {
      ControlWord(atGroupStart);
      return;
    }
    ++pos_;
    switch (c) {
      case '\\':
      case '{':
      case '}': Character(static_cast<unsigned char>(c)); break;
      case '\'': HexByte(); break;
      case '*': state_.skip = true; break;  // an optional destination we do not know
      case '~': Emit(0x00A0); break;
      case '_': Emit(0x2011); break;
      case '\r':
      case '\n': Emit('\n'); break;
      default: break;  // \- (optional hyphen) and unknown symbols show nothing
    }
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  void ControlWord(bool atGroupStart) {
    const std::size_t start = pos_;
    while (pos_ < rtf_.size() && IsLetter(rtf_[pos_]) && pos_ - start < kMaxWordLength) ++pos_;
    const std::string_view word = rtf_.substr(start, pos_ - start);
    bool hasParameter = false;
    bool negative = false;
    int64_t parameter = 0;
    if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    const std::size_t digitsStart = pos_;
    while (pos_ < rtf_.size() && rtf_[pos_] >= '0' && rtf_[pos_] <= '9') {
      if (pos_ - digitsStart < kMaxDigits) parameter = parameter * 10 + (rtf_[pos_] - '0');
      ++pos_;
    }
    hasParameter = pos_ > digitsStart;
    if (negative) parameter = -parameter;
    if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
    Apply(word, hasParameter, parameter, atGroupStart);
  }

  void Apply(std::string_view word, bool hasParameter, int64_t parameter, bool atGroupStart) {
    const bool on = !hasParameter || parameter != 0;
    if (IsSkippedDestination(word)) {
      if (atGroupStart || word == "fldinst") state_.skip = true;
    } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
      Emit('\n');
    } else if (word == "tab") {
      Emit('\t');
    } else if (word == "b") {
      state_.bold = on;
    } else if (word == "i") {
      state_.italic = on;
    } else if (word == "ul") {
      state_.underline = on;
    } else if (word == "ulnone") {
      state_.underline = false;
    } else if (word == "plain") {
      state_.bold = state_.italic = state_.underline = false;
    } else if (word == "uc" && hasParameter) {
      state_.unicodeSkip = static_cast<int>(parameter < 0 ? 0 : parameter > 10 ? 10 : parameter);
    } else if (word == "u" && hasParameter) {
      int64_t code = parameter;
      if (code < 0) code += 65536;  // 16-bit signed in the file
      EmitUnicode(static_cast<char32_t>(code & 0x1FFFFF));
      pendingSkip_ = state_.unicodeSkip;
    } else if (word == "ansicpg" && hasParameter) {
      utf8CodePage_ = parameter == 65001;
    } else if (const char32_t symbol = SymbolOf(word); symbol != 0) {
      Emit(symbol);
    }
  }

  // Control words that stand for one character.
  static char32_t SymbolOf(std::string_view word) {
    static constexpr std::pair<std::string_view, char32_t> kSymbols[] = {
        {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    };
    for (const auto& [name, symbol] : kSymbols) {
      if (word == name) return symbol;
    }
    return 0;
  }

  void HexByte() {
    int value = 0;
    int digits = 0;
    while (digits < 2 && pos_ < rtf_.size()) {
      const char h = rtf_[pos_];
      int v = -1;
      if (h >= '0' && h <= '9') v = h - '0';
      if (h >= 'a' && h <= 'f') v = h - 'a' + 10;
      if (h >= 'A' && h <= 'F') v = h - 'A' + 10;
      if (v < 0) break;
      value = value * 16 + v;
      ++digits;
      ++pos_;
    }
    if (digits > 0) Character(static_cast<unsigned char>(value));
  }

  // One byte of text in the document's code page.
  void Character(unsigned char byte) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (state_.skip) return;
    if (utf8CodePage_) {
      pendingUtf8_ += static_cast<char>(byte);
      if (corvala::utf8::IsValidUtf8(pendingUtf8_)) {
        Append(pendingUtf8_);
        pendingUtf8_.clear();
      } else if (pendingUtf8_.size() >= 4) {
        pendingUtf8_.clear();
        Emit(0xFFFD);
      }
      return;
    }
    Emit(Windows1252ToUnicode(byte));
  }

  void EmitUnicode(char32_t c) {
    // A pair of \u escapes may spell a character beyond the basic plane.
    if (c >= 0xD800 && c <= 0xDBFF) {
      highSurrogate_ = c;
      return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF && highSurrogate_ != 0) {
      c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
    }
    highSurrogate_ = 0;
    Emit(c);
  }

  void Emit(char32_t c) {
    if (state_.skip) return;
    std::string bytes;
    corvala::utf8::AppendUtf8(bytes, c);
    Append(bytes);
  }

  void Append(const std::string& text) {
    if (runs_.empty() || runs_.back().bold != state_.bold || runs_.back().italic != state_.italic ||
        runs_.back().underline != state_.underline) {
      runs_.push_back({std::string(), state_.bold, state_.italic, state_.underline});
    }
    runs_.back().text += text;
  }

  std::string_view rtf_;
  std::size_t pos_ = 0;
  State state_;
  std::vector<State> stack_;
  std::size_t overflow_ = 0;
  bool groupJustOpened_ = false;
  int pendingSkip_ = 0;
  bool utf8CodePage_ = false;
  std::string pendingUtf8_;
  char32_t highSurrogate_ = 0;
  std::vector<RtfRun> runs_;
};

}  // namespace

std::vector<RtfRun> ReadRtf(std::string_view rtf) { return Reader(rtf).Read(); }

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

}  // namespace apptext
