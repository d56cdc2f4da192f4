#pragma once
// Per-stage timing of the widget drawing, the fresh render state, the final
// composition of a frame's layers and the window opacity.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/widget/motor.h"

namespace widget::perf {

struct TempoEtapa {
  double total_ms = 0;
  uint64_t chamadas = 0;
};

// Per thread, in name order.
using TabelaTempos = std::map<std::string, TempoEtapa, std::less<>>;

TabelaTempos& tabela_tempos();
void somar_tempo(std::string_view nome, double ms);

// Books the time from its construction to its destruction under one name.
class Etapa {
 public:
  explicit Etapa(std::string_view nome) : nome_(nome), inicio_(std::chrono::steady_clock::now()) {}
  ~Etapa() {
    somar_tempo(nome_, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio_).count());
  }
  Etapa(const Etapa&) = delete;
  Etapa& operator=(const Etapa&) = delete;

 private:
  std::string_view nome_;
  std::chrono::steady_clock::time_point inicio_;
};

motor::EstadoRender novo_estado_render();

struct Regiao {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The layers composed in list order into a transparent RGBA picture of the
// region (the whole canvas without one).
ImagemPil compor_final(const std::vector<motor::CamadaWidget>& camadas, const janela::LayoutWidget& l,
                       std::optional<Regiao> regiao = {});
// The same into `saida`, whose buffer is reused.
void compor_final(const std::vector<motor::CamadaWidget>& camadas, const janela::LayoutWidget& l,
                  std::optional<Regiao> regiao, ImagemPil& saida);

uint8_t opacidade_byte(double nivel, const modelo::ConfigWidget& c);

}  // namespace widget::perf
