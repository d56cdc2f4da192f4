#pragma once
// Base64, standard alphabet with "=" padding.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

std::string codificar(std::span<const uint8_t> bytes);
// Nothing for text that is not padded standard Base64 (white space included).
std::optional<std::vector<uint8_t>> decodificar(std::string_view texto);

}  // namespace base64
