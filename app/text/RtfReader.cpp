#include "RtfReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "CodePageConverter.h"
#include "Utf8.h"

namespace apptext {

namespace {

constexpr std::size_t kMaxDepth = 256;       // deeper groups share their parent's state
constexpr std::size_t kMaxWordLength = 32;   // control words are short; longer is garbage
constexpr std::size_t kMaxDigits = 10;
constexpr int kWesternCodePage = 1252;  // the code page of a file that names none
constexpr int kNoFont = -1;

// The Windows code page of a font's character set (\fcharsetN); 0 for the
// sets that mean "the document's code page" (default, symbol and unknown).
int CharsetCodePage(int64_t charset) {
  static constexpr std::pair<int, int> kCharsets[] = {
      {0, 1252},   {77, 10000}, {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {161, 1253},
      {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
      {255, 437}};
  for (const auto& [set, codePage] : kCharsets) {
    if (set == charset) return codePage;
  }
  return 0;
}

struct State {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool skip = false;   // inside a destination whose text is not shown
  bool fontTable = false;
  int unicodeSkip = 1; // characters that stand in for each \uN
  int64_t font = kNoFont;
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
    FlushBytes();
    return std::move(runs_);
  }

private:
  void OpenGroup() {
    FlushBytes();
    if (stack_.size() < kMaxDepth) {
      stack_.push_back(state_);
    } else {
      ++overflow_;
    }
    groupJustOpened_ = true;
  }

  void CloseGroup() {
    FlushBytes();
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
    if (c != '\'') FlushBytes();  // \'hh bytes join the text's run of code-page bytes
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
    if (state_.fontTable) {
      FontTableWord(word, hasParameter, parameter);
    } else if (IsSkippedDestination(word)) {
      if (atGroupStart || word == "fldinst") state_.skip = true;
      if (word == "fonttbl") state_.fontTable = true;
    } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
      Emit('\n');
    } else if (word == "cell" || word == "nestcell") {
      Emit('\t');
    } else if (word == "row" || word == "nestrow") {
      EndRow();
    } else if (word == "f" && hasParameter) {
      state_.font = parameter;
    } else if (word == "deff" && hasParameter) {
      defaultFont_ = parameter;
    } else if (word == "mac") {
      documentCodePage_ = 10000;
    } else if (word == "pc") {
      documentCodePage_ = 437;
    } else if (word == "pca") {
      documentCodePage_ = 850;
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
    } else if (word == "ansicpg" && hasParameter && parameter > 0) {
      documentCodePage_ = static_cast<int>(parameter);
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

  // One byte of text in the code page of the current font. Bytes are
  // gathered and converted together, so that a character of a double-byte
  // code page may be written as two \'hh escapes or one escape and a letter.
  void Character(unsigned char byte) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (state_.skip) return;
    const int codePage = CurrentCodePage();
    if (!pendingBytes_.empty() && codePage != pendingCodePage_) FlushBytes();
    pendingCodePage_ = codePage;
    pendingBytes_ += static_cast<char>(byte);
  }

  void FlushBytes() {
    if (pendingBytes_.empty()) return;
    std::string text;
    Converter(pendingCodePage_).AppendUtf8(text, pendingBytes_, UndefinedBytes(pendingCodePage_));
    pendingBytes_.clear();
    Append(text);
  }

  // Single-byte Windows code pages read their undefined bytes as C1
  // controls, as Windows does; in any other encoding such a byte is broken.
  static CodePageConverter::Undefined UndefinedBytes(int codePage) {
    return codePage >= 1250 && codePage <= 1258 ? CodePageConverter::Undefined::KeepByteValue
                                                : CodePageConverter::Undefined::Replace;
  }

  int FontCodePage(int64_t font) const {
    const auto found = fontCodePages_.find(font);
    return found == fontCodePages_.end() ? 0 : found->second;
  }

  int CurrentCodePage() const {
    int codePage = FontCodePage(state_.font == kNoFont ? defaultFont_ : state_.font);
    if (codePage == 0) codePage = documentCodePage_;
    return codePage;
  }

  // A converter per code page, made when first needed; a code page the
  // platform cannot convert is read as Windows-1252.
  CodePageConverter& Converter(int codePage) {
    auto& converter = converters_[codePage];
    if (!converter) {
      converter = std::make_unique<CodePageConverter>(CodePageName(codePage));
      if (!converter->Usable()) converter = std::make_unique<CodePageConverter>(CodePageName(kWesternCodePage));
    }
    return *converter;
  }

  void FontTableWord(std::string_view word, bool hasParameter, int64_t parameter) {
    if (!hasParameter) return;
    if (word == "f") {
      fontBeingDefined_ = parameter;
    } else if (word == "fcharset") {
      if (const int codePage = CharsetCodePage(parameter); codePage != 0) fontCodePages_[fontBeingDefined_] = codePage;
    } else if (word == "cpg" && parameter > 0) {
      fontCodePages_[fontBeingDefined_] = static_cast<int>(parameter);
    }
  }

  // A table row ends its last cell: the row's line replaces that cell's tab.
  void EndRow() {
    if (state_.skip) return;
    if (!runs_.empty() && !runs_.back().text.empty() && runs_.back().text.back() == '\t') runs_.back().text.pop_back();
    Emit('\n');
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
    FlushBytes();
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
  int documentCodePage_ = kWesternCodePage;
  int64_t defaultFont_ = kNoFont;
  int64_t fontBeingDefined_ = kNoFont;
  std::map<int64_t, int> fontCodePages_;
  std::map<int, std::unique_ptr<CodePageConverter>> converters_;
  std::string pendingBytes_;
  int pendingCodePage_ = kWesternCodePage;
  char32_t highSurrogate_ = 0;
  std::vector<RtfRun> runs_;
};

}  // namespace

std::vector<RtfRun> ReadRtf(std::string_view rtf) { return Reader(rtf).Read(); }

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

}  // namespace apptext
