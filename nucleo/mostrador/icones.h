#pragma once
// Icons of channel targets for the overlay and the window's channel rows:
// the application's icon, else a letter tile of its name, else a glyph tile,
// cached per (target, size).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/mostrador/desenho.h"
#include "nucleo/plataforma/relogio.h"
#include "nucleo/plataforma/sistema.h"

namespace mostrador {

struct EntradaIcone {
  ImagemRgba imagem;
  std::optional<plataforma::Instante> feito;  // none: never goes stale
};

struct CacheIconesAlvo {
  std::map<std::pair<std::string, uint32_t>, EntradaIcone> entradas;
};

// The icon of another program's top-level window drawn at a size, asked in
// the order 0 the big icon, 1 the class icon, 2 the small icon, 3 the small
// class icon; none when that one is missing. The window system of this
// platform does not hand out other programs' icons, so it is a hook.
using IconeJanela = std::function<std::optional<ImagemRgba>(uint64_t janela, int tipo, uint32_t tamanho)>;

struct FontesIcone {
  plataforma::Sistema sistema;
  RasterizarTexto rasterizar;
  IconeJanela icone_janela;  // may be empty
};

// A tamanho x tamanho RGBA picture for the target; every target gets one.
ImagemRgba icone_app(CacheIconesAlvo& cache, const FontesIcone& fontes, const std::string& alvo,
                     const std::optional<std::string>& caminho, uint32_t tamanho);

}  // namespace mostrador
