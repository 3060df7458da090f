// The exported C API, called the way a program that knows only the header
// calls it, against the shared library.
#include "corvala/langid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModuleBytes.h"
#include "TempDirectory.h"

namespace {

using corvala::testing::ModuleBytes;
using corvala::testing::ModuleFields;
using corvala::testing::OneTrigramModule;

// A module holding one trigram, "abc" five times, under the given name and id.
ModuleFields NamedModule(const std::string& name, int32_t id) {
  // Only the name and identifier change; the single trigram and its count stay those of
  // OneTrigramModule, so every module built here matches the text "abc" equally well, and the
  // order among them falls to the engine's rule for equal scores.
  ModuleFields fields = OneTrigramModule();
  fields.name = name;
  fields.languageID = id;
  return fields;
}

// Each test gets a new identifier and its own temporary folder. The shared `error` starts at -99,
// a value no checked call is expected to leave, so SetUp's LI_OK check shows that
// liCreateLanguageIdentifier really wrote it.
class ApiTest : public ::testing::Test {
protected:
  void SetUp() override {
    // When this assertion fails, SetUp stops but TearDown still runs with a null handle; deleting
    // a null handle reports LI_OK, as the misuse test below checks.
    handle = liCreateLanguageIdentifier(0, 0, &error);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(error, LI_OK);
  }
  void TearDown() override {
    liDeleteLanguageIdentifier(handle, &error);
    EXPECT_EQ(error, LI_OK);
  }

  std::string WriteModule(const ModuleFields& fields) {
    // The `written` counter gives each module its own file (m0.lid, m1.lid and so on), so files
    // written earlier in the same test stay as they were.
    const std::string path = dir.File("m" + std::to_string(written++) + ".lid");
    corvala::testing::WriteFile(path, ModuleBytes(fields));
    return path;
  }
  // Name and identifier outputs are passed as null, so only the error code comes back; tests wrap
  // it in ASSERT_EQ against LI_OK.
  int32_t Open(const ModuleFields& fields) {
    liOpenLanguage(handle, WriteModule(fields).c_str(), nullptr, nullptr, &error);
    return error;
  }
  // Runs one whole document cycle at width 1. The record is filled with 0xAB first, so any byte
  // liEndDocument leaves unwritten shows up as 0xAB and cannot pass for a zero;
  // NoLanguageGivesAnAllZeroRecord relies on this.
  LanguageIDListT Identify(const std::string& text) {
    liStartDocument(handle, &error);
    EXPECT_EQ(error, LI_OK);
    liAnalyzeDocumentText(handle, text.data(), static_cast<uint32_t>(text.size()), 1, &error);
    LanguageIDListT result;
    std::memset(&result, 0xAB, sizeof result);
    liEndDocument(handle, &result, &error);
    return result;
  }
  // Reads the first NumLanguages entries only, each LanguageName as a NUL-terminated string; a
  // count of 0 or less gives an empty list.
  static std::vector<std::string> Names(const LanguageIDListT& result) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < result.NumLanguages; ++i) names.emplace_back(result.Languages[i].LanguageName);
    return names;
  }

  corvala::testing::TempDirectory dir;
  int written = 0;
  void* handle = nullptr;
  int32_t error = -99;
};

TEST_F(ApiTest, OpensAOneTrigramModuleAndIdentifiesItsTrigram) {
  // Filling the buffer with 0xEE shows how far liOpenLanguage writes. "Test" (4 bytes) plus 71
  // NULs makes the 75 bytes compared below, and the last 5 bytes must still hold 0xEE.
  char name[80];
  std::memset(name, 0xEE, sizeof name);
  int32_t id = 0;
  liOpenLanguage(handle, WriteModule(OneTrigramModule()).c_str(), name, &id, &error);
  ASSERT_EQ(error, LI_OK);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(std::string(name, 75), std::string("Test") + std::string(71, '\0'));
  EXPECT_EQ(std::string(name + 75, 5), std::string(5, '\xEE')) << "exactly 75 bytes are written";

  const LanguageIDListT result = Identify("abc");
  ASSERT_EQ(result.NumLanguages, 1);
  EXPECT_STREQ(result.Languages[0].LanguageName, "Test");
  EXPECT_EQ(result.Languages[0].LanguageID, 7);
  // A document that is exactly the module's one trigram has a count vector proportional to the
  // module's, so the cosine score is exactly 1.0 and is compared without tolerance; Reserved must
  // come back zero.
  EXPECT_EQ(result.Languages[0].Score, 1.0f);
  EXPECT_EQ(result.Reserved, 0);
}

TEST_F(ApiTest, FailedOpensLeaveEverythingAsItWas) {
  ASSERT_EQ(Open(NamedModule("Kept", 1)), LI_OK);
  // Keeps only the first 207 bytes of the module image, so the file opens but cannot be read
  // whole. That gives LI_ERROR_MODULE_READ, not LI_ERROR_MODULE_OPEN.
  const std::string shortModule = ModuleBytes(OneTrigramModule()).substr(0, 207);
  const std::string shortPath = dir.File("short.lid");
  corvala::testing::WriteFile(shortPath, shortModule);
  const struct {
    std::string path;
    int32_t code;
  } cases[] = {{dir.File("missing.lid"), LI_ERROR_MODULE_OPEN},
               {shortPath, LI_ERROR_MODULE_READ},
               {dir.Path(), LI_ERROR_MODULE_READ}};  // a folder opens but reads nothing
  // Every failing open must leave the caller's name buffer and identifier as they were and must
  // neither drop nor add a language; the identification after the loop still lists only "Kept".
  for (const auto& c : cases) {
    char name[80] = "untouched";
    int32_t id = 42;
    liOpenLanguage(handle, c.path.c_str(), name, &id, &error);
    EXPECT_EQ(error, c.code) << c.path;
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(id, 42);
  }
  EXPECT_EQ(Names(Identify("abc")), (std::vector<std::string>{"Kept"}));
}

// With nothing loaded, liEndDocument zeroes every byte of the record, padding included, replacing
// Identify's 0xAB fill.
TEST_F(ApiTest, NoLanguageGivesAnAllZeroRecord) {
  const LanguageIDListT result = Identify("some text");
  const std::vector<unsigned char> zeros(sizeof result, 0);
  EXPECT_EQ(0, std::memcmp(&result, zeros.data(), sizeof result));
}

// Five languages with equal modules are open. The empty document scores each of them 0, and the
// result holds only four names, newest first, so "A" drops out. The loop runs over the whole
// Languages array, so any unfilled entry must also have score 0.
TEST_F(ApiTest, EmptyDocumentListsTheFourMostRecentlyOpened) {
  for (const char* name : {"A", "B", "C", "D", "E"}) ASSERT_EQ(Open(NamedModule(name, 1)), LI_OK);
  const LanguageIDListT result = Identify("");
  EXPECT_EQ(Names(result), (std::vector<std::string>{"E", "D", "C", "B"}));
  for (const LanguageIDT& entry : result.Languages) EXPECT_EQ(entry.Score, 0.0f);
}

// liOpenLanguage returns all 25 characters of the name, while the result record keeps 20:
// "ABCDEFGHIJKLMNOPQRST" ends just before "U".
TEST_F(ApiTest, LongNamesAreCutInTheResultRecord) {
  char name[80] = {};
  liOpenLanguage(handle, WriteModule(NamedModule("ABCDEFGHIJKLMNOPQRSTUVWXY", 3)).c_str(), name,
                 nullptr, &error);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  const LanguageIDListT result = Identify("abc");
  EXPECT_STREQ(result.Languages[0].LanguageName, "ABCDEFGHIJKLMNOPQRST");
}

// The module's name field is filled with 80 'n' bytes and has no NUL. liOpenLanguage still writes
// only 75 bytes, the caller's zeros after them end the string, and the result record shows the
// first 20. Closing with the 75-byte prefix does nothing, while the full 80-byte string closes it,
// so closing compares the whole stored name.
TEST_F(ApiTest, ANameFieldWithoutNulStaysWithinItsEightyBytes) {
  const std::string eighty(80, 'n');
  char name[80];
  std::memset(name, 0, sizeof name);
  liOpenLanguage(handle, WriteModule(NamedModule(eighty, 0)).c_str(), name, nullptr, &error);
  ASSERT_EQ(error, LI_OK);
  EXPECT_EQ(std::string(name, 80), std::string(75, 'n') + std::string(5, '\0'));
  EXPECT_EQ(Names(Identify("abc")), (std::vector<std::string>{std::string(20, 'n')}));

  liCloseLanguage(handle, std::string(75, 'n').c_str(), 0, &error);
  EXPECT_EQ(Identify("abc").NumLanguages, 1) << "a prefix is not the name";
  liCloseLanguage(handle, eighty.c_str(), 0, &error);
  EXPECT_EQ(error, LI_OK);
  EXPECT_EQ(Identify("abc").NumLanguages, 0);
}

// The three modules score alike on "abc", so results come newest first. A null name with
// identifier 0 names nothing and is an error; identifier 99 matching no language is not. Names
// compare case-sensitively, and a given identifier decides over the name: ("First", 2) closes
// "Second".
TEST_F(ApiTest, ClosingLanguages) {
  ASSERT_EQ(Open(NamedModule("First", 1)), LI_OK);
  ASSERT_EQ(Open(NamedModule("Second", 2)), LI_OK);
  ASSERT_EQ(Open(NamedModule("Third", 3)), LI_OK);

  liCloseLanguage(handle, nullptr, 0, &error);
  EXPECT_EQ(error, LI_ERROR_NO_LANGUAGE);
  liCloseLanguage(handle, nullptr, 99, &error);
  EXPECT_EQ(error, LI_OK) << "nothing matching is not an error";
  liCloseLanguage(handle, "second", 0, &error);
  EXPECT_EQ(error, LI_OK);
  EXPECT_EQ(Names(Identify("abc")), (std::vector<std::string>{"Third", "Second", "First"}))
      << "names compare case-sensitively";

  liCloseLanguage(handle, "First", 2, &error);  // the identifier wins over the name
  EXPECT_EQ(error, LI_OK);
  EXPECT_EQ(Names(Identify("abc")), (std::vector<std::string>{"Third", "First"}));
  liCloseLanguage(handle, "Third", 0, &error);
  EXPECT_EQ(Names(Identify("abc")), (std::vector<std::string>{"First"}));
}

// Both modules carry identifier 5; a single close by identifier removes only the one opened later.
TEST_F(ApiTest, DuplicatesCloseMostRecentFirst) {
  ASSERT_EQ(Open(NamedModule("Old", 5)), LI_OK);
  ASSERT_EQ(Open(NamedModule("New", 5)), LI_OK);
  liCloseLanguage(handle, nullptr, 5, &error);
  EXPECT_EQ(Names(Identify("abc")), (std::vector<std::string>{"Old"}));
}

// Ending a document twice gives two byte-identical records, so ending resets nothing. Text
// analysed after an end joins the same document: "xyz" adds trigrams the module lacks, and the
// score drops below 1. Only liStartDocument empties the document, giving score 0 again.
TEST_F(ApiTest, DocumentCycles) {
  ASSERT_EQ(Open(OneTrigramModule()), LI_OK);
  liStartDocument(handle, &error);
  liAnalyzeDocumentText(handle, "abc", 3, 1, &error);
  LanguageIDListT first;
  LanguageIDListT second;
  liEndDocument(handle, &first, &error);
  liEndDocument(handle, &second, &error);
  EXPECT_EQ(0, std::memcmp(&first, &second, sizeof first)) << "ending changes nothing";

  liAnalyzeDocumentText(handle, "xyz", 3, 1, &error);  // the same document goes on
  liEndDocument(handle, &second, &error);
  EXPECT_LT(second.Languages[0].Score, 1.0f);

  liStartDocument(handle, &error);  // a new document starts empty
  liEndDocument(handle, &second, &error);
  EXPECT_EQ(second.Languages[0].Score, 0.0f);
}

// On success, liAnalyzeDocumentText and liEndDocument leave the error variable untouched, so the
// caller's 5 survives. A caller that tests the variable after these calls has to set it to LI_OK
// beforehand.
TEST_F(ApiTest, AnalysisStoresNothingOnSuccess) {
  liStartDocument(handle, &error);
  int32_t callerError = 5;
  liAnalyzeDocumentText(handle, "some text", 9, 1, &callerError);
  EXPECT_EQ(callerError, 5);
  LanguageIDListT result;
  liEndDocument(handle, &result, &callerError);
  EXPECT_EQ(callerError, 5);
}

// The code word sits between two guard words, so a store of more than 32 bits would change a
// guard. A missing module file gives -11, the code the failed-open test names
// LI_ERROR_MODULE_OPEN.
TEST_F(ApiTest, ErrorCodesAreWrittenAsThirtyTwoBits) {
  struct {
    int32_t before = 0x11111111;
    int32_t code = 0;
    int32_t after = 0x22222222;
  } guarded;
  liOpenLanguage(handle, dir.File("missing").c_str(), nullptr, nullptr, &guarded.code);
  EXPECT_EQ(guarded.code, -11);
  EXPECT_EQ(guarded.before, 0x11111111);
  EXPECT_EQ(guarded.after, 0x22222222);
}

// Runs without the fixture. Deleting a null handle is accepted with LI_OK; every other call on a
// null handle reports LI_ERROR_BAD_CALL, and liEndDocument still zeroes the caller's record.
TEST(ApiMisuse, NullHandlesAndUnstartedDocumentsAreHarmless) {
  int32_t error = 99;
  liDeleteLanguageIdentifier(nullptr, &error);
  EXPECT_EQ(error, LI_OK);

  LanguageIDListT result;
  std::memset(&result, 0xAB, sizeof result);
  const std::vector<unsigned char> zeros(sizeof result, 0);
  liEndDocument(nullptr, &result, &error);
  EXPECT_EQ(error, LI_ERROR_BAD_CALL);
  EXPECT_EQ(0, std::memcmp(&result, zeros.data(), sizeof result));

  // The unary + turns each captureless lambda into a plain function pointer, so the braced list
  // has a single element type. `error` is reset to 99 before each call, so every call must write
  // its own code.
  for (auto call : {+[](int32_t* e) { liOpenLanguage(nullptr, "x.lid", nullptr, nullptr, e); },
                    +[](int32_t* e) { liCloseLanguage(nullptr, "x", 0, e); },
                    +[](int32_t* e) { liStartDocument(nullptr, e); },
                    +[](int32_t* e) { liAnalyzeDocumentText(nullptr, "abc", 3, 1, e); }}) {
    error = 99;
    call(&error);
    EXPECT_EQ(error, LI_ERROR_BAD_CALL);
  }

  // Arbitrary nonzero creation arguments still give a handle. Analysing or ending before any
  // liStartDocument is LI_ERROR_BAD_CALL, and the record, refilled with 0xAB, is zeroed again.
  // Ending into a null record and opening a null path are refused too.
  void* handle = liCreateLanguageIdentifier(12345, 67890, &error);
  ASSERT_NE(handle, nullptr);
  liAnalyzeDocumentText(handle, "abc", 3, 1, &error);
  EXPECT_EQ(error, LI_ERROR_BAD_CALL) << "no document was started";
  std::memset(&result, 0xAB, sizeof result);
  liEndDocument(handle, &result, &error);
  EXPECT_EQ(error, LI_ERROR_BAD_CALL);
  EXPECT_EQ(0, std::memcmp(&result, zeros.data(), sizeof result));
  liEndDocument(handle, nullptr, &error);
  EXPECT_EQ(error, LI_ERROR_BAD_CALL);
  liOpenLanguage(handle, nullptr, nullptr, nullptr, &error);
  EXPECT_EQ(error, LI_ERROR_BAD_CALL);

  // A document is now started. These calls are made without checks: with null error pointers, a
  // null text of length 0 and a width of 0, they only have to return, and the last one deletes the
  // handle.
  liStartDocument(handle, nullptr);  // a null error pointer is accepted
  liAnalyzeDocumentText(handle, nullptr, 0, 1, &error);
  liAnalyzeDocumentText(handle, "abc", 3, 0, nullptr);
  liDeleteLanguageIdentifier(handle, nullptr);
}

}  // namespace
