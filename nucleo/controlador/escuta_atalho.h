#pragma once
// One global hot-key listener: a thread that registers its combination for
// itself, reports whether that worked, and turns every press into an event
// on the controller's channel until it is told to quit.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "nucleo/controlador/mensagens.h"
#include "nucleo/json/escrita.h"
#include "nucleo/macros/execucao.h"
#include "nucleo/plataforma/atalhos.h"
#include "nucleo/plataforma/sistema.h"

namespace controlador {

class EscutaAtalho {
 public:
  enum class Estado { nenhum, registrado, nao_registrado };

  EscutaAtalho() = default;
  EscutaAtalho(EscutaAtalho&& o) noexcept;
  EscutaAtalho& operator=(EscutaAtalho&& o) noexcept;
  // Dropping or replacing a listener stops it.
  ~EscutaAtalho() { parar(); }

  // Starts the thread and waits for its report. Not registered (and already
  // stopped) when the combination is taken or the thread cannot start.
  static EscutaAtalho iniciar(const plataforma::Sistema& sistema, Notificador notificador, uint32_t mods, uint32_t vk,
                              EventoControlador evento);

  // Posts the quit message to the thread (when it reported its id) and
  // waits for it; failures are ignored. A listener without a thread is left
  // alone.
  void parar();

  Estado estado() const { return estado_; }
  uint32_t id_thread() const { return id_thread_; }

 private:
  std::shared_ptr<plataforma::Atalhos> servico_;
  std::thread thread_;
  uint32_t id_thread_ = 0;
  Estado estado_ = Estado::nenhum;
};

// The widget process's hot key as it asked for it.
struct AtalhoWidgetPedido {
  bool ligado = false;
  uint32_t mods = 0;
  uint32_t tecla = 0;
};

// Macros and the global hot keys: the macros of macros.json, the macro
// runner, the keys a macro holds down, and the listeners of the macros', the
// main window's and the widget's hot keys.
struct MacrosAtalhos {
  json::Valor macros = json::Valor::array();  // the objects of macros.json
  macros::EstadoMacro estado_macro;
  std::set<uint32_t> teclas_presas;                    // virtual keys held down by macros
  std::map<std::string, EscutaAtalho> atalhos_macros;  // by macro id
  EscutaAtalho atalho_principal, atalho_widget;
  AtalhoWidgetPedido atalho_widget_pedido;
  bool capturando_atalho = false;
};

}  // namespace controlador
