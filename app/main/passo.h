#pragma once
// The main tick: named events, the controller's tick, listening to the
// microphone only on the Microfone page, overlay requests, the refresh, the
// UI events, and the re-arm of its own timer for the earliest task.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/comum/celula.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/plataforma/objetos.h"

namespace app::main {

using EstadoApp = comum::Celula<controlador::Controlador>;

// What the tick does to the window, the tray and the process; the Qt shell
// implements it, tests record it.
class InterfacePasso {
 public:
  virtual ~InterfacePasso() = default;
  virtual bool janela_visivel() = 0;
  virtual int pagina() = 0;
  virtual void definir_pagina(int pagina) = 0;
  // The foreground window belongs to this process.
  virtual bool frente_eh_nossa() = 0;
  virtual void mostrar_janela() = 0;
  virtual void esconder_janela() = 0;
  virtual double fator_escala() = 0;
  virtual void atualizar_tela(controlador::Controlador& c) = 0;
  virtual void disparar_mostrador(controlador::Controlador& c, const std::string& alvo, std::optional<int32_t> valor,
                                  bool mudo, double escala) = 0;
  // False when there is no tray: the balloon is dropped.
  virtual bool balao(const std::string& titulo, const std::string& texto) = 0;
  // Kind 2 information, 3 error (no answer).
  virtual void caixa(int tipo, const std::string& texto) = 0;
  virtual void caixa_ouvir_microfone() = 0;
  virtual void reiniciar_widget() = 0;
  virtual void armar_timer(std::chrono::nanoseconds atraso) = 0;
  // Stops the tray and ends the process; does not return in the program.
  virtual void encerrar_processo(int codigo) = 0;
};

// What the taskbar buttons show: a media session, playing, the microphone
// (0 not muted, 1 muted, 2 unknown).
struct EstadoBarra {
  bool tem_midia = false, tocando = false;
  uint8_t microfone = 2;
};

// The controller's entry points that the tick calls; tests give stand-ins,
// and an empty one skips its step.
struct EntradasControlador {
  std::function<EstadoBarra(const controlador::Controlador&)> estado_barra;
  std::function<void(controlador::Controlador&)> tique;
  std::function<void(controlador::Controlador&)> encerrar;
  std::function<void(controlador::Controlador&)> desligar_ouvir_microfone;
  std::function<std::string(const controlador::Controlador&, std::size_t)> alvo_canal;
  std::function<bool(const controlador::Controlador&, std::size_t)> canal_mudo;
};

struct ContextoPasso {
  std::shared_ptr<plataforma::EventoNomeado> sair, mostrar;
  std::shared_ptr<EstadoApp> estado;
  InterfacePasso* ui = nullptr;
  EntradasControlador entradas;
  // When the overlay was last asked to show (monotonic). Requests closer
  // than one frame wait in the controller, the newest winning, and are
  // shown by the tick that the frame's end wakes.
  std::optional<plataforma::Instante> ultimo_mostrador;
  // When the window was last refreshed by the tick: a change closer than one
  // frame keeps `alterado` set and is shown when the frame ends.
  std::optional<plataforma::Instante> ultima_tela;
};

void passo_principal(ContextoPasso& ctx);

// The time left until the earliest task (overdue counts as zero; ties go to
// the earlier task); none without tasks.
std::optional<std::chrono::nanoseconds> prazo_mais_cedo(const std::vector<controlador::Tarefa>& tarefas,
                                                        plataforma::Instante agora);
// The tick's timer never fires sooner than 1 ms ahead.
std::chrono::nanoseconds atraso_rearme(std::chrono::nanoseconds restante);

// The 1 s window watch's next run and the tick timer's expiry, in ms from now.
struct Despertares {
  int vigia = 0, passo = 0;
  bool operator==(const Despertares&) const = default;
};
// When the two come due within 5 % of the tick's delay of each other (at most
// 50 ms), one wake-up serves both: the watch runs at its own time, or 1 ms
// after the task is due when that is later (its tick must find the task due),
// and the tick's timer waits 1 ms behind it, in case that tick does not
// re-arm it. The housekeeping, due 2 s after it ran in a watch's tick, thus
// keeps meeting the watch. None: both stay as they are.
std::optional<Despertares> unir_despertares(int vigia_ms, int passo_ms);
// Flips `ligado` in widget.json laid over its defaults (a non-boolean value
// becomes true) and writes the document back compact; a failed write is not
// reported.
void alternar_widget_no_arquivo(const plataforma::Sistema& s);

}  // namespace app::main
