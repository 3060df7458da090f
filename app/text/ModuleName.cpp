#include "ModuleName.h"

#include "CodePageConverter.h"
#include "Utf8.h"

namespace apptext {

namespace {
constexpr std::size_t kLongestUtf8Tail = 3;  // bytes of a character cut after its lead byte
}

std::string ModuleDisplayName(std::string_view name, bool cut, std::string_view fileName) {
  if (name.empty()) return std::string(fileName);
  if (corvala::utf8::IsValidUtf8(name)) return std::string(name);
  if (cut) {
    // The cut may have split the last character: the rest is still UTF-8.
    for (std::size_t drop = 1; drop <= kLongestUtf8Tail && drop < name.size(); ++drop) {
      const std::string_view kept = name.substr(0, name.size() - drop);
      if (corvala::utf8::IsValidUtf8(kept)) return std::string(kept);
    }
  }
  std::string shown;
  CodePageConverter("CP1252").AppendUtf8(shown, name, CodePageConverter::Undefined::KeepByteValue);
  return shown;
}

}  // namespace apptext
