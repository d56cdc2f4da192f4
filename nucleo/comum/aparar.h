#pragma once
#include <string>
#include <string_view>

namespace comum {

// Removes Unicode white space (the White_Space property) from both ends.
std::string aparar(std::string_view s);

}  // namespace comum
