/*
 * Runs the widget on two threads: a detached reader puts frames from standard input on a queue,
 * and the window's thread drains it and draws. After each item the reader posts a wake-up through
 * alvo_leitor, which is set before the reader starts and cleared once the event loop ends. Drawing
 * is paced apart from that, by a timer that is armed again after each frame.
 */
#include "app/widget/processo_widget.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/widget/entrada_saida.h"
#include "app/widget/janela_qt.h"
#include "plataforma/linux/nativo.h"

namespace app::widget {

// The Qt window implements the widget process's own platform interface.
using namespace ::widget::janela;

namespace {

std::mutex trava_entrada;

// What the reader wakes; cleared under the lock before the window goes away.
std::mutex trava_alvo;
// Guarded by trava_alvo, like drenar_alvo. Null means there is no window to wake, and the wake-up
// is dropped.
QObject* alvo_leitor = nullptr;
std::function<void()> drenar_alvo;

void acordar_janela() {
  std::lock_guard l(trava_alvo);
  // Queued, so the drain runs on the window's thread and not on the reader's. The lock is held
  // across the test and the post, so the target cannot be cleared between them.
  if (alvo_leitor) QMetaObject::invokeMethod(alvo_leitor, drenar_alvo, Qt::QueuedConnection);
}

constexpr int atraso_sem_config_ms = 30;

void escrever_erro(std::string_view texto) {
  std::fwrite(texto.data(), 1, texto.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ler_stdin(const comum::Emissor<ItemFila>& fila, const std::function<void()>& acordar,
               const ::widget::LerBytes& ler) {
  std::lock_guard l(trava_entrada);
  while (auto m = ::widget::ler_quadro(ler)) {
    // Queued before the wake-up; the other way round, a drain could find nothing and leave the
    // frame waiting for the next one.
    fila.enviar(std::move(*m));
    acordar();
  }
  fila.enviar(FimEntrada{});
  acordar();
}

int executar_processo(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  aplicacao.setQuitOnLastWindowClosed(false);
  auto relogio = std::make_shared<plataforma::nativo::RelogioNativo>();
  auto [emissor, receptor] = comum::canal<ItemFila>();

  JanelaQt janela_qt;
  auto estado = nova_janela(relogio, std::move(receptor));
  estado.plataforma = &janela_qt;
  estado.enviar = &enviar_ao_app;
  estado.escrever_erro = &escrever_erro;
  estado.modo_teste = [] { return std::getenv("PX_TESTE") != nullptr; };
  estado.perf_ligado = std::getenv("PX_PERF") != nullptr;
  janela_qt.estado = &estado;

  {
    std::lock_guard l(trava_alvo);
    alvo_leitor = &janela_qt;
    drenar_alvo = [&janela_qt] {
      if (janela_qt.estado && drenar_fila(*janela_qt.estado)) QCoreApplication::exit(0);
    };
  }
  // The reader is never joined: it may sit in a read when the process ends.
  std::thread([emissor = std::move(emissor), relogio] {
    try {
      ler_stdin(emissor, &acordar_janela, &ler_entrada);
    } catch (...) {
      // Ends the process as the end of its input does, with one line saying why.
      escrever_erro(linha_registro(relogio->ticks_desde_1601(), "falha: leitura da entrada do widget"));
      emissor.enviar(FimEntrada{});
      acordar_janela();
    }
  }).detach();

  janela_qt.mostrar();
  QTimer quadros;
  quadros.setSingleShot(true);
  QObject::connect(&quadros, &QTimer::timeout, &janela_qt, [&] {
    int atraso = atraso_sem_config_ms;
    // The frame step returns the wait before the next one in milliseconds: 0 becomes 1 and
    // anything over a minute becomes 60000.
    if (janela_qt.estado && janela_qt.estado->configurado)
      atraso = static_cast<int>(std::clamp<uint32_t>(quadro(*janela_qt.estado), 1, 60'000));
    quadros.start(atraso);
  });
  quadros.setTimerType(Qt::PreciseTimer);
  quadros.start(atraso_sem_config_ms);
  enviar_ao_app(json::Valor{{"t", "pronto"}});
  aplicacao.exec();
  {
    std::lock_guard l(trava_alvo);
    alvo_leitor = nullptr;
  }
  // estado is declared after janela_qt and so destroyed before it; the window must not keep the
  // pointer.
  janela_qt.estado = nullptr;
  return 0;
}

}  // namespace app::widget
