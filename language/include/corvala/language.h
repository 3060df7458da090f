/*
 * Corvala Language Identifier: the language layer's public C interface.
 *
 * What every front end (the corvala-lid tool, the desktop application, the
 * Python package, a C program) needs above the engine's seven li functions:
 *
 *   - the language catalog of a modules folder: every module's ISO 639-3
 *     code, ISO 639-1 code, BCP-47 tag, name and script, read from the
 *     folder's languages.tsv (or, without one, from the modules' headers);
 *   - where the shipped modules are (clShippedModulesFolder);
 *   - the default set (the folder's default.txt) and choosing languages by
 *     any code: ISO 639-1, ISO 639-3, BCP-47, module file name, or a
 *     macrolanguage (zho, ara, fas, nor...), which chooses its members;
 *   - identification with the verdict: the answer (an ISO 639-3 code, or
 *     "und" when the text cannot be told), its score, whether it is
 *     reliable, and the ranked candidates;
 *   - the runs of one language in a mixed text, and each language's share
 *     (clFindSpans);
 *   - the wording of every error code (clErrorName).
 *
 * Text is UTF-8. Invalid sequences are read as U+FFFD and the verdict says so.
 *
 * Error codes: the engine's (LI_OK, LI_ERROR_...) and the layer's own
 * (CL_ERROR_...), stored through the `error` pointer that most functions take
 * last. A NULL error pointer is accepted. Functions that can fail for a
 * reason worth a sentence also take a message buffer, which then receives
 * the whole message (NUL-terminated, cut to `messageSize`).
 *
 * Threads: no global state. A catalog is read-only once opened and may be
 * shared by threads; one clIdentifier is used by one thread at a time.
 *
 * Usable from C (C99 or later) and C++.
 */
#ifndef CORVALA_LANGUAGE_H
#define CORVALA_LANGUAGE_H

#include <stddef.h>
#include <stdint.h>

#include "corvala/langid.h"
#include "corvala/language_export.h" /* CL_EXPORT */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error codes of the layer (the engine's LI_ codes are used as well) --- */
#define CL_ERROR_NO_FOLDER (-50)        /* the modules folder does not exist or was not found */
#define CL_ERROR_NO_MODULES (-51)       /* the folder holds no language module */
#define CL_ERROR_CATALOG (-52)          /* languages.tsv or default.txt cannot be read or is malformed */
#define CL_ERROR_UNKNOWN_LANGUAGE (-53) /* a code names no language of the catalog */

/* ---- Sizes of the fixed text fields -------------------------------------- */
#define CL_CODE_SIZE 8   /* ISO 639-3 code or "und", NUL-terminated */
#define CL_NAME_SIZE LI_NAME_FIELD_SIZE /* language name, NUL-terminated (at most 75 characters) */

/* The ISO 639-3 code of the answer when the text cannot be told. */
#define CL_UNDETERMINED "und"

/* One language of a catalog. The strings belong to the catalog and live as
 * long as it does; a missing value is "" (never NULL). */
typedef struct clLanguage {
  int32_t id;             /* the engine's language identifier (0 when unknown) */
  const char* iso6393;    /* ISO 639-3 code, "und" when unknown */
  const char* iso6391;    /* ISO 639-1 code, or "" when the language has none */
  const char* bcp47;      /* BCP-47 tag */
  const char* name;       /* English name */
  const char* script;     /* ISO 15924 script code */
  const char* file;       /* full path of the module */
} clLanguage;

/* One ranked language of a verdict. */
typedef struct clCandidate {
  char iso6393[CL_CODE_SIZE]; /* "und" when the module's language is unknown */
  char name[CL_NAME_SIZE];    /* as the module names it */
  int32_t id;                 /* the engine's language identifier */
  float score;                /* cosine similarity, 0 to 1 */
} clCandidate;

/* The answer for one text. Fixed layout, no pointers: it may be copied,
 * kept in arrays and read through any foreign-function interface. */
typedef struct clVerdict {
  char language[CL_CODE_SIZE];  /* ISO 639-3 code of the answer, or "und" */
  char name[CL_NAME_SIZE];      /* name of the answer's language; "" for und */
  float score;                  /* the answer's score; 0 for und */
  float margin;                 /* the best candidate's lead over the next candidate of
                                   another language (its whole score when there is none);
                                   negative when a default-set language was preferred
                                   to one of another code (see clJudgeRanking) */
  int32_t reliable;             /* 1 when the answer can be trusted, else 0 */
  int32_t invalidUtf8;          /* 1 when invalid UTF-8 was read as U+FFFD */
  int32_t characters;           /* characters (code points) in the text, saturating */
  int32_t candidateCount;       /* 0 to LI_MAX_RESULTS: languages with any trigram in common */
  clCandidate candidates[LI_MAX_RESULTS]; /* best first (see clJudgeRanking) */
} clVerdict;

typedef struct clCatalog clCatalog;
typedef struct clIdentifier clIdentifier;

/* ---- Errors and scores ---------------------------------------------------- */

/* The meaning of an error code of the engine or the layer, in words with the
 * code, e.g. "cannot open the file (-11)". Never NULL; static storage. */
CL_EXPORT const char* clErrorName(int32_t code);

/* The score as the shortest decimal that reads back as the same float
 * (0.4639999866 -> 0.464): what front ends print and write in JSON. */
CL_EXPORT double clScoreDecimal(float score);

/* ---- The shipped modules ------------------------------------------------- */

/* Writes the path of the shipped modules folder into `buffer` (NUL-terminated,
 * cut to `size`) and returns its length, or 0 when none is found. Looks, in
 * order: the CORVALA_LANGID_MODULES environment variable (returned even when
 * the folder does not exist, so that opening it reports the mistake);
 * "modules" beside the running program; "modules" beside this library;
 * "../share/corvala-langid/modules" from the program's and the library's
 * folders; the folder chosen when the library was installed. */
CL_EXPORT size_t clShippedModulesFolder(char* buffer, size_t size);

/* ---- Catalog -------------------------------------------------------------- */

/* Reads the catalog of the modules in `folder` (NULL: the shipped modules).
 * languages.tsv is read by its column names (id, iso639_3, bcp47, name,
 * file, script; iso639_1 when present, otherwise the BCP-47 primary subtag
 * when it has two letters; other columns are ignored). Without it every
 * *.lid file is described by its header. default.txt, when present, lists
 * the default set, one module file or code per line ('#' starts a comment,
 * CRLF accepted); an entry that names no module is an error.
 * Returns the catalog, or NULL storing CL_ERROR_NO_FOLDER, CL_ERROR_NO_MODULES,
 * CL_ERROR_CATALOG or LI_ERROR_NO_MEMORY with a message naming the file and
 * the fault. Release with clCatalogDelete. */
CL_EXPORT clCatalog* clCatalogOpen(const char* folder, char* message, size_t messageSize, int32_t* error);

/* Releases the catalog; NULL is a harmless no-op. */
CL_EXPORT void clCatalogDelete(clCatalog* catalog);

/* The folder the catalog describes. */
CL_EXPORT const char* clCatalogFolder(const clCatalog* catalog);

/* Number of languages (modules), and one of them by index (NULL when the
 * index is out of range). Languages keep the order of languages.tsv. */
CL_EXPORT int32_t clCatalogCount(const clCatalog* catalog);
CL_EXPORT const clLanguage* clCatalogLanguage(const clCatalog* catalog, int32_t index);

/* Chooses languages. `codes` is a comma-separated list of ISO 639-1 codes,
 * ISO 639-3 codes, BCP-47 tags or module file names (with or without
 * ".lid"), compared without regard to case; a macrolanguage code (zho, zh,
 * ara, fas, nor, msa, ...) chooses those of its member languages that the
 * catalog holds. NULL or "" chooses the default set (every module when the
 * folder has no default.txt); "all" chooses every module.
 * Writes up to `capacity` catalog indexes into `indexes` (without repeats, in
 * catalog order) and returns how many were chosen, which may exceed
 * `capacity`: call again with a larger array. On an unknown code returns -1
 * and stores CL_ERROR_UNKNOWN_LANGUAGE with a message naming every unknown code. */
CL_EXPORT int32_t clCatalogSelect(const clCatalog* catalog, const char* codes, int32_t* indexes,
                                  int32_t capacity, char* message, size_t messageSize, int32_t* error);

/* ---- Identification ------------------------------------------------------- */

/* Creates an identifier with no languages. Returns NULL storing
 * LI_ERROR_NO_MEMORY when memory cannot be obtained. */
CL_EXPORT clIdentifier* clIdentifierCreate(int32_t* error);

/* Releases the identifier with its languages; NULL is a harmless no-op. */
CL_EXPORT void clIdentifierDelete(clIdentifier* identifier);

/* Opens the module of language `index` of `catalog` (the catalog need not
 * outlive the identifier). Returns and stores the engine's code: LI_OK,
 * LI_ERROR_MODULE_OPEN, LI_ERROR_MODULE_READ, LI_ERROR_NO_MEMORY;
 * LI_ERROR_BAD_CALL for a NULL argument or an index out of range. */
CL_EXPORT int32_t clIdentifierOpenLanguage(clIdentifier* identifier, const clCatalog* catalog, int32_t index,
                                           int32_t* error);

/* Opens a module file outside any catalog. Its ISO 639-3 code is `iso6393`,
 * or when that is NULL the one in the module's header, or "und". The name
 * the module gives is written into `name` when it is not NULL (a zeroed
 * buffer of CL_NAME_SIZE bytes). Codes as clIdentifierOpenLanguage. */
CL_EXPORT int32_t clIdentifierOpenModule(clIdentifier* identifier, const char* path, const char* iso6393,
                                         char* name, int32_t* error);

/* Number of languages open. */
CL_EXPORT int32_t clIdentifierLanguageCount(const clIdentifier* identifier);

/* Identifies `length` bytes of UTF-8 text and fills `*verdict` (see clJudge).
 * Returns and stores LI_OK; LI_ERROR_NO_MEMORY when the text's table could
 * not grow (the verdict is then still filled from what was counted);
 * LI_ERROR_BAD_CALL for a NULL identifier or verdict, or NULL text with a
 * non-zero length (the verdict is then und with no candidates). */
CL_EXPORT int32_t clIdentify(clIdentifier* identifier, const char* text, size_t length, clVerdict* verdict,
                             int32_t* error);

/* Identifies `count` texts in one call, as clIdentify does each:
 * texts[i] of lengths[i] bytes into verdicts[i]. Returns the first code other
 * than LI_OK (every text is still done), or LI_OK. */
CL_EXPORT int32_t clIdentifyBatch(clIdentifier* identifier, const char* const* texts, const size_t* lengths,
                                  size_t count, clVerdict* verdicts, int32_t* error);

/* ---- Runs of one language ------------------------------------------------- */

/* One run of one language in a text, with the run's own verdict. */
typedef struct clSpan {
  uint64_t byteStart;          /* the run is bytes [byteStart, byteEnd) of the text */
  uint64_t byteEnd;
  uint64_t charStart;          /* and characters (code points) [charStart, charEnd) */
  uint64_t charEnd;
  char language[CL_CODE_SIZE]; /* ISO 639-3 code, or "und" */
  char name[CL_NAME_SIZE];     /* the language's name; "" for und */
  float score;                 /* the run's score as a document of its own */
  int32_t reliable;            /* 1 when the run's answer can be trusted */
} clSpan;

/* One language's share of a text: the characters of its runs. */
typedef struct clLanguageShare {
  char language[CL_CODE_SIZE]; /* ISO 639-3 code, or "und" for runs that cannot be told */
  char name[CL_NAME_SIZE];
  double share;                /* fraction of the text's characters, 0 to 1 */
  uint64_t characters;
} clLanguageShare;

/* Both layouts are frozen: they cross the library boundary and are read
 * through foreign-function interfaces. */
#if defined(__cplusplus)
#define CL_LAYOUT_ASSERT(condition, message) static_assert(condition, message)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define CL_LAYOUT_ASSERT(condition, message) _Static_assert(condition, message)
#endif
#ifdef CL_LAYOUT_ASSERT
CL_LAYOUT_ASSERT(sizeof(clSpan) == 128, "clSpan is 128 bytes");
CL_LAYOUT_ASSERT(offsetof(clSpan, charStart) == 16, "charStart at 16");
CL_LAYOUT_ASSERT(offsetof(clSpan, language) == 32, "language at 32");
CL_LAYOUT_ASSERT(offsetof(clSpan, name) == 40, "name at 40");
CL_LAYOUT_ASSERT(offsetof(clSpan, score) == 120, "score at 120");
CL_LAYOUT_ASSERT(offsetof(clSpan, reliable) == 124, "reliable at 124");
CL_LAYOUT_ASSERT(sizeof(clLanguageShare) == 104, "clLanguageShare is 104 bytes");
CL_LAYOUT_ASSERT(offsetof(clLanguageShare, share) == 88, "share at 88");
CL_LAYOUT_ASSERT(offsetof(clLanguageShare, characters) == 96, "characters at 96");
#undef CL_LAYOUT_ASSERT
#endif

typedef struct clSpans clSpans;

/* Finds the runs of one language in `length` bytes of UTF-8 text. The text
 * is cut into cells of a few words, each ranked as a document of its own; a
 * change of language between cells costs a fixed amount of evidence, so a
 * run is called only where the cells' evidence outweighs it, and a run too
 * short to call joins its neighbours. Every run is then identified as a
 * document of its own. A text of one language gives one run whose verdict
 * is the whole text's.
 * Fills `*verdict` (when not NULL) with the whole text's verdict, as
 * clIdentify gives it, except that it is not reliable when the text is
 * clearly mixed (two or more languages have reliable runs).
 * Returns the runs (release with clSpansDelete): in text order, covering the
 * whole text; none for an empty text. Invalid UTF-8 is read as U+FFFD, and
 * offsets then count the text as read (each U+FFFD is 3 bytes).
 * Returns NULL storing LI_ERROR_BAD_CALL for a NULL identifier, or NULL
 * text with a non-zero length; LI_ERROR_NO_MEMORY when memory runs out.
 * Stores LI_OK, or LI_ERROR_NO_MEMORY when a table could not grow (the
 * answers then come from what was counted). */
CL_EXPORT clSpans* clFindSpans(clIdentifier* identifier, const char* text, size_t length, clVerdict* verdict,
                               int32_t* error);

/* Releases the runs; NULL is a harmless no-op. */
CL_EXPORT void clSpansDelete(clSpans* spans);

/* Number of runs, and one by index (NULL when out of range or `spans` is NULL). */
CL_EXPORT int32_t clSpansCount(const clSpans* spans);
CL_EXPORT const clSpan* clSpansGet(const clSpans* spans, int32_t index);

/* Number of languages, and one language's share by index, largest first
 * (NULL when out of range or `spans` is NULL). */
CL_EXPORT int32_t clSpansLanguageCount(const clSpans* spans);
CL_EXPORT const clLanguageShare* clSpansLanguage(const clSpans* spans, int32_t index);

/* 1 when two or more languages have reliable runs, else 0. */
CL_EXPORT int32_t clSpansMixed(const clSpans* spans);

/* ---- The verdict rule ------------------------------------------------------ */

/* The verdict for a text of `characters` characters whose ranking, best
 * first, is `candidates[0..count)`. Candidates with a score of 0 (nothing in
 * common with the text) are left out. The answer is the best candidate's
 * language (the best guess), or "und" when the text is too short or has next
 * to nothing in common with any candidate (digits, symbols). A reliable answer needs a longer text, a higher score
 * and a wide enough margin over the next candidate of ANOTHER language
 * (variants of one language, with the same ISO 639-3 code, do not compete);
 * a score above 1 is never reliable. `invalidUtf8` is copied into the verdict. */
CL_EXPORT void clJudge(const clCandidate* candidates, int32_t count, size_t characters, int32_t invalidUtf8,
                       clVerdict* verdict);

/* The verdict for an engine ranking that a caller got from liEndDocument on
 * its own identifier, for the `length` bytes of UTF-8 `text` it analysed.
 * Each ranked language's ISO 639-3 code and full name come from `catalog`
 * by its identifier (NULL catalog, or an identifier it lacks: "und" and the
 * ranking's name). When the best candidate is outside the catalog's default
 * set and leads the best default-set candidate by less than 1% of its score,
 * that default-set language comes first and is the answer, not reliable as
 * its margin is negative (unless the two share a code, as German and German
 * (1901) do: the margin is then to the next other language). With every
 * module loaded, a minor relative (Scots, Bosnian, Asturian) thus takes
 * fewer of its major neighbour's answers. clIdentify does the same
 * for languages opened from a catalog. Then as clJudge. */
CL_EXPORT void clJudgeRanking(const LanguageIDListT* ranking, const clCatalog* catalog, const char* text,
                              size_t length, clVerdict* verdict);

#ifdef __cplusplus
}
#endif

#endif /* CORVALA_LANGUAGE_H */
