#pragma once
// The mouse wheel on the knobs and sliders: notches move a target in steps
// that grow when they come fast, and the shown value follows it every 16 ms.
// Also the stall watch's reading of a gap between two 500 ms runs.
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/plataforma/relogio.h"

namespace app::main {

// Control indexes: -1 the microphone, 0..3 the fixed channels, 4 + i extra channel i.
class EstadoRoda {
 public:
  // One notch: up when delta > 0, down otherwise. `atual` is the control's
  // value when known (64 when not).
  void entalhe(int32_t indice, float delta, std::optional<int32_t> atual, plataforma::Instante agora);
  // One 16 ms step: the (control, value) pairs to apply, in order.
  std::vector<std::pair<int32_t, int64_t>> suavizar();
  bool vazio() const { return entradas_.empty(); }
  std::optional<double> alvo(int32_t indice) const;

 private:
  struct Entrada {
    double mostrado = 0, alvo = 0;
    std::optional<plataforma::Instante> ultimo;  // none before the first notch
  };
  std::map<int32_t, Entrada> entradas_;
};

// The stall watch: the log line for a gap of more than 3 s, none otherwise.
std::optional<std::string> linha_travamento(double lacuna, int pagina, int aba, int subaba, const std::string& ultima);
// The widget preview's stall flag is set by gaps over 2 s on its sub-tab.
bool travou_previa(double lacuna, int pagina, int aba, int subaba);
// The process-wide flag the widget preview reads; it only goes to true.
std::atomic<bool>& previa_travada();

}  // namespace app::main
