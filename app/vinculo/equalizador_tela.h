#pragma once
// The Equalizador page's block of the window refresh: switch, status text,
// action button, presets, band sliders and the response-curve picture, with
// the 220 ms preset transition.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/json/valores.h"
#include "nucleo/plataforma/textos.h"

namespace app::vinculo {

struct LinhaBandaEq {
  std::string chave, nome, freq;
  float ganho = 0;  // dB
  friend bool operator==(const LinhaBandaEq&, const LinhaBandaEq&) = default;
};

// Length of the preset transition, in seconds.
inline constexpr double duracao_transicao_eq = 0.22;

// The status text and the action button, by `estado` first, then `aviso`.
// With the system's own equalizer (PipeWire on Linux) there is nothing to
// download or allow: its statuses have texts of their own and no button
// (`acao` then only gives the warning's colours). The presets show only
// while the status asks nothing of the user: a preset chosen while the
// equalizer cannot be applied would change nothing.
struct StatusEq {
  std::string texto, rotulo;
  bool acao = false;
  bool perfis = true;
};
// `textos`: the system's names for Equalizer APO's statuses.
StatusEq status_eq(const std::string& estado, const std::string& aviso, bool ligado,
                   const plataforma::TextosSistema& textos, bool eq_do_sistema = false);

void atualizar_equalizador(EstadoTela& tela, controlador::Controlador& c);

// The state shown `t` (0..1) of the way through the transition from `antes`:
// gains and curve points eased, rounded to tenths.
json::Valor interpolar_eq(const json::Valor& antes, json::Valor depois, double t);

// The curve picture of largura x 102 from [Hz, dB] points; the grid follows
// the theme through `cor_tema` (unchanged colours without it).
ImagemRgba desenhar_curva_eq(const std::vector<std::pair<double, double>>& pontos, bool ativo, uint8_t tema,
                             int32_t largura, const FuncaoCorTema& cor_tema = {});

}  // namespace app::vinculo
