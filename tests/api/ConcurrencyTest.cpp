// Separate identifiers on separate threads share nothing: several threads,
// each with its own identifier, open the same modules and identify different
// documents, and get exactly what one thread gets. Run under ThreadSanitizer
// in CI.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "corvala/langid.h"

namespace {

// Every identifier opens these six files in the same order, so results from different identifiers
// can be compared byte for byte.
const char* const kModules[] = {"english.lid", "german.lid", "french.lid", "russian.lid", "spanish.lid",
                                "chinese-simplified.lid"};

std::vector<std::string> Documents() {
  const std::vector<std::string> base = {
      "The committee will meet again next week to discuss the budget for the new school.",
      "Der Ausschuss wird sich nächste Woche erneut treffen, um den Haushalt zu besprechen.",
      "Le comité se réunira de nouveau la semaine prochaine pour discuter du budget.",
      "Комитет снова соберётся на следующей неделе, чтобы обсудить бюджет новой школы.",
      "El comité se reunirá de nuevo la próxima semana para discutir el presupuesto.",
      "委员会下周将再次开会讨论新学校的预算。"};
  std::vector<std::string> documents;
  // Builds 240 documents from the six sentences in turn, each followed by its index, so no two are
  // identical; document 7, for example, is the German sentence plus " 7".
  for (int i = 0; i < 240; ++i) documents.push_back(base[i % base.size()] + " " + std::to_string(i));
  return documents;
}

// Creates, fills and deletes its own identifier, so nothing is shared between calls. Only
// documents first, first+step, and so on are processed; the other records stay value-initialised,
// all zero.
std::vector<LanguageIDListT> IdentifyAll(const std::vector<std::string>& documents, std::size_t first,
                                         std::size_t step) {
  int32_t error = 0;
  void* identifier = liCreateLanguageIdentifier(0, 0, &error);
  for (const char* file : kModules) {
    const std::string path = std::string(CORVALA_MODULES_DIR) + "/" + file;
    liOpenLanguage(identifier, path.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(error, LI_OK) << path;
  }
  std::vector<LanguageIDListT> results(documents.size());
  for (std::size_t i = first; i < documents.size(); i += step) {
    liStartDocument(identifier, &error);
    liAnalyzeDocumentText(identifier, documents[i].data(), static_cast<uint32_t>(documents[i].size()), 1, &error);
    liEndDocument(identifier, &results[i], &error);
  }
  liDeleteLanguageIdentifier(identifier, &error);
  return results;
}

TEST(Concurrency, ThreadsWithTheirOwnIdentifiersMatchOneThread) {
  const std::vector<std::string> documents = Documents();
  const std::vector<LanguageIDListT> expected = IdentifyAll(documents, 0, 1);
  constexpr std::size_t kThreads = 4;
  std::vector<std::vector<LanguageIDListT>> perThread(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // Thread t takes documents t, t+4, t+8 and so on and writes only perThread[t]; the shared
    // documents are only read.
    threads.emplace_back([&, t] { perThread[t] = IdentifyAll(documents, t, kThreads); });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < documents.size(); ++i) {
    // Document i was handled by thread i % 4. Its whole record, names, scores and unused bytes
    // alike, must equal the single-thread one.
    ASSERT_EQ(0, std::memcmp(&perThread[i % kThreads][i], &expected[i], sizeof(LanguageIDListT))) << "document " << i;
  }
}

}  // namespace
