// How a language module's name is shown: names are UTF-8 by convention, but
// modules written elsewhere may hold Windows-1252; a name cut to the length
// the engine returns may end inside a UTF-8 character; a module without a
// name is shown by its file name.
#pragma once

#include <string>
#include <string_view>

namespace apptext {

// `name` as the engine returned it, `cut` when it filled the whole buffer.
std::string ModuleDisplayName(std::string_view name, bool cut, std::string_view fileName);

}  // namespace apptext
