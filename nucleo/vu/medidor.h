#pragma once
// The main window's bar meters: vertical bars with rounded tops that rise
// quickly, fall slowly, carry peak markers that hang for a moment and show a
// reflection below a baseline. Fed with spectrum bars, or animated from one
// level when there are none. Rasterised into an 8-bit mask and tinted with a
// violet-blue gradient; a meter that stays quiet is not drawn again, and a
// drawing touches only the bars whose shape changed.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/plataforma/relogio.h"

namespace vu {

// What one bar was drawn from, in whole pixels: equal shapes, equal pixels.
struct FormaBarra {
  int32_t altura = 0;  // rows above the baseline; 0 is the dim stub of a silent bar
  double brilho = 0;   // the bar's opacity before its corners' coverage (whole)
  int32_t pico = -1;   // the peak marker's top row, -1 without one
  friend bool operator==(const FormaBarra&, const FormaBarra&) = default;
};

struct MedidorVu {
  std::vector<double> nivel;    // per bar, 0..1
  std::vector<double> pico;     // peak marker per bar, 0..1
  std::vector<double> espera;   // seconds the peak marker still hangs
  plataforma::Instante ultimo;  // last update
  plataforma::Instante inicio;  // clock of the idle animation
  ImagemRgba imagem;            // the last rendering
  uint32_t largura_barra = 10;
  uint32_t passo = 14;
  uint32_t barras = 8;
  uint32_t largura = 0;
  uint32_t altura = 16;
  uint32_t deslocamento = 0;  // x that centres the picture in the requested width
  uint32_t base = 0;          // baseline row; bars grow upwards from it
  uint32_t espaco_reflexo = 1;
  uint32_t folga_reflexo = 2;
  uint32_t raio = 4;
  double escala = 1.0;
  bool compacto = false;
  bool quieto = false;
  // Names the content of `imagem`, anew at each change and unique among all
  // meters (0: never drawn): a reader that kept a copy made at one number
  // has the same pixels while the number stays.
  uint64_t versao = 0;
  // The shapes and the geometry `imagem` holds, so the next drawing redraws
  // only the bars that changed.
  std::vector<FormaBarra> desenho;
  std::array<uint32_t, 9> geometria_desenhada{};
  std::vector<double> cantos;  // the rounded tops' corner coverage at that geometry
};

MedidorVu novo_medidor(plataforma::Relogio& relogio, double largura, double altura, bool compacto);

// With bars the meter follows them; without, it animates from `amplitude`
// (0..1). True when it was drawn again (a meter that stays quiet is not);
// `versao` tells whether that changed the picture.
bool atualizar_medidor(MedidorVu& m, plataforma::Relogio& relogio, std::optional<std::span<const float>> barras,
                       double amplitude);

// Draws the levels and peaks into `imagem`; true when a pixel changed.
bool desenhar_medidor(MedidorVu& m);

// What the shell feeds its meters with. The Microfone page's meter: 0 when
// muted or at a level of 0.016 or less, else a 36 dB range.
double nivel_medidor_microfone(double nivel, bool mudo);
// The home media card's meter (not compact) for a card of that size:
// (width - 48, clamp(height - 175, 24, 150)).
std::pair<double, double> tamanho_medidor_midia(double largura_cartao, double altura_cartao);

}  // namespace vu
