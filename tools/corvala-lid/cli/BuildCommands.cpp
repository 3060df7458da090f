// `build`: one module from sample text. `build-set`: every module of a
// training corpus, with the table that describes them.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "Commands.h"
#include "ReadInput.h"
#include "ModuleBuilder.h"
#include "ModuleFormat.h"
#include "OutputFile.h"
#include "TrainingCorpus.h"

namespace corvala::cli {

namespace {

using builder::BuildOptions;

// The options of build as CLI11 fills them during parsing; noScale is turned into
// options.scaleCounts only when the command runs.
struct BuildArguments {
  std::vector<std::string> inputs;
  std::string output;
  std::string name;
  int32_t languageID = 0;
  std::string iso6393;
  std::string bcp47;
  std::string script;
  BuildOptions options;
  bool noScale = false;
  bool force = false;
};

// Shared by build and build-set, so both take the same table options. The range check keeps
// loadFactor positive and finite for BuildTable's division.
void AddTableOptions(CLI::App* command, BuildOptions& options, bool& noScale) {
  command->add_option("--keep", options.keepMostFrequent,
                      "keep only the K most frequent trigrams (0 keeps all)");
  command->add_flag("--no-scale", noScale,
                    "saturate counts above 65535 instead of scaling all counts into 16 bits");
  command->add_option("--load-factor", options.loadFactor, "share of the slots that trigrams occupy")
      ->check(CLI::Range(0.05, 0.95));
}


// trainingBytes in the header is 32 bits, so 5 GiB of text records UINT32_MAX rather than a
// wrapped value.
uint32_t Saturate32(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value); }

// Builds and writes one module; returns an empty string or the error.
std::string BuildModule(const builder::TrigramCounter& counter, const BuildOptions& options,
                        const std::string& name, int32_t languageID, module_format::ModuleHeader header,
                        const std::string& output, uint32_t* trigrams) {
  // BuildTable returns null only when the table's allocation or Grow reports an error.
  std::unique_ptr<LangIDHashTableT> table = builder::BuildTable(counter, options, name, languageID);
  if (table == nullptr) return "out of memory building the table";
  *trigrams = 0;
  // A slot is occupied when its count is non-zero. FitCount never turns a kept count into 0, so
  // this equals the number of trigrams placed.
  for (uint32_t i = 0; i < table->TableSize; ++i) *trigrams += table->Slots[i].Count != 0 ? 1 : 0;
  // header is a copy, so these fields never reach the caller's header.
  header.builder = ToolVersion();
  header.trigramCount = *trigrams;
  header.trainingBytes = Saturate32(counter.TextBytes());
  return builder::WriteModule(output, *table, header);
}

// Exits with 2 for a refused name; 1 for a bad destination, unreadable input, empty text or a
// failed write; and 0 on success. The destination is checked before any input is read.
int RunBuild(BuildArguments& args) {
  std::string warning;
  if (const std::string error = builder::CheckName(args.name, &warning); !error.empty()) {
    std::cerr << "corvala-lid build: " << error << '\n';
    return 2;
  }
  if (!warning.empty()) std::cerr << "corvala-lid build: warning: " << warning << '\n';
  args.options.scaleCounts = !args.noScale;
  // An empty list becomes "-", which the option help names as standard input.
  if (args.inputs.empty()) args.inputs.push_back("-");
  if (const std::string error = builder::CheckDestination(args.output, args.force); !error.empty()) {
    std::cerr << "corvala-lid build: " << error << '\n';
    return 1;
  }

  builder::TrigramCounter counter;
  // All inputs feed one counter, so counts add up across files, and no trigram spans two files.
  for (const std::string& input : args.inputs) {
    std::string text;
    if (!ReadWholeInput(input, text)) {
      std::cerr << "corvala-lid build: cannot read " << input << '\n';
      return 1;
    }
    counter.Add(text);
  }
  // Text shorter than 3 bytes gives no trigram; such a module would fail verification with "it
  // holds no trigram".
  if (counter.Counts().empty()) {
    std::cerr << "corvala-lid build: the sample text holds no trigram\n";
    return 1;
  }
  module_format::ModuleHeader header;
  header.iso6393 = args.iso6393;
  header.bcp47 = args.bcp47;
  header.script = args.script;
  uint32_t trigrams = 0;
  const std::string error =
      BuildModule(counter, args.options, args.name, args.languageID, header, args.output, &trigrams);
  if (!error.empty()) {
    std::cerr << "corvala-lid build: " << error << '\n';
    return 1;
  }
  std::cerr << args.output << ": " << trigrams << " trigrams\n";
  return 0;
}

struct BuildSetArguments {
  std::string corpus;
  std::string outputDirectory;
  BuildOptions options;
  bool noScale = false;
  bool force = false;
};

int RunBuildSet(BuildSetArguments& args) {
  args.options.scaleCounts = !args.noScale;
  // ReadTrainingCorpus throws std::runtime_error on malformed input, and this function does not
  // catch it.
  const std::vector<builder::Declaration> declarations = builder::ReadTrainingCorpus(args.corpus);
  // Everything that can be checked is checked before the first module is
  // written, so a refused run changes nothing.
  std::string refusal = builder::CheckDeclarations(declarations);
  // The loop runs to i == size, so its last pass checks languages.tsv; it stops at the first
  // refusal.
  for (std::size_t i = 0; refusal.empty() && i <= declarations.size(); ++i) {
    const std::string file = i < declarations.size() ? declarations[i].file : "languages.tsv";
    refusal = builder::CheckDestination(args.outputDirectory + "/" + file, args.force);
  }
  if (!refusal.empty()) {
    std::cerr << "corvala-lid build-set: " << refusal << '\n';
    return 1;
  }
  std::ostringstream table;
  table << "id\tiso639_3\tbcp47\tname\tfile\tscript\tsource\tbytes\n";
  for (const builder::Declaration& d : declarations) {
    std::string warning;
    // Here a warning is refused too, so every name fits a result. CheckName sets the warning only
    // when it finds no error, so at most one of the two is printed.
    if (const std::string error = builder::CheckName(d.name, &warning); !error.empty() || !warning.empty()) {
      std::cerr << "corvala-lid build-set: " << d.code << ": " << error << warning << '\n';
      return 2;
    }
    builder::TrigramCounter counter;
    counter.Add(d.TrainingText());
    if (counter.Counts().empty()) {
      std::cerr << "corvala-lid build-set: " << d.code << ": the training text holds no trigram\n";
      return 1;
    }
    module_format::ModuleHeader header;
    header.iso6393 = d.iso6393;
    header.bcp47 = d.bcp47;
    header.script = d.script;
    const std::string path = args.outputDirectory + "/" + d.file;
    uint32_t trigrams = 0;
    // A failure here leaves the modules already written in place, but languages.tsv is not
    // written.
    if (const std::string error = BuildModule(counter, args.options, d.name, d.id, header, path, &trigrams);
        !error.empty()) {
      std::cerr << "corvala-lid build-set: " << d.code << ": " << error << '\n';
      return 1;
    }
    // The size follows from the layout: 196 bytes and 6 per slot.
    std::ifstream written(path, std::ios::binary | std::ios::ate);
    // tellg on a stream opened at its end gives the file's size in bytes.
    table << d.id << '\t' << d.iso6393 << '\t' << d.bcp47 << '\t' << d.name << '\t' << d.file << '\t'
          << d.script << '\t' << d.source << '\t' << written.tellg() << '\n';
  }
  // The table last, once every module is written: a folder never lists a
  // module that is not there.
  if (const std::string error = builder::WriteFileAtomically(args.outputDirectory + "/languages.tsv", table.str());
      !error.empty()) {
    std::cerr << "corvala-lid build-set: " << error << '\n';
    return 1;
  }
  std::cerr << declarations.size() << " modules written to " << args.outputDirectory << '\n';
  return 0;
}

}  // namespace

// The arguments live in a shared_ptr that the callback copies, so they outlive this function.
// CLI11 fills them while parsing and runs the callback only when build is chosen, so status must
// outlive that parse.
void AddBuildCommand(CLI::App& app, int& status) {
  auto args = std::make_shared<BuildArguments>();
  CLI::App* command = app.add_subcommand("build", "build a language module from UTF-8 sample text");
  command->add_option("inputs", args->inputs, "sample text files (- or none: standard input)");
  command->add_option("-o,--output", args->output, "module file to write")->required();
  command->add_option("--name", args->name, "language name (at most 75 bytes; results show 20)")->required();
  command->add_option("--id", args->languageID, "numeric language identifier")->required();
  command->add_option("--iso", args->iso6393, "ISO 639-3 code, recorded in the header");
  command->add_option("--bcp47", args->bcp47, "BCP-47 tag, recorded in the header");
  command->add_option("--script", args->script, "ISO 15924 script code, recorded in the header");
  AddTableOptions(command, args->options, args->noScale);
  command->add_flag("--force", args->force, "replace the module file if it exists");
  command->callback([args, &status] { status = RunBuild(*args); });
}

// Same arrangement as build: RunBuildSet's result becomes status when build-set is chosen.
void AddBuildSetCommand(CLI::App& app, int& status) {
  auto args = std::make_shared<BuildSetArguments>();
  CLI::App* command = app.add_subcommand(
      "build-set", "build every module of a training corpus (JSON lines) and its languages.tsv");
  command->add_option("corpus", args->corpus, "training corpus, as scripts/udhr/extract.mjs writes it")->required();
  command->add_option("output", args->outputDirectory, "folder for the modules")->required();
  AddTableOptions(command, args->options, args->noScale);
  command->add_flag("--force", args->force, "replace modules and languages.tsv that exist in the folder");
  command->callback([args, &status] { status = RunBuildSet(*args); });
}

}  // namespace corvala::cli
