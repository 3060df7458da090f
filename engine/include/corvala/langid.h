/*
 * Corvala Language Identifier: the engine's public C interface.
 *
 * A caller creates an identifier, opens language modules (".lid" files) into
 * it, and identifies documents: liStartDocument, then liAnalyzeDocumentText
 * with the text in one or more pieces, then liEndDocument, which fills a
 * caller-owned LanguageIDListT with the best four languages, best first.
 *
 * Text is compared as raw bytes. The shipped modules are built from UTF-8, so
 * pass UTF-8 text with a character width of 1.
 *
 * Error codes: every function takes a pointer to the caller's 32-bit error
 * variable as its last argument. Which function stores what, and when, is
 * written beside each function. A null error pointer is accepted: the
 * function then reports nothing.
 *
 * Threads: the engine has no global state and takes no locks. Separate
 * identifiers are independent and may be used on separate threads at once;
 * one identifier must be used by one thread at a time.
 *
 * This header is usable from C (C99 or later) and C++.
 */
#ifndef CORVALA_LANGID_H
#define CORVALA_LANGID_H

#include <stddef.h>
#include <stdint.h>

#include "corvala/langid_export.h" /* LI_EXPORT */

/* Calling convention of the exported functions: stdcall on 32-bit Windows,
 * the platform's default elsewhere. Define LI_CALL before including this
 * header to override it. */
#ifndef LI_CALL
#if defined(_WIN32) && !defined(_WIN64)
#define LI_CALL __stdcall
#else
#define LI_CALL
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error codes (values are pinned: callers and stored files rely on them) */
#define LI_OK 0                    /* success */
#define LI_ERROR_NO_MEMORY (-1)    /* memory could not be obtained */
#define LI_ERROR_BAD_CALL (-2)     /* null handle, null result record, or a document
                                      that was never started on this identifier */
#define LI_ERROR_MODULE_READ (-3)  /* a module could not be read completely, or its
                                      table size is impossible for the file */
#define LI_ERROR_MODULE_OPEN (-11) /* a module file could not be opened */
#define LI_ERROR_NO_LANGUAGE (-37) /* liCloseLanguage got neither identifier nor name */

/* ---- Result record: 360 bytes, numbers in the machine's own byte order ---- */
#define LI_NAME_FIELD_SIZE 80      /* bytes in every language-name field */
#define LI_OPEN_NAME_LENGTH 75     /* bytes liOpenLanguage writes into its name buffer */
#define LI_RESULT_NAME_LENGTH 20   /* characters of a name kept in LanguageIDT */
#define LI_MAX_RESULTS 4

typedef struct LanguageIDT {
  char LanguageName[LI_NAME_FIELD_SIZE]; /* first 20 characters of the name, NUL-padded */
  int32_t LanguageID;                    /* the language's identifier from its module */
  float Score;                           /* cosine similarity, 0.0 to 1.0 */
} LanguageIDT;

typedef struct LanguageIDListT {
  int32_t Reserved;                       /* always 0 on return */
  LanguageIDT Languages[LI_MAX_RESULTS];  /* best first; unused entries all zero */
  int32_t NumLanguages;                   /* entries filled, 0 to 4 */
} LanguageIDListT;

/* The layout is frozen: it crosses the library boundary. */
#if defined(__cplusplus)
#define LI_LAYOUT_ASSERT(condition, message) static_assert(condition, message)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define LI_LAYOUT_ASSERT(condition, message) _Static_assert(condition, message)
#endif
#ifdef LI_LAYOUT_ASSERT
LI_LAYOUT_ASSERT(sizeof(LanguageIDT) == 88, "LanguageIDT is 88 bytes");
LI_LAYOUT_ASSERT(offsetof(LanguageIDT, LanguageName) == 0, "LanguageName at 0");
LI_LAYOUT_ASSERT(offsetof(LanguageIDT, LanguageID) == 80, "LanguageID at 80");
LI_LAYOUT_ASSERT(offsetof(LanguageIDT, Score) == 84, "Score at 84");
LI_LAYOUT_ASSERT(sizeof(float) == 4, "Score is an IEEE single");
LI_LAYOUT_ASSERT(sizeof(LanguageIDListT) == 360, "LanguageIDListT is 360 bytes");
LI_LAYOUT_ASSERT(offsetof(LanguageIDListT, Reserved) == 0, "Reserved at 0");
LI_LAYOUT_ASSERT(offsetof(LanguageIDListT, Languages) == 4, "Languages at 4");
LI_LAYOUT_ASSERT(offsetof(LanguageIDListT, NumLanguages) == 356, "NumLanguages at 356");
#undef LI_LAYOUT_ASSERT
#endif

/* ---- Functions ----------------------------------------------------------- */

/* Creates an identifier with no languages and no document.
 * The two arguments are accepted and ignored (pass 0, 0).
 * Stores 0 on success and returns the handle; stores -1 and returns NULL when
 * memory cannot be obtained. Release the handle with liDeleteLanguageIdentifier. */
LI_EXPORT void* LI_CALL liCreateLanguageIdentifier(uint32_t reserved1, uint32_t reserved2,
                                                   int32_t* error);

/* Destroys the identifier with every language still open and its document.
 * Stores 0. A NULL handle is accepted and does nothing else. The handle is
 * invalid afterwards. */
LI_EXPORT void LI_CALL liDeleteLanguageIdentifier(void* identifier, int32_t* error);

/* Loads the module file at `path` and puts it at the front of the language
 * list (the most recently opened language ranks first among equal scores).
 * The file is only read, so read-only and system-wide modules load.
 * On success stores 0; if `name` is not NULL writes exactly 75 bytes into it
 * (the name, NUL-padded; a name of 75 characters or more is cut to 75 with no
 * NUL, so pass a zeroed buffer of 80 bytes); if `languageID` is not NULL
 * stores the module's identifier there.
 * On failure stores -11 (cannot open), -3 (short, or a table size the file
 * cannot hold or below 2) or -1 (no memory); the list, `name` and
 * `languageID` are then untouched. Opening a module twice loads two copies.
 * A NULL handle or path stores -2. */
LI_EXPORT void LI_CALL liOpenLanguage(void* identifier, const char* path, char* name,
                                      int32_t* languageID, int32_t* error);

/* Closes one language. If `languageID` is not 0, the most recently opened
 * language with that identifier is closed and `name` is ignored; otherwise, if
 * `name` is not NULL, the most recently opened language whose name equals it
 * exactly (case-sensitive) is closed. Stores 0 (also when nothing matched);
 * -37 when `languageID` is 0 and `name` is NULL; -2 for a NULL handle. */
LI_EXPORT void LI_CALL liCloseLanguage(void* identifier, const char* name, int32_t languageID,
                                       int32_t* error);

/* Starts a new document: the document's counts are emptied (the table keeps
 * the size it has grown to, so a run of documents allocates nothing).
 * Stores 0, or -1 when the first document's table cannot be allocated (a
 * later call tries again), or -2 for a NULL handle. */
LI_EXPORT void LI_CALL liStartDocument(void* identifier, int32_t* error);

/* Adds the trigrams of `length` bytes at `text` to the current document.
 * `width` is the number of bytes per character (1 for UTF-8 and other
 * byte-oriented text, 2 for two-byte characters); a trigram is 3 characters
 * and windows never span two calls. No terminating NUL is needed. A width of
 * 0 adds nothing.
 * Stores nothing on success: set the variable to 0 beforehand if you read it.
 * Stores -1 when the document could not be enlarged (the rest of the text is
 * still counted), -2 for a NULL handle, a NULL text with a non-zero length,
 * or a document that was never started (nothing is counted then). */
LI_EXPORT void LI_CALL liAnalyzeDocumentText(void* identifier, const char* text, uint32_t length,
                                             uint32_t width, int32_t* error);

/* Ranks the loaded languages against the current document and writes all 360
 * bytes of `*result`: the best four, highest score first. With no language
 * open, NumLanguages is 0. The document is left as it is, so calling again
 * gives the same result and more text may follow.
 * Stores nothing on success. A NULL handle, or a document that was never
 * started, zeroes `*result` and stores -2; a NULL `result` stores -2. */
LI_EXPORT void LI_CALL liEndDocument(void* identifier, LanguageIDListT* result, int32_t* error);

#ifdef __cplusplus
}
#endif

#endif /* CORVALA_LANGID_H */
