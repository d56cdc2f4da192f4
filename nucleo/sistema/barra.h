#pragma once
// The taskbar thumbnail buttons: previous, play/pause, next and the
// microphone mute, following the media session and the microphone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/mensagens/mensagens.h"
#include "nucleo/plataforma/barra_tarefas.h"
#include "nucleo/plataforma/registro.h"

namespace sistema {

// The four buttons in id order (7400..7403); microfone 0 not muted, 1 muted, 2 unknown.
plataforma::BotoesMiniatura montar_botoes(bool tem_midia, bool tocando, uint8_t microfone);
// The command word of a clicked button; none outside 7400..7403.
std::optional<std::string> nome_do_botao(uint32_t id);

// A 32 x 32 button icon, 8 x 8 samples per pixel; `nivel` 255 white, 0
// black. "mic_mudo" is always red; an unknown name draws like "anterior".
ImagemRgba desenhar_icone(std::string_view nome, uint8_t nivel);
// The six icons in button order: anterior, tocar, pausar, proxima, mic, mic_mudo.
inline constexpr std::string_view nomes_icones[] = {"anterior", "tocar", "pausar", "proxima", "mic", "mic_mudo"};
// True when the user's taskbar is light (SystemUsesLightTheme = 1): black icons.
bool barra_clara(plataforma::Registro* registro);

// The 500 ms timer's state: installs once, adds the buttons, then sends them
// only when what they show changed.
class BarraMiniaturas {
 public:
  // `registro` (may be null) tells the taskbar's theme when the icons are drawn.
  explicit BarraMiniaturas(mensagens::Notificador notificador, plataforma::Registro* registro = nullptr)
      : notificador_(std::move(notificador)), registro_(registro) {}
  // One run; returns whether the buttons are added (for the test hook).
  bool atualizar(plataforma::BarraTarefas& barra, bool tem_midia, bool tocando, uint8_t microfone);
  // Drawn once at install, in the order of nomes_icones; empty before.
  const std::vector<ImagemRgba>& icones() const { return icones_; }

 private:
  mensagens::Notificador notificador_;
  plataforma::Registro* registro_ = nullptr;
  std::vector<ImagemRgba> icones_;
  bool instalada_ = false, adicionados_ = false;
  bool tem_midia_ = false, tocando_ = false;
  uint8_t microfone_ = 2;
  bool adicionar(plataforma::BarraTarefas& barra);
};

}  // namespace sistema
