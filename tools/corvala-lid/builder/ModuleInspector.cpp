/*
 * Loads a module with the engine's own loader and reports its fields, its exact sum of squared
 * counts and, for each occupied slot, how many probes a lookup needs to land there.
 * VerificationProblems turns such a report into messages. The header is read separately from the
 * file's first bytes.
 */
#include "ModuleInspector.h"

#include <charconv>
#include <cstring>

#include "corvala/language.h"
#include "ModuleBuilder.h"
#include "NgramTable.h"
#include "corvala/langid.h"
#include "fileclas/FileClass.h"

namespace corvala::builder {

namespace {

std::optional<module_format::ModuleHeader> ReadHeader(const std::string& path) {
  FileClassT file(path.c_str());
  unsigned char bytes[module_format::kHeaderSize];
  if (!file.Open(kFileModeReadOnly) || !file.Read(bytes, sizeof bytes)) return std::nullopt;
  return module_format::DecodeHeader(bytes);
}

// Probes a lookup of `hash` needs to reach slot `target`, or 0 if it never does.
uint32_t ProbesToReach(LangIDHashTableT& table, uint32_t hash, uint32_t target) {
  const uint32_t saved = table.MaxProbes;
  uint32_t probes = 0;
  for (uint32_t limit = 1; limit <= saved && probes == 0; ++limit) {
    table.MaxProbes = limit;
    if (table.FindOrAdd({hash, 0}) == &table.Slots[target]) probes = limit;
  }
  table.MaxProbes = saved;
  return probes;
}

}  // namespace

std::string ExactNorm(float norm) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, norm);
  return std::string(text, end.ptr);
}

ModuleReport InspectModule(const std::string& path) {
  ModuleReport report;
  int32_t error = kOk;
  LangIDHashTableT table(kModuleTableInitialSize, &error);
  if (error == kOk) table.LoadModule(path.c_str(), &error);
  report.loadError = error;
  // On a load failure only loadError is set, and VerificationProblems stops at it.
  if (error != kOk) return report;

  report.header = ReadHeader(path);
  report.name.assign(table.LanguageName, strnlen(table.LanguageName, sizeof table.LanguageName));
  report.languageID = table.LanguageID;
  report.moduleWord = table.ModuleWord;
  report.tableSize = table.TableSize;
  report.norm = table.Norm;
  report.sumOfSquares = SumOfSquares(table);
  for (uint32_t i = 0; i < table.TableSize; ++i) {
    const NgramEntry slot = table.Slots[i];
    // A slot with hash 0 and count 0 is taken as empty; any other slot counts as a stored trigram.
    if (slot.Hash == 0 && slot.Count == 0) continue;
    ++report.trigrams;
    const uint32_t probes = ProbesToReach(table, slot.Hash, i);
    if (probes == 0) ++report.unreachable;
    if (probes > report.longestProbe) report.longestProbe = probes;
  }
  return report;
}

std::vector<std::string> VerificationProblems(const ModuleReport& report) {
  std::vector<std::string> problems;
  if (report.loadError != kOk) {
    problems.push_back("the engine cannot load it: " + std::string(clErrorName(report.loadError)));
    // After a failed load the other fields are defaults and would only add false problems.
    return problems;
  }
  if (report.unreachable != 0) {
    problems.push_back(std::to_string(report.unreachable) + " stored trigrams are not found by a lookup");
  }
  // The sum is rounded to float the same way BuildTable rounds it, so a sum of 16777217 matching a
  // stored 16777216 passes. The sign of any difference is then judged in double.
  if (report.norm != static_cast<float>(report.sumOfSquares)) {
    const std::string sum = std::to_string(report.sumOfSquares);
    problems.push_back(static_cast<double>(report.norm) < static_cast<double>(report.sumOfSquares)
                           ? "the norm " + ExactNorm(report.norm) + " is smaller than the sum of the squared counts (" +
                                 sum + "): scores could pass 1"
                           : "the norm " + ExactNorm(report.norm) + " is not the sum of the squared counts (" + sum + ")");
  }
  if (report.trigrams == 0) problems.push_back("it holds no trigram");
  if (report.name.empty()) problems.push_back("it has no name");
  return problems;
}

}  // namespace corvala::builder
