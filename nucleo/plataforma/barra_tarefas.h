#pragma once
// The main window's taskbar thumbnail buttons. Linux has no counterpart: the
// stand-in records what the program shows and lets tests click.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace plataforma {

struct BotaoMiniatura {
  uint32_t id = 0;    // 7400..7403
  std::string icone;  // "anterior", "tocar", "pausar", "proxima", "mic", "mic_mudo"
  std::string dica;   // the tooltip
  bool desativado = false;
  friend bool operator==(const BotaoMiniatura&, const BotaoMiniatura&) = default;
};
using BotoesMiniatura = std::array<BotaoMiniatura, 4>;

class BarraTarefas {
 public:
  virtual ~BarraTarefas() = default;
  // Finds the main window's taskbar button and hooks its clicks; false while
  // there is none yet (the caller tries again later).
  virtual bool instalar(std::function<void(uint32_t id)> ao_clicar) = 0;
  // False while the taskbar button does not exist yet.
  virtual bool adicionar(const BotoesMiniatura& botoes) = 0;
  virtual bool atualizar(const BotoesMiniatura& botoes) = 0;
  // True once after the taskbar button was made again (the buttons must be added again).
  virtual bool recriada() = 0;
};

}  // namespace plataforma
