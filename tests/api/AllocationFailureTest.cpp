// Every allocation the engine makes is made to fail in turn, the way
// well-tested C libraries check their out-of-memory paths: the call must
// store -1 (or succeed, where the failed allocation is optional), keep
// nothing half-built (LeakSanitizer checks the asan build) and leave the
// identifier fully usable.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "AllocationHook.h"
#include "ModuleBytes.h"
#include "TempDirectory.h"
#include "corvala/langid.h"

namespace {

using corvala::testing::AllocationFailureHappened;
using corvala::testing::FailNthAllocation;

class AllocationFailureTest : public ::testing::Test {
protected:
  void SetUp() override {
    modulePath = dir.File("test.lid");
    corvala::testing::WriteFile(modulePath,
                                corvala::testing::ModuleBytes(corvala::testing::OneTrigramModule()));
  }

  // Runs `operation` with the 1st, 2nd, ... allocation failing until it runs
  // through without reaching the armed failure. `check` sees each outcome;
  // `prepare` runs before each attempt, with nothing armed.
  void ForEachFailurePoint(const std::function<int32_t()>& operation,
                           const std::function<void(int32_t code, bool failed)>& check,
                           const std::function<void()>& prepare = [] {}) {
    for (std::size_t n = 1;; ++n) {
      ASSERT_LT(n, 1000u) << "the operation never completed";
      prepare();
      FailNthAllocation(n);
      const int32_t code = operation();
      const bool failed = AllocationFailureHappened();
      FailNthAllocation(0);
      check(code, failed);
      if (!failed) break;
    }
  }

  // The identifier still opens, identifies and closes normally.
  void ExpectUsable(void* handle) {
    int32_t error = -99;
    int32_t id = 0;
    liOpenLanguage(handle, modulePath.c_str(), nullptr, &id, &error);
    ASSERT_EQ(error, LI_OK);
    liStartDocument(handle, &error);
    ASSERT_EQ(error, LI_OK);
    liAnalyzeDocumentText(handle, "abc", 3, 1, &error);
    LanguageIDListT result;
    liEndDocument(handle, &result, &error);
    EXPECT_EQ(result.Languages[0].Score, 1.0f);
    liCloseLanguage(handle, nullptr, id, &error);
    EXPECT_EQ(error, LI_OK);
  }

  int32_t CountLanguages(void* handle) {
    int32_t error = 0;
    liStartDocument(handle, &error);
    LanguageIDListT result;
    liEndDocument(handle, &result, &error);
    return result.NumLanguages;
  }

  corvala::testing::TempDirectory dir;
  std::string modulePath;
};

TEST_F(AllocationFailureTest, CreateIdentifier) {
  void* handle = nullptr;
  ForEachFailurePoint(
      [&] {
        int32_t error = -99;
        handle = liCreateLanguageIdentifier(0, 0, &error);
        return error;
      },
      [&](int32_t code, bool failed) {
        if (failed) {
          EXPECT_EQ(code, LI_ERROR_NO_MEMORY);
          EXPECT_EQ(handle, nullptr);
        } else {
          EXPECT_EQ(code, LI_OK);
        }
      });
  ExpectUsable(handle);
  liDeleteLanguageIdentifier(handle, nullptr);
}

TEST_F(AllocationFailureTest, OpenLanguage) {
  int32_t error = 0;
  void* handle = liCreateLanguageIdentifier(0, 0, &error);
  liStartDocument(handle, &error);
  int memoryFailures = 0;
  int openedCopies = 0;
  ForEachFailurePoint(
      [&] {
        char name[80] = "untouched";
        liOpenLanguage(handle, modulePath.c_str(), name, nullptr, &error);
        if (error != LI_OK) {
          EXPECT_STREQ(name, "untouched");
        }
        return error;
      },
      [&](int32_t code, bool failed) {
        // The file object's mutex is optional: its failure still opens.
        if (code == LI_OK) {
          ++openedCopies;
        } else {
          EXPECT_TRUE(failed);
          EXPECT_EQ(code, LI_ERROR_NO_MEMORY);
          ++memoryFailures;
        }
        EXPECT_EQ(CountLanguages(handle), openedCopies) << "a failed open adds nothing";
      });
  // Table object, its first slots, the file object, the module's slots.
  EXPECT_GE(memoryFailures, 4);
  ExpectUsable(handle);
  liDeleteLanguageIdentifier(handle, nullptr);
}

TEST_F(AllocationFailureTest, StartDocument) {
  int32_t error = 0;
  void* handle = liCreateLanguageIdentifier(0, 0, &error);
  ForEachFailurePoint(
      [&] {
        liStartDocument(handle, &error);
        return error;
      },
      [&](int32_t code, bool failed) {
        EXPECT_EQ(code, failed ? LI_ERROR_NO_MEMORY : LI_OK);
        if (failed) {
          LanguageIDListT result;
          liEndDocument(handle, &result, &error);
          EXPECT_EQ(error, LI_ERROR_BAD_CALL) << "no document table is kept";
        }
      });
  ExpectUsable(handle);
  liDeleteLanguageIdentifier(handle, nullptr);
}

TEST_F(AllocationFailureTest, DocumentGrowth) {
  // Enough distinct trigrams to make the 2000-slot document table grow.
  std::string text(20000, ' ');
  uint32_t state = 1;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(33 + (state >> 16) % 90);
  }
  void* handle = nullptr;
  int growthFailures = 0;
  ForEachFailurePoint(
      [&] {
        int32_t code = LI_OK;
        liAnalyzeDocumentText(handle, text.data(), static_cast<uint32_t>(text.size()), 1, &code);
        return code;
      },
      [&](int32_t code, bool failed) {
        // A failed growth stores -1; the document's list of occupied slots
        // is optional, and losing it changes no result.
        if (failed) {
          EXPECT_TRUE(code == LI_ERROR_NO_MEMORY || code == LI_OK) << code;
        } else {
          EXPECT_EQ(code, LI_OK);
        }
        if (code == LI_ERROR_NO_MEMORY) ++growthFailures;
        int32_t error = 0;
        LanguageIDListT result;
        liEndDocument(handle, &result, &error);
        EXPECT_EQ(result.NumLanguages, 1);
        ExpectUsable(handle);
        liDeleteLanguageIdentifier(handle, nullptr);
      },
      [&] {
        // A fresh identifier each time, so that every attempt has to grow.
        int32_t error = 0;
        handle = liCreateLanguageIdentifier(0, 0, &error);
        liOpenLanguage(handle, modulePath.c_str(), nullptr, nullptr, &error);
        liStartDocument(handle, &error);
      });
  EXPECT_GE(growthFailures, 1);
}

}  // namespace
