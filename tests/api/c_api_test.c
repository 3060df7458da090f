/* A C program that knows only the public header: it writes a one-trigram
 * module (or takes module paths from the command line), opens the modules,
 * identifies a text and prints the best language. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "corvala/langid.h"

static int write_test_module(char *path) {
  /* "abc" five times in a table of 2 slots, identifier 7, name Test. */
  unsigned char bytes[208];
  memset(bytes, 0, sizeof bytes);
  bytes[107] = 2;                                     /* TableSize */
  bytes[108] = 0x41; bytes[109] = 0xC8;               /* Norm 25.0 */
  bytes[115] = 7;                                     /* LanguageID */
  memcpy(bytes + 116, "Test", 4);
  bytes[203] = 0x06; bytes[204] = 0x28; bytes[205] = 0xE3; bytes[207] = 5;
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  int ok = write(fd, bytes, sizeof bytes) == (ssize_t)sizeof bytes;
  close(fd);
  return ok;
}

int main(int argc, char **argv) {
  int32_t error = 0;
  char path[] = "/tmp/corvala-c-api-XXXXXX";
  const char *text = "abc";
  void *identifier = liCreateLanguageIdentifier(0, 0, &error);
  if (identifier == NULL || error != LI_OK) return 1;

  if (argc > 2) {
    /* corvala_c_api_test TEXT MODULE... */
    text = argv[1];
    for (int i = 2; i < argc; ++i) {
      char name[LI_NAME_FIELD_SIZE] = {0};
      liOpenLanguage(identifier, argv[i], name, NULL, &error);
      if (error != LI_OK) {
        fprintf(stderr, "%s: error %d\n", argv[i], (int)error);
        return 2;
      }
    }
  } else {
    if (!write_test_module(path)) return 3;
    int32_t id = 0;
    liOpenLanguage(identifier, path, NULL, &id, &error);
    unlink(path);
    if (error != LI_OK || id != 7) return 4;
  }

  LanguageIDListT result;
  liStartDocument(identifier, &error);
  liAnalyzeDocumentText(identifier, text, (uint32_t)strlen(text), 1, &error);
  liEndDocument(identifier, &result, &error);
  if (error != LI_OK || result.NumLanguages < 1) return 5;
  printf("%s %.4f\n", result.Languages[0].LanguageName, (double)result.Languages[0].Score);
  liDeleteLanguageIdentifier(identifier, &error);
  if (argc <= 2 && (strcmp(result.Languages[0].LanguageName, "Test") != 0 ||
                    result.Languages[0].Score != 1.0f)) {
    return 6;
  }
  return 0;
}
