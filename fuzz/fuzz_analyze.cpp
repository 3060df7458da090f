// Any bytes as document text, with character widths 1 and 2 (and 0), in one
// piece or two, ranked against a few shipped modules.
#include "FuzzSupport.h"
#include "corvala/langid.h"

namespace {
void* identifier = nullptr;
}

// Runs once before any input: opens the four shipped modules into the one identifier every input
// reuses, and traps if any fails, as each input expects a ranking of four.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int32_t error = 0;
  identifier = liCreateLanguageIdentifier(0, 0, &error);
  for (const char* file : {"english.lid", "russian.lid", "chinese-simplified.lid", "arabic.lid"}) {
    const std::string path = std::string(CORVALA_MODULES_DIR) + "/" + file;
    liOpenLanguage(identifier, path.c_str(), nullptr, nullptr, &error);
    if (error != LI_OK) __builtin_trap();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t width = data[0] % 3;  // 0, 1 or 2
  // Example: size 10 gives length 8 and split = data[1] % 9, at most 8; data[1] = 20 splits the
  // text into pieces of 2 and 6 bytes.
  const size_t split = data[1] % (size - 1);
  const char* text = reinterpret_cast<const char*>(data + 2);
  const size_t length = size - 2;
  const size_t first = split < length ? split : length;
  int32_t error = 0;
  liStartDocument(identifier, &error);
  liAnalyzeDocumentText(identifier, text, static_cast<uint32_t>(first), width, &error);
  liAnalyzeDocumentText(identifier, text + first, static_cast<uint32_t>(length - first), width, &error);
  LanguageIDListT result;
  liEndDocument(identifier, &result, &error);
  // Requires all four modules in every ranking, whatever the width or the text, even an empty one.
  if (result.NumLanguages != 4) __builtin_trap();
  fuzzing::Consume(&result, sizeof result);
  return 0;
}
