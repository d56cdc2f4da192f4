#pragma once
// The main window's UI-side state beside the controller: the window it
// writes, the list models the program owns, caches of drawn pictures and the
// values the refresh last compared against. Created once at start-up behind
// its own single-thread borrow cell; UI thread only. Borrow the controller's
// cell first, then this one.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/graficos/caches.h"
#include "app/janela/aparencia.h"
#include "app/janela/raiz.h"
#include "app/main/previa_widget.h"
#include "app/mostrador/contexto.h"
#include "app/vinculo/edicao_inicio.h"
#include "app/vinculo/estado_ajustes.h"
#include "comum/celula.h"
#include "imagem/imagem_rgba.h"
#include "capa/vu.h"
#include "vu/captura.h"
#include "vu/medidor.h"

namespace app::main {

struct EstadoTela {
  // The main window's root and its appearance global (the recording fakes in
  // tests).
  janela::Raiz* raiz = nullptr;
  janela::Aparencia* aparencia = nullptr;

  // Theme and drawn volume pictures.
  uint8_t tipo_tema = 255;  // 0 product, 1 dark, 2 light, 255 none applied yet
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

  // The settings page's widget preview.
  std::optional<EstadoPrevia> previa;
  uint64_t id_capa_previa = 0;
  std::optional<ImagemRgba> capa_previa;
};

using CelulaTela = comum::Celula<EstadoTela>;

}  // namespace app::main
