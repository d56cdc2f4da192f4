#pragma once
// The volume overlay's picture: what one showing displays and how, and the
// two card styles (the round gauge and the vertical bar) drawn on the float
// canvas with the overlay's own blends. Text comes from the platform's text
// renderer, handed in as a function.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nucleo/graficos/tela.h"
#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/mostrador/tela.h"

namespace mostrador {

struct EstadoMostrador {
  bool tem_valor = false;
  int32_t valor = 0;  // 0..127
  std::string nome;   // the channel's target; "foco" already resolved
  std::optional<std::string> caminho;
  float escala = 1;
  bool mudo = false;
  friend bool operator==(const EstadoMostrador&, const EstadoMostrador&) = default;
};

using Rgb = std::array<float, 3>;  // 0..255

struct EstiloMostrador {
  std::string cor = "roxo";
  std::string canto = "sup_dir";
  Rgb cinza_inicio{}, cinza_fim{};
  bool barra = false;
  bool tema_claro = false;
  friend bool operator==(const EstiloMostrador&, const EstiloMostrador&) = default;
};

// Coverage of a run of text as the text renderer draws it, white on
// nothing: largura x altura bytes (both at least 1), rows top down.
struct MascaraTexto {
  std::vector<uint8_t> cobertura;
  size_t largura = 1, altura = 1;
};
// (text, face, character height in pixels, weight 400 or 700).
using RasterizarTexto = std::function<MascaraTexto(std::string_view, std::string_view, int, int)>;

inline constexpr int peso_normal = 400;
inline constexpr int peso_negrito = 700;

// The accent gradient by exact name; any other name gives "roxo".
std::pair<Rgb, Rgb> cores_destaque(std::string_view nome);
Rgb misturar_cores(Rgb inicio, Rgb fim, float t);
// The accent gradient when the level is live, else the style's grey pair.
Rgb cor_nivel(const EstiloMostrador& estilo, bool vivo, float t);
// Signed distance, positive inside, of (x, y) from a rounded rectangle.
double cobertura_retangulo(double x, double y, double esquerda, double topo, double direita, double baixo, double raio);

// "MUDO", "—" without a value, else the per cent.
std::string texto_valor(const EstadoMostrador& estado);

// Text centred on (cx, cy), mixed into the canvas in straight colour.
void desenhar_texto(Tela& tela, std::string_view texto, std::string_view face, int altura, int peso, CorRgba cor,
                    double cx, double cy, const RasterizarTexto& rasterizar);
// A tile of the roxo gradient with the text in white, drawn three times
// over and reduced: tamanho x tamanho.
ImagemRgba desenhar_glifo(uint32_t tamanho, std::string_view texto, std::string_view face, double fracao,
                          const RasterizarTexto& rasterizar);

// The layers of the picture that neither the value, the mute state nor the
// accent colour change, for one card style, theme and scale: the blurred
// shadow, the round card's disc and the mixes of its centre, which are drawn
// over the arc, and the picture they make with no level.
struct MolduraMostrador {
  struct Mistura {
    size_t indice;
    CorRgba cor;
    float cobertura;
  };
  // A pixel of the round card's disc that the arc may reach at some value,
  // with what of its geometry no value changes.
  struct PontoArco {
    size_t indice;
    double d, banda, inicio, angulo;
  };
  // A pixel of the level's layer (the arc or the bar) with its colour and
  // coverage, gathered before the layer is laid out.
  struct PontoNivel {
    uint32_t x, y;
    CorRgba cor;
    float cobertura;
  };
  bool barra = false, tema_claro = false;
  float escala = 0;
  // The round card's shadow and disc; the bar's card is all in `fixo`.
  Tela base, disco;
  std::vector<Mistura> aro;
  // Where each row of the disc starts in `aro`, and its end.
  std::vector<size_t> aro_linhas;
  std::vector<PontoArco> arco;
  // The picture at level 0 without icon and text, in floats and in bytes: a
  // frame starts from it and works out again only the pixels its level, the
  // level's glow, the icon and the text reach.
  Tela fixo;
  ImagemRgba bytes_fixos;
  // The value texts as the text renderer drew them at this scale.
  std::unordered_map<std::string, MascaraTexto> textos;
  // Columns [x0, x1) of a row.
  struct Trecho {
    size_t x0, x1;
  };
  // Buffers of one frame, kept so that a redraw allocates nothing; the
  // level's layer and the blur's first pass are rings of rows, the glow a
  // row. `bytes` holds the last frame, which differs from `bytes_fixos` only
  // in `sujas`.
  struct Rascunho {
    std::vector<PontoNivel> pontos;
    std::vector<PixelTela> camada, meio, reta, brilho, linha;
    Tela parte;
    std::vector<std::vector<Trecho>> trechos;
    std::vector<graficos::Regiao> sujas;
    ImagemRgba bytes;
  } rascunho;
};
// Kept between frames by whoever draws them; redrawn when the style, theme
// or scale differs.
using CacheMostrador = std::optional<MolduraMostrador>;

// The whole picture: 164 x 164 (round) or 100 x 262 (bar) at scale 1.
ImagemRgba desenhar_mostrador(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                              const RasterizarTexto& rasterizar, CacheMostrador& cache);
ImagemRgba desenhar_mostrador(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                              const RasterizarTexto& rasterizar);

}  // namespace mostrador
