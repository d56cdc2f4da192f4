#pragma once
#include <cstddef>
#include <string>

namespace ids {
// Random lower-case hexadecimal text of 2 × bytes digits, from the system's
// cryptographic generator.
std::string hex_aleatorio(std::size_t bytes);
}  // namespace ids
