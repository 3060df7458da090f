// Any bytes as sample text: what the builder writes loads through the
// engine and verifies (every trigram found, the norm equal to the counts).
#include <string>

#include "FuzzSupport.h"
#include "ModuleBuilder.h"
#include "ModuleInspector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  corvala::builder::BuildOptions options;
  options.keepMostFrequent = data[0] % 8 == 0 ? 0 : data[0];
  options.scaleCounts = (data[0] & 1) != 0;
  corvala::builder::TrigramCounter counter;
  counter.Add(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (counter.Counts().empty()) return 0;
  auto table = corvala::builder::BuildTable(counter, options, "Fuzz", 1);
  if (table == nullptr) return 0;
  const std::string& path = fuzzing::WriteScratchFile(nullptr, 0);
  if (!corvala::builder::WriteModule(path, *table, {}).empty()) __builtin_trap();
  const auto report = corvala::builder::InspectModule(path);
  if (!corvala::builder::VerificationProblems(report).empty()) __builtin_trap();
  fuzzing::Consume(&report.sumOfSquares, sizeof report.sumOfSquares);
  return 0;
}
