/*
 * Carries out window operations by forwarding most of them to the main window object and using the
 * QQuickWindow beneath it for the rest. Positions and the work area are converted between Qt's
 * logical units and physical pixels with the window's device pixel ratio. Minimising and the
 * pointer exit that follows a system move or resize are queued on the event loop instead of run in
 * place.
 */
#include "app/main/operacoes_qt.h"

#include <QScreen>
#include <QTimer>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace app::main {

namespace {

// Falls back to 1 so that a division by it cannot meet zero.
double razao(const QWindow& w) { return w.devicePixelRatio() > 0 ? w.devicePixelRatio() : 1.0; }

}  // namespace

bool OperacoesQt::mostrada() { return janela_.mostrada(); }
bool OperacoesQt::minimizada() { return janela_.minimizada(); }
bool OperacoesQt::maximizada() { return janela_.maximizada(); }

void OperacoesQt::alternar_maximizar() {
  QQuickWindow& w = janela_.janela();
  if (w.visibility() == QWindow::Maximized)
    w.showNormal();
  else
    w.showMaximized();
}

void OperacoesQt::minimizar() {
  // The window is the timer's context object, so the call is dropped if the window is destroyed
  // first.
  QTimer::singleShot(0, &janela_.janela(), [ref = janela_.referencia_fraca()] {
    if (auto* j = ref.obter()) j->janela().showMinimized();
  });
}

void OperacoesQt::saida_apos_laco() {
  QTimer::singleShot(0, &janela_.janela(), [ref = janela_.referencia_fraca()] {
    if (auto* j = ref.obter()) j->ponteiro_saiu();
  });
}

bool OperacoesQt::iniciar_movimento() {
  const bool ok = janela_.iniciar_movimento();
  saida_apos_laco();
  return ok;
}

bool OperacoesQt::iniciar_redimensionamento(int codigo) {
  const bool ok = janela_.iniciar_redimensionamento(codigo);
  if (ok) saida_apos_laco();
  return ok;
}

void OperacoesQt::ponteiro_saiu() { janela_.ponteiro_saiu(); }

std::pair<uint32_t, uint32_t> OperacoesQt::tamanho() { return janela_.tamanho(); }

void OperacoesQt::definir_tamanho(uint32_t largura, uint32_t altura) { janela_.definir_tamanho(largura, altura); }

void OperacoesQt::definir_posicao(int32_t x, int32_t y) {
  QQuickWindow& w = janela_.janela();
  const double r = razao(w);
  // At a ratio of 1.5, a physical x of 300 becomes a logical 200.
  w.setPosition(numeros::arredondar_para<int>(x / r), numeros::arredondar_para<int>(y / r));
}

float OperacoesQt::fator_escala() { return static_cast<float>(janela_.fator_escala()); }

void OperacoesQt::definir_zoom(double zoom) { janela_.definir_zoom(zoom); }

vinculo::AreaTrabalho OperacoesQt::area_de_trabalho() {
  QQuickWindow& w = janela_.janela();
  QScreen* tela = w.screen();
  if (!tela) return {};
  QRect a = tela->availableGeometry();
  // When the screen reports no available area, its full geometry stands in.
  if (a.isEmpty()) a = tela->geometry();
  const double r = razao(w);
  // At a ratio of 1.5, a logical width of 1920 becomes 2880.
  const auto f = [r](int v) { return numeros::arredondar_para<int32_t>(v * r); };
  return {f(a.x()), f(a.y()), f(a.width()), f(a.height())};
}

}  // namespace app::main
