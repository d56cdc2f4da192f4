// Theme index, colour transforms, appearance colours and chart palette.
#include "nucleo/graficos/tema.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace graficos {

namespace {

// Derives the colours of three themes from one set of base colours packed as 0xRRGGBB. cor_tema is
// the central step: for the product and light themes it first looks for an exact match in a table
// of fixed pairs, and a colour with no match goes through tingir_violeta or cor_clara; any other
// index returns the base as it is. cores_aparencia and paleta_grafico walk constant tables and
// take either a value written there for the theme or a derived one.
constexpr Rgb8 rgb(uint32_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// rint (halves to even) of a value already near 0..255, then clamped; NaN
// gives 0.
uint8_t canal(double v) { return numeros::arredondar_par_para<uint8_t>(v); }

// 1 for greys (chroma below 70), 0 for saturated colours (above 135).
double peso_cinza(int croma) {
  if (croma < 70) return 1;
  if (croma > 135) return 0;
  // The ramp meets both constants without a jump: a chroma of 70 gives 1, 100 gives about 0.54,
  // and 135 gives 0.
  return (135.0 - croma) / 65.0;
}

// Pushes dark greys towards violet by a strength h that, for a grey, is full while max + min is at
// most 51 and reaches 0 at 221; lighter colours come back unchanged. For (38, 40, 64), h is 1.3 -
// 102/170 = 0.7 and the result is (41, 38, 91).
Rgb8 tingir_violeta(Rgb8 c) {
  const int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
  const double o = peso_cinza(mx - mn);
  const double h = std::clamp((mx + mn) / -510.0 * 3 + 1.3, 0.0, 1.0) * o;
  return {canal(c[0] * (1 + 0.08 * h) + h), canal(c[1] * (1 - 0.06 * h)), canal(c[2] * (1 + 0.5 * h) + 7 * h)};
}

struct Fixa {
  uint32_t de, para;
};

// The product theme keeps its own values for these base colours.
constexpr Fixa fixas_pravex[] = {
    {0x100e1d, 0x111032}, {0x131123, 0x1c1442}, {0x161725, 0x1a1a3c}, {0x1b1c2c, 0x1d1b44},
    {0x1e1f33, 0x3f306e}, {0x23243a, 0x3a2d66}, {0x4b36b8, 0x4b36b8}, {0xfffffe, 0xfffffe},
};
// Mapping 0xfffffe to itself keeps that near-white out of the light transform, which would give
// (15, 15, 14). Pure white has no pair and does become (13, 13, 13).
constexpr Fixa fixas_claro[] = {{0x4b36b8, 0xddd4ff}, {0x1e1f33, 0xd9d8ea}, {0xfffffe, 0xfffffe}};

uint32_t palavra(Rgb8 c) { return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; }

ui::Cor cor_ui(Rgb8 c, uint8_t alfa = 255) { return {c[0], c[1], c[2], alfa}; }

// Rules of the appearance colours: A the base in the theme; B the product
// theme's own value, else the light transform of the base; C the product
// theme's own value, else the base in the theme; D a value per theme.
enum class Regra : uint8_t { nenhuma, a, b, c, d };

// The helpers A to D fill this by position, so the order of the fields has to stay in step with
// them. The claro value has no alpha and comes out opaque.
struct EntradaCor {
  Regra regra = Regra::nenhuma;
  uint32_t base = 0;
  uint32_t pravex = 0;
  uint8_t alfa_pravex = 255;
  uint32_t escuro = 0;  // D only
  uint8_t alfa_escuro = 255;
  uint32_t claro = 0;  // D only
};

constexpr EntradaCor A(uint32_t base) { return {Regra::a, base}; }
constexpr EntradaCor B(uint32_t base, uint32_t p, uint8_t alfa = 255) { return {Regra::b, base, p, alfa}; }
constexpr EntradaCor C(uint32_t base, uint32_t p, uint8_t alfa = 255) { return {Regra::c, base, p, alfa}; }
constexpr EntradaCor D(uint32_t p, uint8_t ap, uint32_t e, uint8_t ae, uint32_t c) {
  return {Regra::d, 0, p, ap, e, ae, c};
}
constexpr EntradaCor N{};

// The place in the list is the property number minus one, so dropping a row would shift the later
// colours to the wrong properties. A list that is too short still compiles, its tail filled with
// entries that set nothing.
constexpr std::array<EntradaCor, cores_numeradas> tabela_cores{{
    N,                                          // 01
    B(0x343652, 0xbeb4ff, 48),                  // 02
    B(0x1b1c2c, 0xbeb4ff, 20),                  // 03
    B(0x26283e, 0xbeb4ff, 33),                  // 04
    B(0x161725, 0xbeb4ff, 19),                  // 05
    D(0xc4c0e8, 235, 0xa0a2ba, 255, 0xffffff),  // 06
    D(0xbeb4ff, 0, 0xbeb4ff, 0, 0xa8aac6),      // 07
    D(0xbeb4ff, 80, 0x3e405c, 255, 0xb4b6d2),   // 08
    D(0xbeb4ff, 30, 0x2a2c42, 255, 0xd7d9ef),   // 09
    C(0x8b8da6, 0xa58cff),                      // 10
    A(0x1e1f33),                                // 11
    A(0x32283b),                                // 12
    A(0x2a2c44),                                // 13
    A(0xa58cff),                                // 14
    A(0xffffff),                                // 15
    A(0x4973ff),                                // 16
    A(0x785cff),                                // 17
    A(0x3a3c5a),                                // 18
    A(0x2a2c44),                                // 19
    B(0x7c5cff, 0x9e7aff),                      // 20
    B(0x242042, 0x8c69ff, 62),                  // 21
    A(0x5c5e78),                                // 22
    A(0x100e1d),                                // 23
    A(0x131123),                                // 24
    A(0x23243a),                                // 25
    A(0x34365a),                                // 26
    C(0x1b1c2c, 0x1d1b44),                      // 27
    C(0x4b36b8, 0x8c69ff, 120),                 // 28
    C(0x2d2a5a, 0x8c69ff, 62),                  // 29
    C(0x34365a, 0x6a5cc0),                      // 30
    A(0xffffff),                                // 31
    A(0xb4b7cc),                                // 32
    B(0x2c2e48, 0xbeb4ff, 54),                  // 33
    B(0x1a1b2c, 0xbeb4ff, 24),                  // 34
    N,                                          // 35
    B(0xff6b81, 0xff6b81, 175),                 // 36
    B(0x401828, 0xff4668, 50),                  // 37
    B(0x1e203a, 0xbeb4ff, 19),                  // 38
    A(0x26283e),                                // 39
    A(0x2c2e48),                                // 40
    C(0x23243a, 0x8c69ff, 62),                  // 41
    A(0x5cc98a),                                // 42
    B(0x343652, 0xbeb4ff, 62),                  // 43
    B(0x1e1f30, 0xbeb4ff, 24),                  // 44
    A(0x3a3c62),                                // 45
    A(0x4a4c72),                                // 46
    C(0x1f2034, 0xbeb4ff, 0),                   // 47
    N,                                          // 48
    A(0xa58cff),                                // 49
    A(0x2a2c44),                                // 50
    A(0x8b8da6),                                // 51
    A(0xececf4),                                // 52
    B(0x343652, 0xbeb4ff, 54),                  // 53
    B(0x1e1f30, 0xbeb4ff, 24),                  // 54
}};

// Read by position. Entries 0 and 9 share a base but stay separate: the product theme gives entry
// 0 its own value and tints entry 9.
constexpr std::array<uint32_t, 13> bases_paleta{0x131421, 0x222438, 0x262840, 0x0c0d16, 0x2c2d42, 0x151623, 0x3e405c,
                                                0xebecf8, 0x8c8ea8, 0x131421, 0xf0f0fa, 0x4e5276, 0x605884};
// Replaces just the first seven entries; the other six go through cor_tema in the product theme
// too.
constexpr std::array<uint32_t, 7> paleta_pravex{0x1e1b42, 0x342e62, 0x2b2c54, 0x08071a, 0x3e386e, 0x201d46, 0x544c8e};

}  // namespace

uint8_t indice_tema(std::string_view nome) {
  if (nome == "claro") return tema_claro;
  if (nome == "escuro") return tema_escuro;
  return tema_pravex;
}

// Inverts lightness by adding one shift to the three channels, which keeps their differences
// unless one is clamped. The grey weight scales the shift, so saturated colours stay put. For (38,
// 40, 64), l is 0.2, t about 0.905 and d 180, which gives (218, 220, 244).
Rgb8 cor_clara(uint8_t indice, Rgb8 c) {
  if (indice != tema_claro) return c;
  const int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
  const double f = peso_cinza(mx - mn);
  const double l = ((mx + mn) / 2) / 255.0;
  double t;
  // The pieces join without a step: t is 1 at l = 0.13 and 0.7 at l = 0.35. Up to 0.13 t rises
  // with l from 0.9; above that, lighter input gives darker output.
  if (l <= 0.13)
    t = std::clamp((l - 0.05) / 0.08 * 0.08 + 0.92, 0.9, 1.0);
  else if (l <= 0.35)
    t = (l - 0.13) / -0.22 * 0.3 + 1;
  else
    t = std::max(1.05 - l, 0.0);
  const double d = std::nearbyint((t - l) * 255);
  return {canal(c[0] + f * d), canal(c[1] + f * d), canal(c[2] + f * d)};
}

Rgb8 cor_tema(uint8_t indice, Rgb8 c) {
  const uint32_t v = palavra(c);
  if (indice == tema_claro) {
    for (const Fixa& f : fixas_claro)
      if (f.de == v) return rgb(f.para);
    // 0x131123 takes the light colour of 0x100e1d, (238, 236, 251), so both bases look the same
    // here; its own transform would give (241, 239, 255) with the blue clamped.
    return cor_clara(indice, v == 0x131123 ? rgb(0x100e1d) : c);
  }
  if (indice == tema_pravex) {
    for (const Fixa& f : fixas_pravex)
      if (f.de == v) return rgb(f.para);
    return tingir_violeta(c);
  }
  return c;
}

std::array<std::optional<ui::Cor>, cores_numeradas> cores_aparencia(uint8_t indice) {
  std::array<std::optional<ui::Cor>, cores_numeradas> saida;
  const bool pravex = indice == tema_pravex;
  for (size_t i = 0; i < cores_numeradas; ++i) {
    const EntradaCor& e = tabela_cores[i];
    const Rgb8 base = rgb(e.base);
    switch (e.regra) {
      case Regra::nenhuma:
        break;
      case Regra::a:
        saida[i] = cor_ui(cor_tema(indice, base));
        break;
      case Regra::b:
        // Calls cor_clara directly, so the light theme's fixed pairs do not apply here as they do
        // under rule C. In the dark theme both rules yield the base.
        saida[i] = pravex ? cor_ui(rgb(e.pravex), e.alfa_pravex) : cor_ui(cor_clara(indice, base));
        break;
      case Regra::c:
        saida[i] = pravex ? cor_ui(rgb(e.pravex), e.alfa_pravex) : cor_ui(cor_tema(indice, base));
        break;
      case Regra::d:
        saida[i] = pravex                 ? cor_ui(rgb(e.pravex), e.alfa_pravex)
                   : indice == tema_claro ? cor_ui(rgb(e.claro))
                                          : cor_ui(rgb(e.escuro), e.alfa_escuro);
        break;
    }
  }
  return saida;
}

PaletaGrafico paleta_grafico(uint8_t indice) {
  PaletaGrafico p;
  p.tema_padrao = indice == tema_pravex;
  p.tema_claro = indice == tema_claro;
  for (size_t i = 0; i < p.cores.size(); ++i)
    p.cores[i] =
        p.tema_padrao && i < paleta_pravex.size() ? rgb(paleta_pravex[i]) : cor_tema(indice, rgb(bases_paleta[i]));
  return p;
}

}  // namespace graficos
