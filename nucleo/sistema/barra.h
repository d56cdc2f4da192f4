#pragma once
// The taskbar thumbnail buttons: previous, play/pause, next and the
// microphone mute, following the media session and the microphone.
#include <cstdint>
#include <optional>
#include <string>

#include "controlador/mensagens.h"
#include "plataforma/barra_tarefas.h"

namespace sistema {

// The four buttons in id order (7400..7403); microfone 0 not muted, 1 muted, 2 unknown.
plataforma::BotoesMiniatura montar_botoes(bool tem_midia, bool tocando, uint8_t microfone);
// The command word of a clicked button; none outside 7400..7403.
std::optional<std::string> nome_do_botao(uint32_t id);

// The 500 ms timer's state: installs once, adds the buttons, then sends them
// only when what they show changed.
class BarraMiniaturas {
 public:
  explicit BarraMiniaturas(controlador::Notificador notificador) : notificador_(std::move(notificador)) {}
  // One run; returns whether the buttons are added (for the test hook).
  bool atualizar(plataforma::BarraTarefas& barra, bool tem_midia, bool tocando, uint8_t microfone);

 private:
  controlador::Notificador notificador_;
  bool instalada_ = false, adicionados_ = false;
  bool tem_midia_ = false, tocando_ = false;
  uint8_t microfone_ = 2;
  bool adicionar(plataforma::BarraTarefas& barra);
};

}  // namespace sistema
