/*
 * Tests FileClassT, a file wrapper built around a name, an open mode and a stream, through the
 * public calls and fields it exposes. The object is created from a path, or from a null path, in
 * which case it takes a fresh temporary name; it is opened with a mode and then read, written,
 * sought and closed. Typed reads and writes are big-endian and are built on the virtual Read,
 * ReadItems and Write, so a subclass that overrides those changes them all. Position, LastAccess,
 * OpenMode, ReadOnly and StreamBufferSize are checked directly after each step to pin down their
 * state.
 */
#include "fileclas/FileClass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationHook.h"
#include "TempDirectory.h"

namespace {

using corvala::testing::ReadFile;
using corvala::testing::TempDirectory;
using corvala::testing::WriteFile;

// Each test gets its own TempDirectory, so files made by one test never meet another's.
class FileClassTest : public ::testing::Test {
protected:
  // Writes the given bytes to a file in the test's directory and returns its full path, ready to
  // hand to FileClassT.
  std::string Make(const std::string& name, const std::string& bytes) {
    const std::string path = dir.File(name);
    WriteFile(path, bytes);
    return path;
  }
  TempDirectory dir;
};

// The 18 bytes are read in overlapping passes: bytes 4 to 7 are read once as signed and once as
// unsigned, to show both interpretations of the same word.
TEST_F(FileClassTest, TypedReadsAreBigEndian) {
  const std::string path = Make("numbers", std::string("\x00\x00\x03\xE8"  // 1000
                                                       "\xFF\xFF\xFF\xFE"  // -2 / 4294967294
                                                       "\x01\x02"          // 258
                                                       "\x12\x34\x56\x78\x00\x00\x00\x05",  // low half 5
                                                       18));
  FileClassT file(path.c_str());
  ASSERT_TRUE(file.Open(kFileModeReadOnly));
  int32_t signedValue = 0;
  uint32_t unsignedValue = 0;
  uint16_t shortValue = 0;
  ASSERT_TRUE(file.ReadLong(&signedValue));
  EXPECT_EQ(signedValue, 1000);
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(file.ReadLong(&signedValue));
  EXPECT_EQ(signedValue, -2);
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(file.ReadULong(&unsignedValue));
  EXPECT_EQ(unsignedValue, 4294967294u);
  ASSERT_TRUE(file.ReadShort(&shortValue));
  EXPECT_EQ(shortValue, 258);
  // ReadLong64 consumes all 8 bytes but stores only the low 32 bits, so the 0x12345678 high half
  // is dropped and the result is 5.
  ASSERT_TRUE(file.ReadLong64(&unsignedValue));
  EXPECT_EQ(unsignedValue, 5u);
  // 4 + 4 + 4 + 2 + 8 bytes were consumed after the two seeks back to 4, leaving the position at
  // the end of the 18-byte file.
  EXPECT_EQ(file.Tell(), 18u);
}

// The mirror of the read test: the same values written through the typed writers must produce the
// same big-endian bytes, with WriteLong64 filling the high half with zeros.
TEST_F(FileClassTest, TypedWritesAreBigEndian) {
  const std::string path = dir.File("written");
  {
    FileClassT file(path.c_str());
    ASSERT_TRUE(file.Open(kFileModeCreate));
    EXPECT_TRUE(file.WriteLong(1000));
    EXPECT_TRUE(file.WriteULong(0xFFFFFFFEu));
    EXPECT_TRUE(file.WriteShort(258));
    EXPECT_TRUE(file.WriteLong64(5));
    EXPECT_TRUE(file.WriteChar('Z'));
    // Position is the sum of the widths written: 4 + 4 + 2 + 8 + 1 = 19.
    EXPECT_EQ(file.Tell(), 19u);
    EXPECT_TRUE(file.Close());
  }
  EXPECT_EQ(ReadFile(path), std::string("\x00\x00\x03\xE8"
                                        "\xFF\xFF\xFF\xFE"
                                        "\x01\x02"
                                        "\x00\x00\x00\x00\x00\x00\x00\x05"
                                        "Z",
                                        19));
}

// A typed read that cannot get all its bytes from a 3-byte file must fail as a whole, leaving both
// the destination and the position untouched.
TEST_F(FileClassTest, ShortReadChangesNeitherPositionNorDestination) {
  FileClassT file(Make("three", "\x01\x02\x03").c_str());
  ASSERT_TRUE(file.Open(kFileModeReadOnly));
  int32_t value = 77;
  uint32_t wide = 77;
  // Both the 4-byte and the 8-byte read fail on 3 bytes, and each starts again from offset 0
  // because the failed one did not advance.
  EXPECT_FALSE(file.ReadLong(&value));
  EXPECT_FALSE(file.ReadLong64(&wide));
  EXPECT_EQ(value, 77);
  EXPECT_EQ(wide, 77u);
  EXPECT_EQ(file.Tell(), 0u);
  // The stream was put back in step with Position: the bytes are still there.
  uint16_t first = 0;
  ASSERT_TRUE(file.ReadShort(&first));
  EXPECT_EQ(first, 0x0102);
  unsigned char last = 0;
  // ReadChar returns 1 when it reads a byte, -1 at the end of the file and 0 on a closed object,
  // leaving the destination as it was on failure.
  EXPECT_EQ(file.ReadChar(&last), 1);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(file.ReadChar(&last), -1);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(file.Tell(), 3u);
}

// Before Open, every data call fails or reports nothing except those with nothing to do: seeking
// to the current position 0, Flush and Close.
TEST_F(FileClassTest, ZeroByteReadsAndClosedObjects) {
  FileClassT file(Make("data", "abcd").c_str());
  char buffer[4];
  unsigned char byte = 0;
  EXPECT_FALSE(file.Read(buffer, 0));
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_EQ(file.ReadChar(&byte), 0);
  EXPECT_EQ(file.ReadItems(buffer, 1, 4), 0u);
  EXPECT_EQ(file.Tell(), 0u);
  // Seek(0) succeeds on a closed object because Position is already 0, while Seek(2) would need
  // the stream.
  EXPECT_TRUE(file.Seek(0)) << "seeking to the current position touches nothing";
  EXPECT_FALSE(file.Seek(2));
  EXPECT_TRUE(file.Flush());
  EXPECT_TRUE(file.Close());

  // Once open, a zero-byte Read succeeds without moving Position or recording an access.
  ASSERT_TRUE(file.Open(kFileModeReadOnly));
  EXPECT_TRUE(file.Read(buffer, 0));
  EXPECT_EQ(file.Tell(), 0u);
  EXPECT_EQ(file.LastAccess, kAccessNone) << "a read of 0 bytes does not touch the stream";
}

// Every mode except 1 fails on a missing file, and the requested mode is recorded in OpenMode even
// when Open fails.
TEST_F(FileClassTest, OpenModes) {
  const std::string missing = dir.File("missing");
  const struct {
    int32_t mode;
    bool opens;
  } onMissingFile[] = {{0, false}, {2, false}, {3, false}, {4, false}, {5, false}, {1, true}};
  for (const auto& c : onMissingFile) {
    FileClassT file(missing.c_str());
    EXPECT_EQ(file.Open(c.mode), c.opens) << "mode " << c.mode;
    EXPECT_EQ(file.OpenMode, c.mode);
    EXPECT_EQ(file.IsOpen(), c.opens);
  }
  // The file made by mode 1 exists and is empty, so ReadFile returns an empty string.
  EXPECT_EQ(ReadFile(missing), "") << "mode 1 created an empty file";

  const std::string existing = Make("existing", "content");
  FileClassT readOnly(existing.c_str());
  ASSERT_TRUE(readOnly.Open(kFileModeReadOnly));
  // A read-only open sets ReadOnly, and Write then fails; reopening read-write clears it again.
  EXPECT_EQ(readOnly.ReadOnly, 1);
  EXPECT_FALSE(readOnly.Write("x", 1));
  ASSERT_TRUE(readOnly.Close());
  ASSERT_TRUE(readOnly.Open(kFileModeReadWrite));
  EXPECT_EQ(readOnly.ReadOnly, 0);
}

// Calling Open on an already open object must restart at offset 0 in both Position and the
// underlying stream.
TEST_F(FileClassTest, ReopeningAnOpenObjectRewindsTheStreamToo) {
  FileClassT file(Make("data", std::string("\x00\x00\x00\x01\x00\x00\x00\x02", 8)).c_str());
  ASSERT_TRUE(file.Open(kFileModeReadOnly));
  int32_t value = 0;
  ASSERT_TRUE(file.ReadLong(&value));
  // A second read of the first word returns 1, which proves the stream was rewound too, not just
  // the Position counter.
  ASSERT_TRUE(file.Open(kFileModeReadOnly));
  EXPECT_EQ(file.Tell(), 0u);
  ASSERT_TRUE(file.ReadLong(&value));
  EXPECT_EQ(value, 1);
}

// Switching between reading and writing on one stream must keep the byte position: the write lands
// at offset 2 and the next read continues at offset 4.
TEST_F(FileClassTest, DirectionChangesFlushAndKeepBytesInPlace) {
  const std::string path = Make("data", "abcdef");
  {
    FileClassT file(path.c_str());
    ASSERT_TRUE(file.Open(kFileModeReadWrite));
    char two[2];
    ASSERT_TRUE(file.Read(two, 2));
    EXPECT_EQ(file.LastAccess, kAccessRead);
    // Writing after a read moves LastAccess from read to write; the following read must then see
    // the bytes after "XY", not the bytes still buffered from the earlier read.
    ASSERT_TRUE(file.Write("XY", 2));
    EXPECT_EQ(file.LastAccess, kAccessWrite);
    ASSERT_TRUE(file.Read(two, 2));
    EXPECT_EQ(std::string(two, 2), "ef");
    EXPECT_EQ(file.Tell(), 6u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(file.LastAccess, kAccessNone);
  }
  // The file on disk keeps its length of 6, with only bytes 2 and 3 replaced by the write.
  EXPECT_EQ(ReadFile(path), "abXYef");
}

// GetFileSize works on a closed object without opening it, and on an open one without moving its
// position.
TEST_F(FileClassTest, GetFileSize) {
  const std::string path = Make("sized", std::string(1234, 'x'));
  FileClassT closed(path.c_str());
  EXPECT_EQ(closed.GetFileSize(), 1234u);
  EXPECT_FALSE(closed.IsOpen());

  FileClassT open(path.c_str());
  ASSERT_TRUE(open.Open(kFileModeReadOnly));
  ASSERT_TRUE(open.Seek(17));
  EXPECT_EQ(open.GetFileSize(), 1234u);
  EXPECT_EQ(open.Tell(), 17u);
  EXPECT_TRUE(open.IsOpen());

  // The file is made read-only so that measuring it proves size lookup needs only read access.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  FileClassT readOnly(path.c_str());
  EXPECT_EQ(readOnly.GetFileSize(), 1234u) << "measuring needs no write access";

  FileClassT missing(dir.File("missing").c_str());
  // A missing file reports size 0 rather than an error.
  EXPECT_EQ(missing.GetFileSize(), 0u);
}

// Temporary names are TempFileDirectory, then "T", then TempFileCounter, then ".tmp"; the counter
// is global and advances with each name handed out.
TEST_F(FileClassTest, TemporaryNamesSkipExistingFiles) {
  const std::string prefix = dir.Path() + "/";
  // The directory prefix is set for this test only and cleared at the end, so other tests see an
  // empty directory again.
  std::strcpy(TempFileDirectory, prefix.c_str());
  TempFileCounter = 0;
  FileClassT first(nullptr);
  FileClassT second(nullptr);
  EXPECT_EQ(std::string(first.GetFileName()), prefix + "T0.tmp");
  EXPECT_EQ(std::string(second.GetFileName()), prefix + "T1.tmp");
  EXPECT_FALSE(first.Exists()) << "naming creates no file";

  TempFileCounter = 0;
  // With T0.tmp already on disk, naming skips it, uses T1.tmp and leaves the counter at 2: one
  // step for the skipped name and one for the name taken.
  Make("T0.tmp", "");
  FileClassT skipping(nullptr);
  EXPECT_EQ(std::string(skipping.GetFileName()), prefix + "T1.tmp");
  EXPECT_EQ(TempFileCounter, 2u);
  TempFileDirectory[0] = '\0';
}

TEST_F(FileClassTest, ExistsDeleteAndRename) {
  const std::string path = Make("old", "payload");
  const std::string taken = Make("taken", "other");
  FileClassT file(path.c_str());
  EXPECT_TRUE(file.Exists());
  ASSERT_TRUE(file.Open(kFileModeReadOnly));

  // Rename refuses to overwrite an existing target, and it closes the object before even trying.
  EXPECT_FALSE(file.Rename(taken.c_str())) << "never replaces an existing file";
  EXPECT_FALSE(file.IsOpen()) << "Rename closes first";
  EXPECT_EQ(ReadFile(taken), "other");
  EXPECT_EQ(ReadFile(path), "payload");

  const std::string moved = dir.File("new");
  EXPECT_TRUE(file.Rename(moved.c_str()));
  // After a successful rename the object still holds its old path, which now names no file, so
  // Exists on it returns false.
  EXPECT_EQ(std::string(file.GetFileName()), path) << "the object keeps its old name";
  EXPECT_FALSE(file.Exists());
  EXPECT_EQ(ReadFile(moved), "payload");

  FileClassT movedFile(moved.c_str());
  ASSERT_TRUE(movedFile.Open(kFileModeReadOnly));
  // Delete closes an open object before removing the file; a second Delete fails because the file
  // is gone.
  EXPECT_TRUE(movedFile.Delete());
  EXPECT_FALSE(movedFile.IsOpen());
  EXPECT_FALSE(movedFile.Exists());
  EXPECT_FALSE(movedFile.Delete());
}

TEST_F(FileClassTest, NamesTooLongForTheFieldAreRefusedNotCut) {
  // A 255-character name fits; cutting a 256-character one would name the
  // 255-character file, which must then stay untouched.
  const std::string base = dir.Path() + "/";
  const std::string fits = base + std::string(255 - base.size(), 'n');
  ASSERT_EQ(fits.size(), 255u);
  WriteFile(fits, "keep me");
  FileClassT fitting(fits.c_str());
  EXPECT_TRUE(fitting.Exists());

  const std::string tooLong = fits + "x";
  FileClassT refused(tooLong.c_str());
  // A 256-character name is stored as empty, not truncated, so every later operation on the object
  // fails instead of acting on the 255-character file.
  EXPECT_STREQ(refused.GetFileName(), "");
  EXPECT_FALSE(refused.Open(kFileModeCreate));
  EXPECT_FALSE(refused.Open(kFileModeReadOnly));
  EXPECT_FALSE(refused.Exists());
  EXPECT_FALSE(refused.Delete());
  EXPECT_FALSE(refused.Rename(dir.File("elsewhere").c_str()));
  EXPECT_EQ(refused.GetFileSize(), 0u);
  EXPECT_EQ(ReadFile(fits), "keep me");
}

// Records the sizes of the reads that pass through it; the copies and typed
// reads must go through the virtual Read/ReadItems/Write.
class RecordingFile : public FileClassT {
public:
  using FileClassT::FileClassT;
  // Each override logs the byte count requested and then defers to the base class, so the test can
  // see how copies and typed calls split their I/O.
  bool Read(void* buffer, uint32_t count) override {
    reads.push_back(count);
    return FileClassT::Read(buffer, count);
  }
  uint32_t ReadItems(void* buffer, uint32_t itemSize, uint32_t itemCount) override {
    // ReadItems is logged as itemSize times itemCount, which is the size requested, not the number
    // of bytes that actually arrived.
    reads.push_back(itemSize * itemCount);
    return FileClassT::ReadItems(buffer, itemSize, itemCount);
  }
  bool Write(const void* buffer, uint32_t count) override {
    writes.push_back(count);
    return FileClassT::Write(buffer, count);
  }
  std::vector<uint32_t> reads;
  std::vector<uint32_t> writes;
};

// A 6000-byte source filled with i * 7 so that any offset or length error would show in the copied
// bytes.
TEST_F(FileClassTest, CopiesGoThroughVirtualReadsInFixedBlocks) {
  std::string content(6000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  RecordingFile source(Make("source", content).c_str());
  ASSERT_TRUE(source.Open(kFileModeReadOnly));

  RecordingFile target(dir.File("target").c_str());
  ASSERT_TRUE(target.Open(kFileModeCreate));
  ASSERT_TRUE(target.CopyFrom(source, 100, 5000));
  // CopyFrom copies 5000 bytes from offset 100 in blocks of 2048: 2048 + 2048 + 904.
  EXPECT_EQ(source.reads, (std::vector<uint32_t>{2048, 2048, 904}));
  EXPECT_EQ(target.writes, (std::vector<uint32_t>{2048, 2048, 904}));

  source.reads.clear();
  target.writes.clear();
  ASSERT_TRUE(target.CopyRestFrom(source, 3000));
  // CopyRestFrom reads 1024-byte blocks from offset 3000 until a read comes back empty. Its 3000
  // bytes arrive as 1024 + 1024 + 952, and the fourth request gets nothing back, which the writes
  // show as a final Write of 0.
  EXPECT_EQ(source.reads, (std::vector<uint32_t>{1024, 1024, 1024, 1024}));
  EXPECT_EQ(target.writes, (std::vector<uint32_t>{1024, 1024, 952, 0}));
  ASSERT_TRUE(target.Close());
  EXPECT_EQ(ReadFile(dir.File("target")), content.substr(100, 5000) + content.substr(3000));

  // After Close the target cannot be written, so a copy into it fails.
  EXPECT_FALSE(target.CopyFrom(source, 0, 10)) << "a closed target cannot be written";
}

// A subclass that changes Read and Write changes every typed operation.
class InvertingFile : public FileClassT {
public:
  using FileClassT::FileClassT;
  // Reads through the base class and then complements every byte, so typed reads in this subclass
  // see inverted data.
  bool Read(void* buffer, uint32_t count) override {
    if (!FileClassT::Read(buffer, count)) return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
    return true;
  }
  // Complements a copy of the caller's bytes before writing, leaving the caller's buffer
  // unchanged.
  bool Write(const void* buffer, uint32_t count) override {
    std::vector<unsigned char> inverted(static_cast<const unsigned char*>(buffer),
                                        static_cast<const unsigned char*>(buffer) + count);
    for (unsigned char& b : inverted) b = static_cast<unsigned char>(~b);
    return FileClassT::Write(inverted.data(), count);
  }
};

TEST_F(FileClassTest, OverridingReadAndWriteChangesTheTypedOperations) {
  const std::string path = dir.File("inverted");
  {
    InvertingFile file(path.c_str());
    ASSERT_TRUE(file.Open(kFileModeCreate));
    ASSERT_TRUE(file.WriteLong(1000));
    ASSERT_TRUE(file.WriteShort(258));
    ASSERT_TRUE(file.WriteLong64(5));
    ASSERT_TRUE(file.Close());
  }
  // The first six bytes on disk are the complements of the big-endian 1000 and 258; for example
  // 0x03 becomes 0xFC and 0x01 becomes 0xFE.
  EXPECT_EQ(ReadFile(path).substr(0, 6), std::string("\xFF\xFF\xFC\x17\xFE\xFD", 6));
  InvertingFile file(path.c_str());
  ASSERT_TRUE(file.Open(kFileModeReadOnly));
  int32_t value = 0;
  uint16_t shortValue = 0;
  uint32_t wide = 0;
  ASSERT_TRUE(file.ReadLong(&value));
  ASSERT_TRUE(file.ReadShort(&shortValue));
  ASSERT_TRUE(file.ReadLong64(&wide));
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(shortValue, 258);
  EXPECT_EQ(wide, 5u);
}

// SetBuffer fails on a closed object and keeps the 4096 default; once the object is open, it
// installs the buffer and records 8192 in StreamBufferSize.
TEST_F(FileClassTest, SetBufferRecordsTheInstalledSize) {
  FileClassT file(Make("data", "abc").c_str());
  static char buffer[8192];
  EXPECT_FALSE(file.SetBuffer(buffer, sizeof buffer));
  EXPECT_EQ(file.StreamBufferSize, 4096);
  ASSERT_TRUE(file.Open(kFileModeReadOnly));
  EXPECT_TRUE(file.SetBuffer(buffer, sizeof buffer));
  EXPECT_EQ(file.StreamBufferSize, 8192);
  char three[3];
  // A read through the installed buffer must still work, and so must Close.
  ASSERT_TRUE(file.Read(three, 3));
  EXPECT_TRUE(file.Close());
}

TEST_F(FileClassTest, DeletedObjectsAreOverwrittenBeforeRelease) {
  auto* file = new FileClassT(Make("data", "abc").c_str());
  ASSERT_TRUE(file->Open(kFileModeReadOnly));
  // Registers the object's memory so the hook captures its bytes at the moment they are released.
  corvala::testing::WatchRelease(file, sizeof(FileClassT));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  // Deleted through its exact type, so the released block is sizeof(FileClassT), the size that was
  // registered.
  delete file;  // exactly a FileClassT
#pragma GCC diagnostic pop
  const std::vector<unsigned char>& bytes = corvala::testing::ReleasedBytes();
  ASSERT_EQ(bytes.size(), sizeof(FileClassT));
  // Each captured byte must equal the fill value, meaning the destructor overwrote the whole
  // object before release.
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0xCD; }));
}

TEST_F(FileClassTest, ConstructionGoesOnWithoutAMutex) {
  const std::string path = Make("data", "abc");
  // Only the construction runs while the first allocation is set to fail; the hook is set back to
  // 0 before the checks.
  corvala::testing::FailNthAllocation(1);
  FileClassT file(path.c_str());
  corvala::testing::FailNthAllocation(0);
  // With that allocation failed, the object is left with no Mutex, yet Open still succeeds.
  EXPECT_EQ(file.Mutex, nullptr);
  EXPECT_TRUE(file.Open(kFileModeReadOnly));
}

}  // namespace
