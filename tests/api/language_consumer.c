/* A C program over the language layer: opens the catalog of the modules
 * folder it is given (or the shipped one), loads the default set and prints
 * the verdict for its text as "language name score reliable". */
#include <stdio.h>
#include <string.h>

#include "corvala/language.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: language_consumer MODULES-FOLDER|- TEXT\n");
    return 2;
  }
  char message[512];
  int32_t error = LI_OK;
  clCatalog* catalog = clCatalogOpen(strcmp(argv[1], "-") == 0 ? NULL : argv[1], message, sizeof message, &error);
  if (catalog == NULL) {
    fprintf(stderr, "%s (%s)\n", message, clErrorName(error));
    return 1;
  }
  int32_t chosen[1024];
  const int32_t count = clCatalogSelect(catalog, NULL, chosen, 1024, message, sizeof message, &error);
  clIdentifier* identifier = clIdentifierCreate(&error);
  for (int32_t i = 0; identifier != NULL && i < count && i < 1024; ++i) {
    if (clIdentifierOpenLanguage(identifier, catalog, chosen[i], &error) != LI_OK) {
      fprintf(stderr, "%s: %s\n", clCatalogLanguage(catalog, chosen[i])->file, clErrorName(error));
      return 1;
    }
  }
  clVerdict verdict;
  clIdentify(identifier, argv[2], strlen(argv[2]), &verdict, &error);
  printf("%s %s %.4f %s\n", verdict.language, verdict.name, (double)verdict.score,
         verdict.reliable ? "reliable" : "unreliable");
  clIdentifierDelete(identifier);
  clCatalogDelete(catalog);
  return error == LI_OK ? 0 : 1;
}
