#pragma once
// The main window's UI-side state beside the controller: the window it
// writes, the list models the program owns, caches of drawn pictures and the
// values the refresh last compared against. Created once at start-up behind
// its own single-thread borrow cell; UI thread only. Borrow the controller's
// cell first, then this one.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/graficos/caches.h"
#include "app/janela/aparencia.h"
#include "app/janela/raiz.h"
#include "app/main/previa_widget.h"
#include "app/mostrador/contexto.h"
#include "app/vinculo/edicao_inicio.h"
#include "app/vinculo/estado_ajustes.h"
#include "app/vinculo/operacoes_janela.h"
#include "nucleo/capa/vu.h"
#include "nucleo/comum/celula.h"
#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/json/valores.h"
#include "nucleo/vu/captura.h"
#include "nucleo/vu/medidor.h"

namespace app::janela {
class ArmazemImagens;
template <class Linha>
class ModeloLinhas;
}  // namespace app::janela

namespace app::vinculo {

struct LinhaCanal;
struct ItemEscolha;

// What the Mídia card's background picture was last drawn for.
struct ChaveFundoMidia {
  uint64_t id_capa = 0;
  int32_t largura = 0, altura = 0;
  bool claro = false;
  friend bool operator==(const ChaveFundoMidia&, const ChaveFundoMidia&) = default;
};

// An application icon by size and path, or the mark that it has none.
struct EntradaIconeApp {
  janela::Imagem icone;    // null: no icon
  double guardado_em = 0;  // monotonic seconds
};

// What the equalizer curve picture was last drawn for.
struct ChaveCurva {
  std::string curva;  // compact JSON text of `curva`
  bool ativo = false;
  uint8_t tema = 0;
  int32_t largura = 0;
  friend bool operator==(const ChaveCurva&, const ChaveCurva&) = default;
};

// A running preset transition: its start and the equalizer state before it.
struct TransicaoEq {
  double inicio = 0;  // monotonic seconds
  json::Valor anterior;
};

// The overlay's target icon: (cache, target, executable path, pixel size).
// Always gives a picture in the program (a glyph when nothing else is found).
using FuncaoIconeAlvo = std::function<std::optional<ImagemRgba>(
    mostrador::CacheIconesAlvo&, const std::string& alvo, const std::optional<std::string>& caminho, uint32_t px)>;

// The theme's version of a colour of the page pictures: (theme kind 0..2,
// RGB) -> RGB, unchanged for the dark theme.
using FuncaoCorTema = std::function<std::array<uint8_t, 3>(uint8_t tema, std::array<uint8_t, 3> cor)>;

struct EstadoTela {
  // The main window's root and its appearance global (the recording fakes in
  // tests).
  janela::Raiz* raiz = nullptr;
  janela::Aparencia* aparencia = nullptr;

  // Theme and drawn volume pictures.
  uint8_t tipo_tema = 255;       // 0 product, 1 dark, 2 light, 255 none applied yet
  bool estilo_aplicado = false;  // volume style of the last refresh (true: slider)
  graficos::CacheAneis cache_aneis;

  // Meters: the microphone's, the media card's, one per channel row.
  std::optional<vu::MedidorVu> medidor_microfone;
  janela::Imagem imagem_medidor_microfone;
  std::optional<vu::MedidorVu> medidor_midia;
  capa::MedidoresCanais medidores_vu;
  std::shared_ptr<vu::EstadoCaptura> captura;

  // The home grid's Mídia card, in whole logical pixels.
  bool tem_cartao_midia = false;
  int32_t largura_cartao_midia = 0, altura_cartao_midia = 0;

  // The volume overlay.
  mostrador::ContextoMostrador contexto_mostrador;
  mostrador::CacheIconesAlvo cache_icones_alvo;

  // The home page's layout and edits; the settings page's state.
  EdicaoInicio edicao_inicio;
  EstadoAjustes estado_ajustes;

  // The window as a platform window (scale factor and size), and the image
  // store of its markup, which the list models' picture roles go through.
  OperacoesJanela* operacoes = nullptr;
  janela::ArmazemImagens* armazem = nullptr;

  // The media card's cover and background picture.
  std::optional<ImagemRgba> capa_decodificada;
  uint64_t id_capa = 0;
  std::optional<ChaveFundoMidia> chave_fundo_midia;

  // The list models the program owns, installed in `canais` and
  // `itens_escolha`.
  std::shared_ptr<janela::ModeloLinhas<LinhaCanal>> modelo_canais;
  std::shared_ptr<janela::ModeloLinhas<ItemEscolha>> modelo_escolha;

  // Application icons by "px|path".
  std::map<std::string, EntradaIconeApp> cache_icones_app;
  FuncaoIconeAlvo icone_alvo;

  // The equalizer page.
  FuncaoCorTema cor_tema;
  std::optional<ChaveCurva> curva_desenhada;
  std::optional<TransicaoEq> transicao_eq;

  // The settings page's widget preview.
  std::optional<main::EstadoPrevia> previa;
  uint64_t id_capa_previa = 0;
  std::optional<ImagemRgba> capa_previa;
};

using CelulaTela = comum::Celula<EstadoTela>;

}  // namespace app::vinculo
