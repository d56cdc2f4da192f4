#pragma once
// What the setting handlers need of the View mode, the volume overlay, the
// choice-list panel, the shell and the keyboard. Start-up gives the real
// ones; tests give stand-ins, and an empty one skips the step that uses it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/vinculo/temporizador.h"
#include "nucleo/audio/motor.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/plataforma/estado_teclas.h"

namespace controlador {
struct Controlador;
}

namespace app::vinculo {

struct EstadoTela;

// One entry of a choice list: no value for a group header.
struct EntradaSeletor {
  std::optional<std::string> valor;
  std::string texto;
  friend bool operator==(const EntradaSeletor&, const EntradaSeletor&) = default;
};

struct ServicosAjustes {
  std::function<bool()> modo_view_aberto;
  // modo_view::recarregar_config when the View-mode window is open and its
  // state cell is free.
  std::function<void()> recarregar_modo_view;
  // mostrador::estado (number 1, not muted), mostrador::estilo_config of the
  // configuration and mostrador::mostrar with the overlay's resources.
  std::function<void(controlador::Controlador&, EstadoTela&, const std::string& alvo, int32_t valor, double escala)>
      previa_mostrador;
  // preencher_seletor (entries, current value, icons flag), the icons' paths
  // from the configuration and the audio engine.
  std::function<void(EstadoTela&, const config::Configuracao&, const audio::MotorAudio&, std::vector<EntradaSeletor>,
                     const std::string& atual, bool icones)>
      preencher_seletor;
  // The running executable, for the autostart entry.
  std::function<std::optional<std::string>()> caminho_programa;
  std::shared_ptr<plataforma::EstadoTeclas> teclas;
  std::shared_ptr<Temporizador> temporizador_captura;
};

}  // namespace app::vinculo
