/*
 * Gives fuzz targets one scratch file per process, made once by mkstemp and removed at exit, which
 * each call overwrites with the input, and a sink that XOR-folds result bytes into a volatile
 * byte.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

namespace {
volatile uint8_t sink;

std::string MakeScratchPath() {
  char pattern[] = "/tmp/corvala-fuzz-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) std::abort();
  ::close(fd);
  return pattern;
}
}  // namespace

const std::string& WriteScratchFile(const uint8_t* data, size_t size) {
  // Made on the first call; the exit handler gets the path by calling again with null, which
  // writes nothing.
  static const std::string path = [] {
    std::string p = MakeScratchPath();
    std::atexit([] { std::remove(WriteScratchFile(nullptr, 0).c_str()); });
    return p;
  }();
  if (data == nullptr) return path;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

void Consume(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint8_t folded = 0;
  for (size_t i = 0; i < size; ++i) folded ^= p[i];
  sink = sink ^ folded;
}

}  // namespace fuzzing
