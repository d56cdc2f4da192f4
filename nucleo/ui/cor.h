#pragma once
// Colours as the theme and the markup write them: #rrggbb or #rrggbbaa
// (alpha last). Qt spells 8-digit colours #aarrggbb, so every colour crosses
// to Qt through this record, never as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

struct Cor {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Cor&, const Cor&) = default;
};

// "#rrggbb" or "#rrggbbaa", hexadecimal digits in either case; nothing else.
std::optional<Cor> cor_de_texto(std::string_view texto);
// Always "#rrggbbaa", lower case.
std::string texto_de_cor(Cor cor);

}  // namespace ui
