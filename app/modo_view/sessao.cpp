/*
 * Opens, drives and ends a View session. abrir builds the window, creates the shared state around
 * it, connects the window's callbacks to that state and, once the window is shown, starts the
 * frame timer. Each timeout runs one frame step, whose result is the delay before the next, so the
 * loop lasts as long as the timer is re-armed. The callbacks and timers hold weak handles, and the
 * state must not be borrowed when a callback wants to change it.
 */
#include "app/modo_view/sessao.h"

#include <cstdlib>

#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/modo_view/documentos.h"
#include "nucleo/modo_view/entrada.h"

namespace app::modo_view {

namespace mv = ::modo_view;

namespace {

constexpr int primeiro_quadro_ms = 1;
constexpr int primeiro_clique_ms = 1000;
constexpr int intervalo_cliques_ms = 250;

// The frame closure: a weak handle on the timer (a timer that is gone means
// the session ended) and the shared state.
void laco_quadros(const std::weak_ptr<QTimer>& fraco, const std::shared_ptr<mv::CelulaModoView>& estado) {
  // The lock also keeps the timer alive through the step, since it is re-armed afterwards.
  auto temporizador = fraco.lock();
  if (!temporizador) return;
  const uint32_t atraso = mv::passo_quadro(*estado);
  agendar_quadro(temporizador, estado, atraso);
}

}  // namespace

void agendar_quadro(const std::shared_ptr<QTimer>& temporizador, const std::shared_ptr<mv::CelulaModoView>& estado,
                    uint32_t atraso_ms) {
  // The mark on the timer lets the handler be connected once only; otherwise each re-arming would
  // add another and one timeout would run several frames.
  if (!temporizador->property("ligado").toBool()) {
    temporizador->setProperty("ligado", true);
    // The timer's own connection stores this closure, so a strong handle here would keep the timer
    // alive forever.
    std::weak_ptr<QTimer> fraco = temporizador;
    std::weak_ptr<mv::CelulaModoView> estado_fraco = estado;
    QObject::connect(temporizador.get(), &QTimer::timeout, temporizador.get(), [fraco, estado_fraco] {
      if (auto e = estado_fraco.lock()) laco_quadros(fraco, e);
    });
  }
  // The cap comes before the conversion to int, where a very large delay would turn negative.
  // Starting a running timer replaces its pending timeout.
  temporizador->start(static_cast<int>(std::min<uint32_t>(atraso_ms, 1u << 30)));
}

std::optional<SessaoModoView> abrir(std::shared_ptr<mv::CelulaControlador> controlador, mv::ChamadasView chamadas,
                                    const OpcoesAbertura& opcoes) {
  if (!opcoes.motor || !controlador) return std::nullopt;
  plataforma::Sistema sistema;
  {
    // The block ends the borrow, so the controller is free again before the window and the state
    // are built.
    auto c = controlador->emprestar();
    sistema = controlador::sistema(*c);
  }
  auto criada = JanelaModoViewQt::criar(*opcoes.motor);
  if (!criada) return std::nullopt;
  auto janela = *criada;

  mv::AberturaView a;
  a.janela = janela;
  a.controlador = controlador;
  a.sistema = sistema;
  a.chamadas = std::move(chamadas);
  a.documentos = opcoes.documentos ? *opcoes.documentos : mv::documentos_em_arquivos(sistema);
  // The window stores callbacks that lead to it and to the state; strong handles there could form
  // a cycle that never frees.
  std::weak_ptr<JanelaModoViewQt> janela_fraca = janela;
  a.servicos.area_de_trabalho = [janela_fraca] {
    auto j = janela_fraca.lock();
    return j ? j->area_de_trabalho() : mv::Retangulo{};
  };
  a.servicos.arrastar_janela = [janela_fraca](int codigo) {
    if (auto j = janela_fraca.lock()) j->arrastar(codigo);
  };
  a.servicos.buscar_posicao = opcoes.buscar_posicao;
  a.escala_dpi = janela->escala_tela();
  a.ganchos = mv::ler_ganchos(*sistema.ambiente, *sistema.arquivos);
  // Copied now because a is moved into the state just below.
  const auto cliques = a.ganchos.cliques;
  const double s = a.escala_dpi;
  auto estado = mv::criar_estado(std::move(a));
  {
    auto e = estado->emprestar_mut();
    // _Exit ends the process at once, without static destructors or exit handlers.
    e->sair = [](int codigo) { std::_Exit(codigo); };
  }

  // Window callbacks; each skips while the state is borrowed.
  std::weak_ptr<mv::CelulaModoView> fraco = estado;
  janela->ponte().ao_ponteiro = [fraco](int codigo, float x, float y) {
    if (auto e = fraco.lock()) mv::evento_ponteiro(*e, codigo, x, y);
  };
  janela->ponte().ao_fechar_painel = [fraco] {
    auto e = fraco.lock();
    if (!e || e->emprestada()) return;
    mv::fechar_painel(*e->emprestar_mut());
  };
  janela->ponte().ao_arrastar_borda = [janela_fraca](int codigo) {
    if (auto j = janela_fraca.lock()) j->arrastar(codigo);
  };
  janela->ponte().ao_fechar_janela = [fraco] {
    auto e = fraco.lock();
    if (!e || e->emprestada()) return;
    // The callback is copied out and the borrow ends with this statement, so closing can use the
    // state or drop the session.
    std::function<void()> fechar = e->emprestar()->chamadas.fechar;
    if (fechar) fechar();
  };

  const auto lugar = mv::colocacao_inicial(janela->area_de_trabalho(), s);
  // On failure the running flag has not been set yet, and the local handles release the window.
  if (!janela->mostrar(lugar.largura, lugar.altura, lugar.x, lugar.y)) return std::nullopt;
  mv::definir_view_rodando(true);

  SessaoModoView sessao{estado, janela, std::make_shared<QTimer>(), {}};
  sessao.temporizador->setSingleShot(true);
  sessao.temporizador->setTimerType(Qt::PreciseTimer);  // stands for the 1 ms system timer resolution
  for (size_t k = 0; k < cliques.size(); ++k) {
    auto t = std::make_unique<QTimer>();
    t->setSingleShot(true);
    const auto [x, y] = cliques[k];
    QObject::connect(t.get(), &QTimer::timeout, t.get(), [janela_fraca, x = x, y = y] {
      if (auto j = janela_fraca.lock()) j->clicar(x, y);
    });
    // The clicks come at 1000, 1250, 1500 ms and so on; the cap on k keeps the product within an
    // int.
    t->start(primeiro_clique_ms + intervalo_cliques_ms * static_cast<int>(std::min<size_t>(k, 1u << 20)));
    sessao.cliques.push_back(std::move(t));
  }
  agendar_quadro(sessao.temporizador, estado, primeiro_quadro_ms);
  return sessao;
}

// Frames and pending clicks stop before the window is hidden, and the handles are released last.
// An emptied session may be passed again.
void encerrar_sessao(std::optional<SessaoModoView>& sessao) {
  if (!sessao) return;
  sessao->temporizador->stop();
  sessao->cliques.clear();
  sessao->janela->esconder();
  mv::definir_view_rodando(false);
  sessao.reset();
}

void recarregar_config(SessaoModoView& sessao) {
  // A notice that comes while the state is borrowed is dropped, since a second borrow would
  // conflict with the first.
  if (sessao.estado->emprestada()) return;
  mv::recarregar_config(*sessao.estado->emprestar_mut());
}

}  // namespace app::modo_view
