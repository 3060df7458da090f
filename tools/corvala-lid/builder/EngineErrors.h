#pragma once

#include <cstdint>
#include <string>

namespace corvala::builder {

// The engine's error codes in words, for messages ("cannot open the file (-11)").
std::string DescribeEngineError(int32_t code);

}  // namespace corvala::builder
