// FileClassT: one named file over a buffered stdio stream, with the object's
// own record of the byte position, exact-length reads and writes, and
// fixed-width integers stored big-endian on every platform.
//
// Every operation reports its outcome through its result only; nothing throws
// and nothing prints. The inner calls go through the virtual operations (the
// typed reads through Read, the typed writes through Write, the copies through
// the source's Seek/Read/ReadItems and this object's Write), so a subclass that
// replaces Read or Write changes the typed operations with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

class MutexT;

// Open modes.
inline constexpr int32_t kFileModeCreate = 1;    // "wb+": create or truncate, read and write
inline constexpr int32_t kFileModeReadWrite = 2; // "rb+": existing file, read and write
inline constexpr int32_t kFileModeReadOnly = 4;  // "rb":  existing file, read only

// Values of LastAccess: the direction of the last access to the stream.
inline constexpr int32_t kAccessWrite = 1;
inline constexpr int32_t kAccessRead = 2;
inline constexpr int32_t kAccessNone = 3;

inline constexpr std::size_t kFileNameCapacity = 256;        // 255 characters and a NUL
inline constexpr std::size_t kTempDirectoryCapacity = 1024;  // characters, without the NUL

// Process-wide state for temporary names ("%sT%u.tmp"). Not synchronised:
// temporary names are generated on one thread at a time.
extern uint32_t TempFileCounter;
extern char TempFileDirectory[kTempDirectoryCapacity + 1];

// The byte order of ReadULong and ReadShort, for a caller that reads many
// records with one Read and decodes them itself.
inline uint32_t DecodeULong(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}
inline uint16_t DecodeShort(const unsigned char* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

class FileClassT {
public:
  // Never opens the file. A null name generates a temporary name that names
  // no existing file (the file is not created). A name that does not fit in
  // FileName (256 characters or more) is refused rather than cut to some
  // other path: the object then has an empty name, and Open, Exists, Delete,
  // Rename and GetFileSize fail.
  explicit FileClassT(const char* name) noexcept;
  ~FileClassT();  // closes the file if open; deliberately not virtual

  FileClassT(const FileClassT&) = delete;
  FileClassT& operator=(const FileClassT&) = delete;

  // Heap objects are overwritten with 0xCD when their memory is released, so
  // a dangling pointer to a deleted file object reads as garbage at once.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* memory, std::size_t size) noexcept;

  virtual bool Open(int32_t mode);
  virtual bool Close();
  virtual bool Exists();
  virtual bool Delete();
  virtual bool Rename(const char* newName);
  virtual bool IsOpen();
  virtual const char* GetFileName();
  virtual uint32_t GetFileSize();
  virtual bool Read(void* buffer, uint32_t count);
  virtual uint32_t ReadItems(void* buffer, uint32_t itemSize, uint32_t itemCount);
  virtual bool ReadLong(int32_t* value);
  virtual bool ReadULong(uint32_t* value);
  virtual bool ReadShort(uint16_t* value);
  virtual bool ReadLong64(uint32_t* value);
  virtual int32_t ReadChar(unsigned char* value);  // 1, -1 at the end of the file, 0 without a stream
  virtual bool Write(const void* buffer, uint32_t count);
  virtual bool WriteLong(int32_t value);
  virtual bool WriteULong(uint32_t value);
  virtual bool WriteShort(uint16_t value);
  virtual bool WriteLong64(uint32_t value);
  virtual bool WriteChar(unsigned char value);
  virtual uint32_t Tell();
  virtual bool Seek(uint32_t offset);
  virtual bool Rewind();
  virtual bool SeekToEnd();
  virtual bool CopyFrom(FileClassT& source, uint32_t sourceOffset, uint32_t count);
  virtual bool CopyRestFrom(FileClassT& source, uint32_t sourceOffset);
  virtual bool Flush();
  virtual bool SetBuffer(char* buffer, uint32_t size);

  // Fields, public so that tests and subclasses can observe the bookkeeping.
  int32_t Opened = 0;
  int32_t OpenMode = 0;
  int32_t LastAccess = kAccessNone;
  int32_t StreamBufferSize = 4096;
  int32_t ReadOnly = 0;
  char FileName[kFileNameCapacity] = {};
  std::FILE* Stream = nullptr;
  uint32_t Position = 0;
  MutexT* Mutex = nullptr;

private:
  void PrepareToRead();
  void PrepareToWrite();
  void GenerateTemporaryName();
};
