// Shared by the fuzz targets: a scratch file for inputs that must be files,
// and a sink the optimiser cannot remove.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Writes the bytes to this process's scratch file and returns its path.
const std::string& WriteScratchFile(const uint8_t* data, size_t size);

// Results are folded into this, so the work that produced them stays.
void Consume(const void* bytes, size_t size);

}  // namespace fuzzing
