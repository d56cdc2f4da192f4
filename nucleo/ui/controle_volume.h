#pragma once
// Where the volume control reads its gestures. The control only reports
// offsets and fractions; turning them into a volume is the receiver's.
#include <optional>

namespace ui::controle_volume {

struct Deslocamento {
  double dx = 0, dy = 0;
  friend bool operator==(const Deslocamento&, const Deslocamento&) = default;
};

// Knob: pointer (mx, my) inside a w x h box. A press counts anywhere within
// 1.25 r of the centre (r = min(w, h) / 2); a drag also ignores the dead
// centre (under 0.15 r) and the quarter below it.
std::optional<Deslocamento> girar_ao_pressionar(double mx, double my, double w, double h);
std::optional<Deslocamento> girar_ao_mover(double mx, double my, double w, double h);

// Slider: pointer y over a picture of natural height altura_imagem; 1 at the
// top of the track, 0 at its bottom, with a margin of 0.065 H + 1 at each end.
double fracao_deslizante(double my, double altura_imagem);

// Size of the value text and where its centre sits.
double tamanho_texto(bool deslizante, double tamanho_botao, double tamanho_deslizante);
double centro_texto(bool deslizante, double altura, double deslocamento);
// Size of "MUDO": 0.33 S, at least 11.
double tamanho_mudo(double tamanho_texto);

}  // namespace ui::controle_volume
