/*
 * Lays out a horizontal strip of cards, scrolls it and works out where a dragged card would land.
 * The scroll offset is zero or negative, from the limit up to 0, and is passed in and returned,
 * not stored here.
 */
#include "nucleo/ui/faixa_canais.h"

#include <algorithm>
#include <cmath>

namespace ui::faixa_canais {

namespace {
constexpr double fora_de_vista = -4000;
constexpr double margem_borda = 48;
constexpr double passo_borda = 16;
constexpr double limiar_arrasto = 10;
// The strip area is the content column plus 50 (14 to the left, 36 right).
constexpr double folga_area = 50;
}  // namespace

double largura_faixa(int linhas, bool pode_adicionar) {
  return (std::max(linhas, 0) + (pode_adicionar ? 1 : 0)) * passo_slot + 36;
}

double x_cartao(int i, bool arrastando, int arrastado, int destino) {
  if (arrastando && i == arrastado) return fora_de_vista;
  // Previews a swap: dragging card 1 over card 3 draws card 3 in slot 1.
  if (arrastando && i == destino) return arrastado * passo_slot + inicio_slot;
  return i * passo_slot + inicio_slot;
}

double limite_rolagem(double largura_faixa, double largura_conteudo) {
  // A strip of 1000 over content of 700 gives -(1000 - 750) = -250; one that fits gives zero.
  return -std::max(largura_faixa - (largura_conteudo + folga_area), 0.0);
}

double rolar(double deslocamento, double delta, double limite) {
  return std::max(limite, std::min(deslocamento + delta, 0.0));
}

double rolar_nas_bordas(double deslocamento, double x, double largura_menu, double largura_janela, double limite) {
  // Each call moves one step of 16, so continued scrolling needs repeated calls.
  if (x - largura_menu < margem_borda) deslocamento = rolar(deslocamento, passo_borda, limite);
  if (x > largura_janela - margem_borda) deslocamento = rolar(deslocamento, -passo_borda, limite);
  return deslocamento;
}

int destino(double x, double origem_x, double deslocamento, int linhas) {
  const double u = x - origem_x - deslocamento - inicio_slot;
  // The negated test rejects NaN as well as points left of the first slot.
  if (!(u >= 0)) return -1;
  const double s = std::floor(u / passo_slot);
  if (s >= linhas) return -1;
  // The gap between two cards is not a target.
  if (u - passo_slot * s > largura_cartao) return -1;
  return static_cast<int>(s);
}

bool comecou_arrasto(double dx, double dy) { return std::abs(dx) + std::abs(dy) >= limiar_arrasto; }

// A drop on the card's own slot returns that slot, not -1.
int destino_ao_soltar(int de, int destino, int linhas) {
  if (de < 0 || de >= linhas || destino < 0 || destino >= linhas) return -1;
  return destino;
}

double largura_polegar(double A, double C) { return std::max(22.0, A * (A + 64) / (C + 14)); }

double x_polegar(double A, double C, double deslocamento) {
  // The offset is negated because it runs below zero; the floor of 1 guards the division when
  // nothing scrolls.
  return (A - largura_polegar(A, C)) * -deslocamento / std::max(C - (A + folga_area), 1.0);
}

double deslocamento_da_barra(double m, double A, double C) {
  // The fraction is taken over the full width A, not the thumb's travel: m = 350 with A = 700 and
  // C = 1000 gives -0.5 * 250 = -125.
  const double f = A > 0 ? std::clamp(m / A, 0.0, 1.0) : 0.0;
  return -f * std::max(C - (A + folga_area), 0.0);
}

}  // namespace ui::faixa_canais
