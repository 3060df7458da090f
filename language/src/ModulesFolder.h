// Where the shipped language modules are.
#pragma once

#include <string>

namespace corvala::language {

// The shipped modules folder, or "" (see clShippedModulesFolder for the order).
std::string ShippedModulesFolder();

}  // namespace corvala::language
