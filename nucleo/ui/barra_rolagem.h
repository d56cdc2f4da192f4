#pragma once
// The settings page's scroll bar: a track of height T beside content that
// scrolls by `faixa` (content height less the visible height). Distances are
// the scrolled amount d = -offset, kept within 0..faixa.

namespace ui::barra_rolagem {

// Thumb height: the visible share of the track, at least 30.
double altura_alca(double trilho, double altura_visivel, double altura_conteudo);
// Thumb top in the track for the scrolled distance d.
double y_alca(double distancia, double faixa, double trilho, double altura_alca);

struct Pressao {
  double ancora;     // pointer offset inside the thumb; -1 off the thumb
  double distancia;  // the distance after the press
};
// A press at track y p: on the thumb it only anchors the drag; elsewhere one
// visible height toward the pointer.
Pressao pressionar(double p, double distancia, double faixa, double trilho, double altura_visivel, double altura_alca);
// A drag to track y p with the anchor of the press (>= 0): the grabbed point
// of the thumb stays under the pointer.
double arrastar(double p, double ancora, double faixa, double trilho, double altura_alca);
// The wheel: turning it up (positive delta) scrolls up by exactly delta.
double rolar(double distancia, double delta, double faixa);

}  // namespace ui::barra_rolagem
