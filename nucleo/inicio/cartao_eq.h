#pragma once
// What the home page's Equalizador card shows of the equalizer state: the
// action label, the seven band sliders and the response curve, laid out for
// the card's pixel size.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/inicio/desenho.h"
#include "nucleo/json/escrita.h"

namespace inicio {

struct BandaCartaoEq {
  std::string chave, rotulo, texto_ganho;
  Rgb cor_paleta{}, cor_destaque{};  // opaque
  float x = 0, meia_largura = 0, y = 0;
  friend bool operator==(const BandaCartaoEq&, const BandaCartaoEq&) = default;
};

struct CartaoEq {
  bool ligado = false, ok = false;
  std::string rotulo_acao, perfil;
  std::vector<BandaCartaoEq> bandas;
  ImagemRgba curva;
};

// `estado`: the controller's equalizer state; `paleta`: two chart colours
// of the theme, blended for the bands and for an inactive curve;
// `eq_do_sistema`: the system's own equalizer, which offers no action.
CartaoEq montar_cartao_eq(const json::Valor& estado, int32_t largura, int32_t altura, std::array<Rgb, 2> paleta,
                          bool eq_do_sistema = false);

// The action the card and the page offer for an Equalizer APO status text
// and the notice about the output device; none for the system's equalizer.
std::string rotulo_acao_eq(const std::string& estado, const std::string& aviso, bool eq_do_sistema = false);

}  // namespace inicio
