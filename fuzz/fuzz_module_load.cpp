// Any bytes as a language module: loading gives 0 or a negative code, never
// a crash, a hang or an allocation the file cannot back; a module that
// loads is scored against a fixed text.
#include <cstring>

#include "FuzzSupport.h"
#include "corvala/langid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzing::WriteScratchFile(data, size);
  int32_t error = 0;
  void* identifier = liCreateLanguageIdentifier(0, 0, &error);
  char name[80] = {};
  int32_t id = 0;
  liOpenLanguage(identifier, path.c_str(), name, &id, &error);
  if (error != LI_OK && error != LI_ERROR_MODULE_READ && error != LI_ERROR_MODULE_OPEN &&
      error != LI_ERROR_NO_MEMORY) {
    __builtin_trap();
  }
  static const char kText[] = "The quick brown fox jumps over the lazy dog. Der schnelle braune Fuchs.";
  liStartDocument(identifier, &error);
  liAnalyzeDocumentText(identifier, kText, sizeof kText - 1, 1, &error);
  LanguageIDListT result;
  liEndDocument(identifier, &result, &error);
  fuzzing::Consume(&result, sizeof result);
  fuzzing::Consume(name, sizeof name);
  liCloseLanguage(identifier, nullptr, id, &error);
  liDeleteLanguageIdentifier(identifier, &error);
  return 0;
}
