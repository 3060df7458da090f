// ISO 639-3 macrolanguages and the member languages that have modules or
// may get them, so that "zho" or "ar" chooses every Chinese or Arabic module.
#pragma once

#include <string_view>
#include <vector>

namespace corvala::language {

// The members of a macrolanguage named by its ISO 639-3 or ISO 639-1 code
// (lower case); empty when the code is no macrolanguage.
std::vector<std::string_view> MacrolanguageMembers(std::string_view code);

}  // namespace corvala::language
