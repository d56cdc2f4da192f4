#pragma once
// The main window's three themes: the theme index of a name, the colour
// transforms that derive the dark-neutral and light themes from one set of
// base colours, the appearance colours of each theme and the chart palette
// that the volume pictures, the home page and the overlay draw with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "nucleo/ui/cor.h"

namespace graficos {

using Rgb8 = std::array<uint8_t, 3>;

inline constexpr uint8_t tema_pravex = 0;
inline constexpr uint8_t tema_escuro = 1;
inline constexpr uint8_t tema_claro = 2;

// "claro" 2, "escuro" 1, any other text 0 (exact lower-case texts only).
uint8_t indice_tema(std::string_view nome);

// A base colour in the theme.
Rgb8 cor_tema(uint8_t indice, Rgb8 cor);
// The light transform; the colour unchanged for any index other than 2.
Rgb8 cor_clara(uint8_t indice, Rgb8 cor);

// The 54 numbered colour properties of the appearance global in declaration
// order (entry 0 is the first); none for the three the theme leaves alone.
inline constexpr std::size_t cores_numeradas = 54;
std::array<std::optional<ui::Cor>, cores_numeradas> cores_aparencia(uint8_t indice);

struct PaletaGrafico {
  bool tema_padrao = false;
  bool tema_claro = false;
  std::array<Rgb8, 13> cores{};
  friend bool operator==(const PaletaGrafico&, const PaletaGrafico&) = default;
};
PaletaGrafico paleta_grafico(uint8_t indice);

}  // namespace graficos
