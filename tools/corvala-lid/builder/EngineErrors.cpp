/*
 * Turns the engine's status codes into short words for messages, giving the number in parentheses
 * for the known codes and "error N" for any other code.
 */
#include "EngineErrors.h"

#include "corvala/langid.h"

namespace corvala::builder {

std::string DescribeEngineError(int32_t code) {
  switch (code) {
    case LI_OK: return "no error";
    case LI_ERROR_NO_MEMORY: return "out of memory (-1)";
    case LI_ERROR_BAD_CALL: return "invalid call (-2)";
    case LI_ERROR_MODULE_READ: return "incomplete or invalid module (-3)";
    case LI_ERROR_MODULE_OPEN: return "cannot open the file (-11)";
    case LI_ERROR_NO_LANGUAGE: return "no language named (-37)";
    default: return "error " + std::to_string(code);
  }
}

}  // namespace corvala::builder
