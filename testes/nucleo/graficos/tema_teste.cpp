// Theme index, the two colour transforms, every appearance colour of the
// three themes and the chart palettes.
#include <gtest/gtest.h>

#include <string>

#include "nucleo/graficos/tema.h"

namespace {

using graficos::Rgb8;

// Unpacks 0xRRGGBB by shifting each channel into the low byte, where the uint8_t cast drops the
// higher bits: 0xff6b81 gives 255, 107, 129. It lets the tables below write a colour as a single
// number.
Rgb8 rgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// An empty optional becomes "-", so the expected table can hold untouched colours and real ones in
// the same string form. A colour with zero alpha is still a colour and doesn't turn into "-".
std::string texto(const std::optional<ui::Cor>& c) { return c ? ui::texto_de_cor(*c) : "-"; }

TEST(IndiceTema, SoOsNomesExatos) {
  // Matching is exact in case and in spaces: "Claro" and "escuro " with its trailing blank both
  // miss. A miss gives 0, the same index as "pravex", so the result can't tell an unknown name
  // from that theme.
  const std::pair<const char*, uint8_t> casos[] = {{"claro", 2}, {"escuro", 1}, {"pravex", 0},  {"Claro", 0},
                                                   {"CLARO", 0}, {"", 0},       {"escuro ", 0}, {"azul", 0}};
  for (const auto& [nome, esperado] : casos) EXPECT_EQ(graficos::indice_tema(nome), esperado) << nome;
}

// Runs both transforms on the same source colour, so cor_tema gets the original value and not the
// output of cor_clara.
TEST(Transformacoes, CasosDeBorda) {
  struct Caso {
    uint8_t tema;
    // Source colour, then what cor_clara must give, then what cor_tema must give, each as
    // 0xRRGGBB. Rows are filled by position, so the order of these fields matters.
    uint32_t de, clara, tema_cor;
  };
  // Theme 2 shifts the three channels by one common amount. For 0x131123, cor_clara adds 222: 0x13
  // becomes 0xf1, 0x11 becomes 0xef, and 0x23 would reach 257, so it stops at 0xff. cor_tema
  // starts from 0x100e1d instead, and the same 222 gives 0xee, 0xec, 0xfb. Theme 1 leaves its
  // sample as it is in both functions.
  const Caso casos[] = {
      // Black: L = 0, T clamps to 0.9, d = rint(229.5) = 230 (half to even).
      {2, 0x000000, 0xe6e6e6, 0xe6e6e6}, {2, 0xffffff, 0x0d0d0d, 0x0d0d0d},
      {2, 0xff6b81, 0xff6b81, 0xff6b81},  // chroma 148: saturated accents stay
      {2, 0x131123, 0xf1efff, 0xeeecfb},  // replaced by #100e1d before the transform
      {2, 0x4b36b8, 0x4d38ba, 0xddd4ff},  // chroma 130: a slight shift, but the theme fixes it
      {0, 0xffffff, 0xffffff, 0xffffff}, {0, 0x000000, 0x000000, 0x010007},
      {0, 0x131123, 0x131123, 0x1c1442}, {1, 0x123456, 0x123456, 0x123456},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(graficos::cor_clara(c.tema, rgb(c.de)), rgb(c.clara)) << c.tema << " " << std::hex << c.de;
    EXPECT_EQ(graficos::cor_tema(c.tema, rgb(c.de)), rgb(c.tema_cor)) << c.tema << " " << std::hex << c.de;
  }
}

// The numbered colours as the three themes give them ("-" untouched).
TEST(CoresAparencia, TabelaCompleta) {
  // The row is the index into the array from cores_aparencia and the column is the theme index, so
  // a row put in the middle shifts the expectations after it. Alpha is the last pair of digits.
  // Keep the rows at 54: with fewer the array still compiles, but the missing entries are null
  // pointers and comparing a string with them is undefined.
  const char* tabela[54][3] = {
      {"-", "-", "-"},
      {"#beb4ff30", "#343652ff", "#c2c4e0ff"},
      {"#beb4ff14", "#1b1c2cff", "#f4f5ffff"},
      {"#beb4ff21", "#26283eff", "#dcdef4ff"},
      {"#beb4ff13", "#161725ff", "#f4f5ffff"},
      {"#c4c0e8eb", "#a0a2baff", "#ffffffff"},
      {"#beb4ff00", "#beb4ff00", "#a8aac6ff"},
      {"#beb4ff50", "#3e405cff", "#b4b6d2ff"},
      {"#beb4ff1e", "#2a2c42ff", "#d7d9efff"},
      {"#a58cffff", "#8b8da6ff", "#676982ff"},
      {"#3f306eff", "#1e1f33ff", "#d9d8eaff"},
      {"#362655ff", "#32283bff", "#eae0f3ff"},
      {"#2d2a5fff", "#2a2c44ff", "#d4d6eeff"},
      {"#a58cffff", "#a58cffff", "#7e65d8ff"},
      {"#ffffffff", "#ffffffff", "#0d0d0dff"},
      {"#4973ffff", "#4973ffff", "#4973ffff"},
      {"#785cffff", "#785cffff", "#785cffff"},
      {"#3c3a70ff", "#3a3c5aff", "#b7b9d7ff"},
      {"#2d2a5fff", "#2a2c44ff", "#d4d6eeff"},
      {"#9e7affff", "#7c5cffff", "#7c5cffff"},
      {"#8c69ff3e", "#242042ff", "#dcd8faff"},
      {"#5c5e7cff", "#5c5e78ff", "#9496b0ff"},
      {"#111032ff", "#100e1dff", "#eeecfbff"},
      {"#1c1442ff", "#131123ff", "#eeecfbff"},
      {"#3a2d66ff", "#23243aff", "#e2e3f9ff"},
      {"#363472ff", "#34365aff", "#b8badeff"},
      {"#1d1b44ff", "#1b1c2cff", "#f4f5ffff"},
      {"#8c69ff78", "#4b36b8ff", "#ddd4ffff"},
      {"#8c69ff3e", "#2d2a5aff", "#bdbaeaff"},
      {"#6a5cc0ff", "#34365aff", "#b8badeff"},
      {"#ffffffff", "#ffffffff", "#0d0d0dff"},
      {"#b4b7ccff", "#b4b7ccff", "#404358ff"},
      {"#beb4ff36", "#2c2e48ff", "#cfd1ebff"},
      {"#beb4ff18", "#1a1b2cff", "#f3f4ffff"},
      {"-", "-", "-"},
      {"#ff6b81af", "#ff6b81ff", "#ff6b81ff"},
      {"#ff466832", "#401828ff", "#ffdcecff"},
      {"#beb4ff13", "#1e203aff", "#e2e4feff"},
      {"#292659ff", "#26283eff", "#dcdef4ff"},
      {"#2f2c63ff", "#2c2e48ff", "#cfd1ebff"},
      {"#8c69ff3e", "#23243aff", "#e2e3f9ff"},
      {"#5cc98aff", "#5cc98aff", "#52bf80ff"},
      {"#beb4ff3e", "#343652ff", "#c2c4e0ff"},
      {"#beb4ff18", "#1e1f30ff", "#eeefffff"},
      {"#3c3b77ff", "#3a3c62ff", "#aeb0d6ff"},
      {"#4b4b7eff", "#4a4c72ff", "#9a9cc2ff"},
      {"#beb4ff00", "#1f2034ff", "#eaebffff"},
      {"-", "-", "-"},
      {"#a58cffff", "#a58cffff", "#7e65d8ff"},
      {"#2d2a5fff", "#2a2c44ff", "#d4d6eeff"},
      {"#8b8da6ff", "#8b8da6ff", "#676982ff"},
      {"#ececf4ff", "#ececf4ff", "#181820ff"},
      {"#beb4ff36", "#343652ff", "#c2c4e0ff"},
      {"#beb4ff18", "#1e1f30ff", "#eeefffff"},
  };
  for (uint8_t tema = 0; tema < 3; ++tema) {
    const auto cores = graficos::cores_aparencia(tema);
    // The failure message counts from 1 while the array counts from 0, so "cor_1" is row 0 of the
    // table.
    for (size_t i = 0; i < 54; ++i)
      EXPECT_EQ(texto(cores[i]), tabela[i][tema]) << "cor_" << i + 1 << " tema " << int(tema);
  }
}

TEST(PaletaGrafico, TresTemas) {
  // Same layout as above, entry by theme, but without alpha. A missing row here would be read as
  // black, 0x000000.
  const uint32_t tabela[13][3] = {
      {0x1e1b42, 0x131421, 0xf1f2ff}, {0x342e62, 0x222438, 0xe4e6fa}, {0x2b2c54, 0x262840, 0xdadcf4},
      {0x08071a, 0x0c0d16, 0xeaebf4}, {0x3e386e, 0x2c2d42, 0xd6d7ec}, {0x201d46, 0x151623, 0xf3f4ff},
      {0x544c8e, 0x3e405c, 0xb4b6d2}, {0xebecf8, 0xebecf8, 0x151622}, {0x8c8ea8, 0x8c8ea8, 0x646680},
      {0x161338, 0x131421, 0xf1f2ff}, {0xf0f0fa, 0xf0f0fa, 0x12121c}, {0x4f5180, 0x4e5276, 0x969abe},
      {0x605884, 0x605884, 0x9088b4},
  };
  for (uint8_t tema = 0; tema < 3; ++tema) {
    const graficos::PaletaGrafico p = graficos::paleta_grafico(tema);
    // The two flags aren't opposites: theme 1 must have both of them false.
    EXPECT_EQ(p.tema_padrao, tema == 0);
    EXPECT_EQ(p.tema_claro, tema == 2);
    for (size_t i = 0; i < 13; ++i)
      EXPECT_EQ(p.cores[i], rgb(tabela[i][tema])) << "entrada " << i << " tema " << int(tema);
  }
}

}  // namespace
