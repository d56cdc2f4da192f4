#pragma once
// What the window's callback handlers hold: the controller's cell, the
// window state's cell, the main tick and the shell's services.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/main/passo.h"
#include "app/vinculo/ajustes_servicos.h"
#include "app/vinculo/estado_tela.h"
#include "app/vinculo/operacoes_janela.h"
#include "nucleo/apps/escolha.h"
#include "nucleo/audio/motor.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/mensagens.h"
#include "nucleo/plataforma/sistema.h"

namespace app::vinculo {

// Fills the choice list with a channel's targets, marking the current one,
// with the targets' icons.
void preencher_lista_canal(EstadoTela& tela, const config::Configuracao& config, const audio::MotorAudio& motor,
                           const apps::ListaAlvos& lista, const std::string& atual);
// Starts the Equalizador page's blend from `anterior` as of `agora`.
void iniciar_transicao_preset(EstadoTela& tela, json::Valor anterior, plataforma::Instante agora);

// Every callable here is the program's own service; tests put stand-ins in
// its place, and an empty one skips the step that uses it.
struct ContextoUi {
  std::shared_ptr<main::EstadoApp> estado;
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

  // Writes the PosicaoPopup global (x, y, largura, altura).
  std::function<void(double, double, double, double)> posicionar_popup;
  // Fills the choice list with the channel targets, marking the current one.
  std::function<void(EstadoTela&, const config::Configuracao&, const audio::MotorAudio&, const apps::ListaAlvos&,
                     const std::string&)>
      preencher_seletor = preencher_lista_canal;
  // The shell's timers and window: the 33 ms meter timer, the 5 s
  // memory-trim timer, hiding the main window, whether a tray icon exists,
  // and ending the process.
  std::function<void()> parar_medidores;
  std::function<void()> reiniciar_aparar_memoria;
  std::function<void()> esconder_janela;
  std::function<bool()> tem_bandeja;
  std::function<void(int)> encerrar_processo;
  // Stores one prefixed setting key in its document (as a settings row would).
  std::function<void(controlador::Controlador&, const std::string&, const json::Valor&)> definir_ajuste;
  // Starts the Equalizador page's blend from the state before a preset was
  // chosen (the controller's equalizer state), as of the monotonic instant.
  std::function<void(EstadoTela&, json::Valor, plataforma::Instante)> iniciar_transicao_eq = iniciar_transicao_preset;
  // The cursor in screen pixels (none when it cannot be read), and the
  // double-click time in ms with the double-click rectangle's width and
  // height; the toolkit's values when unset.
  std::function<std::optional<std::pair<int32_t, int32_t>>()> posicao_cursor;
  std::function<std::array<int32_t, 3>()> medidas_clique_duplo;
  // What the settings handlers reach of other areas.
  ServicosAjustes ajustes;
  // The wheel over a knob or slider (control -1 the microphone, 0..3 fixed,
  // 4 + i extra channel i; only the delta's sign counts), with the shell's
  // 16 ms smoothing.
  std::function<void(int32_t indice, float delta)> volume_pela_roda;
};

}  // namespace app::vinculo
