/*
 * Computes panel positions, scroll offsets and thumb geometry from sizes passed in, holding no
 * state between calls. The choice list's offset runs from 0 down to a negative limit, while the
 * notifications list counts upwards from 0, so their wheel steps have opposite signs.
 */
#include "nucleo/ui/paineis.h"

#include <algorithm>

namespace ui::paineis {

namespace {
constexpr double margem_janela = 4;
constexpr double largura_minima_canal = 250;
constexpr double altura_maxima_escolha = 402;
constexpr double vao_ancora = 4;
constexpr double passo_escolha = 28;
constexpr double alca_minima = 30;
constexpr double lista_notificacoes = 560;
constexpr double passo_notificacoes = 30;
bool lista_de_canal(int tipo) { return tipo < primeira_lista; }
}  // namespace

janela::Retangulo colocar_escolha(int tipo, const janela::Retangulo& ancora, double altura_itens, double largura_janela,
                                  double altura_janela) {
  janela::Retangulo r;
  r.largura = lista_de_canal(tipo) ? std::max(ancora.largura, largura_minima_canal) : ancora.largura;
  r.altura = std::min(altura_itens + 10, altura_maxima_escolha);
  // Channels 3, 4 and the extra ones sit at the strip's right: their list
  // grows leftwards from the anchor's right edge.
  const bool esquerda = !lista_de_canal(tipo) || tipo < 2;
  // For kind 2 with an anchor at x 600, 120 wide, the list is 250 wide and starts at 600 + 120 -
  // 250 = 470.
  const double a = esquerda ? ancora.x : ancora.x + ancora.largura - r.largura;
  // The inner max keeps the upper bound at 4 or more even when the panel is wider than the window.
  r.x = std::max(std::min(a, std::max(largura_janela - r.largura - margem_janela, margem_janela)), margem_janela);
  const double abaixo = ancora.y + ancora.altura + vao_ancora;
  r.y = std::min(abaixo, std::max(altura_janela - r.altura - margem_janela, margem_janela));
  return r;
}

double rolar_escolha(double deslocamento, double delta, double visivel, double conteudo) {
  const double passo = delta > 0 ? passo_escolha : -passo_escolha;
  // The limit is 0 when the rows fit. With 392 visible of 500 it is -108, so a step down from -100
  // stops there.
  const double menor = std::min(visivel - conteudo, 0.0);
  return std::max(menor, std::min(deslocamento + passo, 0.0));
}

double arrastar_alca_escolha(double deslocamento, double dy, double visivel, double conteudo) {
  if (!(visivel > 0)) return deslocamento;
  // Thumb travel is scaled by content over visible height, and dragging down makes the offset more
  // negative.
  return std::max(std::min(deslocamento - dy * conteudo / visivel, 0.0), std::min(visivel - conteudo, 0.0));
}

Alca alca_escolha(double deslocamento, double visivel, double conteudo) {
  Alca a;
  a.altura = conteudo > 0 ? std::max(visivel / conteudo * visivel, alca_minima) : alca_minima;
  // With 392 visible of 784 the thumb is 196 high and moves from y 1 to 197; the divisor's floor
  // of 1 covers a list without overflow.
  a.y = 1 + (visivel - a.altura) * -deslocamento / std::max(conteudo - visivel, 1.0);
  return a;
}

double rolar_notificacoes(double rolagem, double delta, double altura_lista) {
  const double passo = delta > 0 ? -passo_notificacoes : passo_notificacoes;
  const double limite = std::max(altura_lista - std::min(altura_lista, lista_notificacoes), 0.0);
  return std::min(std::max(rolagem + passo, 0.0), limite);
}

}  // namespace ui::paineis
