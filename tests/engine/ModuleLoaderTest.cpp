/*
 * Writes module files into a temporary directory and checks what LoadModule makes of them. It
 * covers the fields and slot records a well-formed file yields, and shows that header and trailing
 * bytes are passed over and that the norm is kept bit for bit. NaNs, infinities and negative
 * nonzero norms fail with -3, as do truncated files, unprobeable sizes and sizes beyond the
 * records present. A missing file fails with -11. Each test builds bytes with ModuleBytes from
 * ModuleFields, mostly starting from OneTrigramModule, and loads them through Loaded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "DocumentAnalysis.h"
#include "ModuleBytes.h"
#include "NgramTable.h"
#include "TempDirectory.h"

namespace corvala {
namespace {

using testing::ModuleBytes;
using testing::ModuleFields;
using testing::TempDirectory;
using testing::OneTrigramModule;
using testing::WriteFile;

// Creates a table and loads one file into it; error collects the status of both the table
// construction and LoadModule, and tests read it once the constructor returns.
struct Loaded {
  explicit Loaded(const std::string& path) : table(kModuleTableInitialSize, &error) {
    table.LoadModule(path.c_str(), &error);
  }
  // Members initialize in declaration order, so error already holds kOk when table's constructor
  // receives its address.
  int32_t error = kOk;
  LangIDHashTableT table;
};

class ModuleLoaderTest : public ::testing::Test {
protected:
  // Every call without a name writes the same module.lid, so the loops below overwrite one file
  // rather than create many.
  std::string Write(const std::string& bytes, const std::string& name = "module.lid") {
    const std::string path = dir.File(name);
    WriteFile(path, bytes);
    return path;
  }
  TempDirectory dir;
};

TEST_F(ModuleLoaderTest, OneTrigramModuleHasItsExactBytes) {
  const std::string bytes = ModuleBytes(OneTrigramModule());
  // Pins the bytes ModuleBytes produces, so the loader tests below start from a known file.
  ASSERT_EQ(bytes.size(), 208u);
  const std::string numbers("\x00\x00\x00\x00" "\x00\x00\x00\x02" "\x41\xC8\x00\x00" "\x00\x00\x00\x07", 16);
  EXPECT_EQ(bytes.substr(100, 16), numbers);
  EXPECT_EQ(bytes.substr(116, 5), std::string("Test\0", 5));
  EXPECT_EQ(bytes.substr(196), std::string("\0\0\0\0\0\0\x00\x06\x28\xE3\x00\x05", 12));
}

TEST_F(ModuleLoaderTest, LoadsAOneTrigramModule) {
  Loaded loaded(Write(ModuleBytes(OneTrigramModule())));
  ASSERT_EQ(loaded.error, kOk);
  const LangIDHashTableT& t = loaded.table;
  EXPECT_EQ(t.TableSize, 2u);
  EXPECT_EQ(t.LanguageID, 7);
  EXPECT_STREQ(t.LanguageName, "Test");
  EXPECT_EQ(t.Norm, 25.0f);
  EXPECT_EQ(t.MaxProbes, 20u);
  EXPECT_EQ(t.Next, nullptr);
  // 403683 is the hash of the trigram "abc" and the norm 25 is the square of the count 5; the
  // document "abc" then gives a dot product of 1 × 5 over sqrt(1 × 25) = 5, a similarity of
  // exactly 1.
  EXPECT_EQ(t.Slots[1].Hash, 403683u);
  EXPECT_EQ(t.Slots[1].Count, 5);

  int32_t error = kOk;
  LangIDHashTableT doc(kDocumentTableInitialSize, &error);
  AddText(doc, reinterpret_cast<const unsigned char*>("abc"), 3, 1, &error);
  EXPECT_EQ(Similarity(doc, t), 1.0f);
}

TEST_F(ModuleLoaderTest, HeaderAndTrailingBytesAreIgnored) {
  ModuleFields fields = OneTrigramModule();
  // A header of 0xA5 bytes and a negative module word must not disturb the fields after them, and
  // ModuleWord keeps the value as written.
  fields.header = std::string(100, '\xA5');
  fields.moduleWord = -12345;
  Loaded loaded(Write(ModuleBytes(fields) + "trailing bytes"));
  ASSERT_EQ(loaded.error, kOk);
  EXPECT_EQ(loaded.table.ModuleWord, -12345);
  EXPECT_EQ(loaded.table.TableSize, 2u);
  EXPECT_EQ(loaded.table.Slots[1].Hash, 403683u);
}

TEST_F(ModuleLoaderTest, NormIsABitPatternNotANumber) {
  ModuleFields fields = OneTrigramModule();
  fields.normBits = 0x3F800001;  // just above 1.0f
  Loaded loaded(Write(ModuleBytes(fields)));
  ASSERT_EQ(loaded.error, kOk);
  // Comparing the stored bits rather than the float shows any conversion that rounds or normalizes
  // the value.
  EXPECT_EQ(testing::FloatBits(loaded.table.Norm), 0x3F800001u);
}

// Norms that would make scores meaningless are an invalid module; zero and
// any finite positive value load as stored.
TEST_F(ModuleLoaderTest, NormsThatAreNotANumberOrNegativeAreRefused) {
  // NaNs, both infinities and negative values down to the smallest negative denormal give -3; +0,
  // -0, the smallest denormal and the largest finite float load.
  const struct {
    uint32_t bits;
    int32_t error;
  } cases[] = {{0x7FC00000u, -3}, {0xFFC00001u, -3}, {0x7F800000u, -3}, {0xFF800000u, -3},
               {0xBF800000u, -3}, {0x80000001u, -3}, {0x00000000u, kOk}, {0x80000000u, kOk},
               {0x00000001u, kOk}, {0x7F7FFFFFu, kOk}};
  for (const auto& c : cases) {
    ModuleFields fields = OneTrigramModule();
    fields.normBits = c.bits;
    Loaded loaded(Write(ModuleBytes(fields)));
    EXPECT_EQ(loaded.error, c.error) << std::hex << c.bits;
  }
}

TEST_F(ModuleLoaderTest, ShortFilesFailAsIncomplete) {
  const std::string full = ModuleBytes(OneTrigramModule());
  // Prefixes of the valid 208-byte file, from empty to one byte short, all give -3 and never a
  // partial table.
  for (std::size_t length : {0, 50, 99, 100, 103, 111, 115, 195, 196, 201, 207}) {
    Loaded loaded(Write(full.substr(0, length)));
    EXPECT_EQ(loaded.error, -3) << length << " bytes";
  }
}

TEST_F(ModuleLoaderTest, MissingFileFailsToOpen) {
  Loaded loaded(dir.File("no-such-module.lid"));
  // An absent path reports -11, distinct from the -3 of a malformed file.
  EXPECT_EQ(loaded.error, -11);
}

TEST_F(ModuleLoaderTest, ReadOnlyModuleLoads) {
  const std::string path = Write(ModuleBytes(OneTrigramModule()));
  // Mode 0444 leaves read permission only, so loading must succeed with read access alone.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  Loaded loaded(path);
  EXPECT_EQ(loaded.error, kOk);
}

TEST_F(ModuleLoaderTest, TableSizesThatCannotBeProbedAreRefused) {
  for (uint32_t size : {0u, 1u}) {
    ModuleFields fields = OneTrigramModule();
    // The slot list is resized to the claimed size so the file holds every record; only the size
    // itself can cause the refusal.
    fields.tableSize = size;
    fields.slots.resize(size);
    Loaded loaded(Write(ModuleBytes(fields)));
    EXPECT_EQ(loaded.error, -3) << size;
  }
}

TEST_F(ModuleLoaderTest, ClaimedSizeBeyondTheFileFailsBeforeAllocating) {
  for (uint32_t size : {3u, 100000u, 0x10000000u, 0x20000001u, 0xFFFFFFFFu}) {
    ModuleFields fields = OneTrigramModule();
    // Slots stay at the two records, so every size from 3 up to 0xFFFFFFFF claims more records
    // than the file holds.
    fields.tableSize = size;
    Loaded loaded(Write(ModuleBytes(fields)));
    EXPECT_EQ(loaded.error, -3) << size;
  }
}

TEST_F(ModuleLoaderTest, LargeModuleLoadsOnlyWhenEveryRecordIsThere) {
  ModuleFields fields = OneTrigramModule();
  fields.tableSize = 300000;
  fields.slots.resize(300000);
  // Every record different, with all bytes of hash and count in use.
  for (uint32_t i = 0; i < 300000; ++i) fields.slots[i] = {i * 2654435761u, static_cast<uint16_t>(i * 40503u)};
  const std::string full = ModuleBytes(fields);
  Loaded loaded(Write(full));
  ASSERT_EQ(loaded.error, kOk);
  EXPECT_EQ(loaded.table.TableSize, 300000u);
  for (uint32_t i = 0; i < 300000; ++i) {
    ASSERT_EQ(loaded.table.Slots[i].Hash, fields.slots[i].hash) << i;
    ASSERT_EQ(loaded.table.Slots[i].Count, fields.slots[i].count) << i;
  }

  // Dropping the last 6 bytes of the valid 300000-slot file must refuse the whole module, not load
  // the records before the cut.
  Loaded oneShort(Write(full.substr(0, full.size() - 6)));
  EXPECT_EQ(oneShort.error, -3);
}

}  // namespace
}  // namespace corvala
