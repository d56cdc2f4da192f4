#pragma once
// The UI timers and shared actions that start-up hands to the window's
// callbacks and to the main tick: the microphone poll, the desktop widget's
// feeder and restart, the View mode's opener, and the command word. The
// widget host is reached through callables, so the tests can stand in for
// it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/main/passo.h"
#include "app/main/timer_ui.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/mensagens.h"

namespace app::main {

// The 700 ms microphone poll's memory: the last pair read.
struct LeituraMicrofone {
  uint32_t nivel = 0;
  uint8_t mudo = 2;  // 0 not muted, 1 muted, 2 not available
};
// Keeps the new pair; true when it counts as a change: exactly one of the
// two states is 2, or neither is and the level or the state differs.
bool microfone_mudou(LeituraMicrofone& ultima, uint32_t nivel, uint8_t mudo);

struct ContextoMicrofone {
  std::shared_ptr<EstadoApp> estado;
  std::function<bool()> janela_mostrada;
  std::function<int()> pagina;
  std::function<void()> atualizar;  // the main tick
  LeituraMicrofone ultima;
};
// Only on the Início and Microfone pages of a shown window.
void ler_microfone(ContextoMicrofone& ctx);

// The widget host's entry points.
struct EntradasHost {
  // One host step: 0 nothing, 1 the widget changed settings, 2 it asked for its settings page.
  std::function<int(controlador::Controlador&)> passo_host;
  // Applies widget.json: starts or stops the widget process, its hot key.
  std::function<void(controlador::Controlador&)> aplicar_config;
  std::function<uint32_t()> intervalo_ms;  // the send interval the widget asked for
  std::function<bool()> ativo;             // a widget process runs or is starting
};

class AlimentadorWidget {
 public:
  AlimentadorWidget(EntradasHost ganchos, std::shared_ptr<EstadoApp> estado, janela::Raiz* raiz, TimerUi& timer,
                    std::function<void()> rodar_passo_agora);
  // The feeder timer's body.
  void enviar();
  // main::reiniciar_widget.
  void reiniciar();
  int intervalo_atual() const { return intervalo_; }

 private:
  EntradasHost g_;
  std::shared_ptr<EstadoApp> estado_;
  janela::Raiz* raiz_;
  TimerUi& timer_;
  std::function<void()> rodar_agora_;
  int intervalo_ = 33;
};

// What the View mode calls back from inside its own handlers.
struct ChamadasModoView {
  std::function<void(const std::string&)> enviar_comando;
  std::function<void()> alternar_widget, apos_ajuste, fechar;
};
// Opens the View-mode window; dropping the instance closes it.
using AbrirModoView = std::function<std::shared_ptr<void>(std::shared_ptr<EstadoApp>, const ChamadasModoView&)>;

struct ContextoModoView {
  controlador::Notificador notificador;
  std::shared_ptr<EstadoApp> estado;
  std::shared_ptr<vinculo::CelulaTela> tela;
  std::function<void()> reiniciar_widget;
  std::function<void()> rodar_passo_agora;
  // Queues a job for after the current event (a zero-delay single shot).
  std::function<void(std::function<void()>)> adiar;
  std::function<void()> aparar_memoria;
  AbrirModoView abrir;
  std::shared_ptr<std::shared_ptr<void>> instancia = std::make_shared<std::shared_ptr<void>>();  // the holder
};
// main::abrir_modo_view: opens the View mode, or closes it when open.
void abrir_modo_view(ContextoModoView& ctx);

// What the taskbar buttons show: a media session and whether it plays, and
// the default microphone's mute state.
EstadoBarra ler_estado_barra(const controlador::Controlador& c);

// Sends a command word to the controller as a taskbar-button press.
void enviar_texto_canal(const controlador::Notificador& n, const std::string& texto);

}  // namespace app::main
