#pragma once
// Font faces for the software-drawn texts (lyrics, titles, View labels): the
// seven lyric fonts, the fallback fonts for characters a font lacks, and a
// per-thread cache of loaded faces. Faces come from the Windows font folder
// (WINDIR, then "Fonts"), from the variable "Inter" compiled into the
// program, or, where the Windows files are missing, from the machine's
// installed fonts: the family its font matcher picks for a lyric font, and
// for a character no listed font has, an installed face that covers it.
// A cache and its faces belong to one thread.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/plataforma/ambiente.h"
#include "nucleo/plataforma/arquivos.h"
#include "nucleo/plataforma/sistema.h"

namespace letra {

// One row of the lyric font table. An empty file is the embedded "Inter";
// a weight of 0 keeps the file's own weight, any other sets the `wght` axis.
struct LinhaFonte {
  std::string_view familia;
  std::string_view arquivo;
  float peso = 0;
};

// In the order of the font choice in the settings, the widget menu and the
// View panel.
inline constexpr std::array<LinhaFonte, 7> tabela_fontes{{
    {"Inter", "", 700},
    {"Bahnschrift", "bahnschrift.ttf", 700},
    {"Georgia", "georgiaz.ttf", 0},
    {"Candara", "Candaraz.ttf", 0},
    {"Manuscrita", "segoescb.ttf", 0},
    {"Impact", "impact.ttf", 0},
    {"Segoe Black", "seguibl.ttf", 0},
}};

// Tried in this order for a character the chosen font lacks: Korean,
// Japanese, Chinese, symbols, emoji, Latin bold, Thai, South-Asian scripts.
inline constexpr std::array<std::string_view, 8> fontes_reserva{
    "malgunbd.ttf", "YuGothB.ttc",  "msyhbd.ttc",   "seguisym.ttf",
    "seguiemj.ttf", "segoeuib.ttf", "LeelawUI.ttf", "Nirmala.ttc",
};

// The font used when a lyric font cannot be loaded.
inline constexpr std::string_view fonte_ultimo_recurso = "segoeuib.ttf";

// Outline bounding box of a glyph in font units (y grows upwards).
struct CaixaGlifo {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// A parsed face with its weight applied to its variation coordinates.
// Immutable once built; the operations below are all that the measuring and
// drawing code uses of the font reader.
class FonteCarregada {
 public:
  struct Dados;
  explicit FonteCarregada(std::unique_ptr<Dados> d);
  ~FonteCarregada();
  FonteCarregada(const FonteCarregada&) = delete;
  FonteCarregada& operator=(const FonteCarregada&) = delete;

  int unidades_em() const;
  int ascendente() const;   // font units, positive above the baseline
  int descendente() const;  // font units, negative below the baseline
  // At least one variation axis (such a face keeps fractional advances).
  bool variavel() const;
  // Glyph of a character from the character map; 0 when it is missing.
  uint32_t glifo(char32_t c) const;
  // Horizontal advance in font units, variations applied.
  double avanco(uint32_t glifo) const;
  // Pair kerning from the `kern` table in font units; 0 when absent.
  double kerning(uint32_t esquerdo, uint32_t direito) const;
  // None for a glyph without an outline or with an empty box.
  std::optional<CaixaGlifo> caixa(uint32_t glifo) const;
  // Coverage 0..255 of each pixel of a largura x altura grid (rows top
  // down) of the outline scaled by `escala`, its origin at (x, y) of the
  // grid, y measured downwards.
  std::vector<uint8_t> cobertura(uint32_t glifo, double escala, double x, double y, int largura, int altura) const;

 private:
  std::unique_ptr<Dados> d_;
};

using Fonte = std::shared_ptr<const FonteCarregada>;

// Faces by key "file|weight"; a failed load is remembered as an empty entry
// and never retried while the cache lives. Entries are never evicted.
class CacheFontes {
 public:
  CacheFontes(std::shared_ptr<plataforma::Ambiente> ambiente, std::shared_ptr<plataforma::Arquivos> arquivos,
              std::shared_ptr<plataforma::FontesInstaladas> instaladas = nullptr);
  explicit CacheFontes(const plataforma::Sistema& sistema)
      : CacheFontes(sistema.ambiente, sistema.arquivos, sistema.fontes) {}
  ~CacheFontes();
  CacheFontes(const CacheFontes&) = delete;
  CacheFontes& operator=(const CacheFontes&) = delete;

  struct Biblioteca;

 private:
  friend Fonte carregar_fonte(CacheFontes& cache, std::string_view arquivo, float peso);
  friend Fonte carregar_instalada(CacheFontes& cache, const plataforma::FaceInstalada& face, float peso);
  friend Fonte reserva_instalada(CacheFontes& cache, char32_t c);
  std::shared_ptr<plataforma::Ambiente> ambiente_;
  std::shared_ptr<plataforma::Arquivos> arquivos_;
  std::shared_ptr<plataforma::FontesInstaladas> instaladas_;
  std::shared_ptr<Biblioteca> biblioteca_;
  std::map<std::string, Fonte, std::less<>> faces_;
  // Installed faces found for characters, tried before asking again, and
  // the characters no installed face has.
  std::vector<Fonte> reservas_instaladas_;
  std::set<char32_t> sem_face_;
};

// "segoeuib.ttf|0", "|700": the weight in the shortest form of the 32-bit real.
std::string chave_fonte(std::string_view arquivo, float peso);

// The face of a file in the Windows font folder (empty name: the embedded
// "Inter") at a weight; none when the file cannot be read or parsed.
Fonte carregar_fonte(CacheFontes& cache, std::string_view arquivo, float peso);

// An installed face covering a character that no listed fallback has:
// one found before, else the one the machine's font matcher gives; none when
// the machine has none (or no matcher).
Fonte reserva_instalada(CacheFontes& cache, char32_t c);
// An installed face at a weight (set on a variable face); loaded once.
Fonte carregar_instalada(CacheFontes& cache, const plataforma::FaceInstalada& face, float peso);

// The face of a family of the table ("Inter" at 700 for any other name),
// falling back to "segoeuib.ttf"; none only when that is missing too.
Fonte fonte_por_nome(CacheFontes& cache, std::string_view familia);

// A maximal stretch of a text drawn by one face.
struct TrechoFonte {
  std::string texto;
  Fonte fonte;
};

// The text split into runs: each character in the chosen face, or, when it is
// not ASCII and the chosen face lacks it, in the first fallback face that has
// it (the chosen face's missing glyph when none has).
std::vector<TrechoFonte> fontes_por_caractere(CacheFontes& cache, std::string_view texto, const Fonte& escolhida);

}  // namespace letra
