#pragma once
// What the window's callback handlers hold: the controller's cell, the
// window state's cell, the main tick and the shell's services.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/main/passo.h"
#include "app/vinculo/estado_tela.h"
#include "app/vinculo/operacoes_janela.h"
#include "controlador/mensagens.h"
#include "plataforma/sistema.h"

namespace app::main {

struct ContextoUi {
  std::shared_ptr<EstadoApp> estado;
  std::shared_ptr<CelulaTela> tela;
  // Runs the main tick (the handlers call it after releasing both cells).
  std::shared_ptr<const std::function<void()>> atualizar;
  controlador::Notificador notificador;
  plataforma::Sistema sistema;
  OperacoesJanela* janela = nullptr;
  std::function<void()> reiniciar_widget;
  std::function<void()> abrir_modo_view;
  // The UI thread's last operation, which the stall watch logs.
  std::shared_ptr<std::string> ultima_operacao = std::make_shared<std::string>();

  // --- casca ---
  // The wheel over a knob or slider (control -1 the microphone, 0..3 fixed,
  // 4 + i extra channel i; only the delta's sign counts), and the value
  // action the knobs, sliders and the wheel share.
  std::function<void(int32_t indice, float delta)> volume_pela_roda;
  std::function<void(int32_t indice, int64_t valor)> definir_valor_controle;
  // --- end casca ---
};

}  // namespace app::main
