#pragma once
// The home page's card layout and its edit state, kept between refreshes,
// with the theme pictures the home page and the window handlers draw.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/janela/tipos_raiz.h"
#include "app/vinculo/operacoes_janela.h"
#include "nucleo/inicio/desenho.h"
#include "nucleo/inicio/geometria.h"
#include "nucleo/inicio/grade.h"

namespace app::vinculo {

// Pictures in the theme's colours; each may be left empty (no picture, or
// the fallback named).
struct DesenhosTema {
  // (width, height, radius, margin, theme index): a rounded card with its shadow.
  std::function<janela::Imagem(int32_t, int32_t, int32_t, int32_t, uint8_t)> cartao_mascarado;
  // (width, theme index): the sidebar's selection pill.
  std::function<janela::Imagem(uint32_t, uint8_t)> interruptor;
  // (theme index, accent): the 56 x 56 round button.
  std::function<janela::Imagem(uint8_t, bool)> botao_redondo;
  // (width, height, variant): an empty grid cell.
  std::function<janela::Imagem(uint32_t, uint32_t, bool)> grade_pontos;
  // Two chart colours of the theme (fallback: two greys).
  std::function<std::array<inicio::Rgb, 2>(uint8_t)> paleta_grafico;
  // Theme name to index: 2 "claro", 1 "escuro", 0 anything else (the fallback).
  std::function<uint8_t(std::string_view)> indice_tema;
};

// The theme index pictures are drawn with: 255 (no theme applied yet) is the
// product theme.
inline uint8_t tema_desenho(uint8_t tipo_tema) { return tipo_tema == 255 ? 0 : tipo_tema; }

// The card, empty-cell, menu and band models (Qt list models).
struct ModelosInicio;

struct EdicaoInicio {
  bool geometria_conhecida = false;
  inicio::Geometria geometria;
  inicio::Cartoes visiveis, guardados;

  // The Equalizador card as last drawn.
  struct ChaveEq {
    std::string estado;
    int32_t largura = 0, altura = 0;
    uint8_t tema = 0;
    friend bool operator==(const ChaveEq&, const ChaveEq&) = default;
  };
  std::optional<ChaveEq> chave_eq;
  int32_t largura_cartao_eq = 0;  // whole logical pixels; 0 before the first layout

  // The drag: the card and its place before it, mode 0 move / 1 left /
  // 2 right / 3 top / 4 bottom, state 0 pressed / 1 aiming / 2 none.
  inicio::PosicaoCartao arrastado;
  uint8_t modo_arrasto = 0;
  int32_t estado_arrasto = 2;
  std::optional<inicio::PosicaoCartao> alvo;  // the snapped placement aimed at

  int32_t linha_clicada = 0, coluna_clicada = 0;  // the cell whose "+" opened the menu

  struct ChaveModelos {
    int32_t largura = 0, altura = 0;
    bool editando = false;
    friend bool operator==(const ChaveModelos&, const ChaveModelos&) = default;
  };
  std::optional<ChaveModelos> chave_modelos;
  bool editando = false;

  // Read by the channel rows: the ring size and name length on the Canais
  // card; 0 until the first layout.
  uint32_t tamanho_anel_inicio = 0, limite_nome = 0;

  std::shared_ptr<ModelosInicio> modelos;
  DesenhosTema desenhos;
  // The main window as a platform window, for its size and scale (set when
  // the handlers are installed).
  OperacoesJanela* janela = nullptr;
};

}  // namespace app::vinculo
