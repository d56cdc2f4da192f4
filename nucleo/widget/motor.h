#pragma once
// The widget's software drawing: what it keeps between frames (the render
// state with its caches of finished pictures and of the assets the main
// process renders on request) and the operations that draw one frame into a
// short list of layers. Used by the widget process and by the settings
// page's live preview, each with a render state of its own.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/letra/letra.h"
#include "nucleo/pil/pil.h"
#include "nucleo/widget/janela_layout.h"
#include "nucleo/widget/modelo.h"

namespace widget::motor {

using Imagem = std::shared_ptr<const ImagemPil>;

// The media state the host sends in `est`.
struct EstadoWidget {
  std::string titulo;
  std::string artista;
  std::string app;
  std::vector<double> barras;
  double pos = 0;
  double dur = 0;
  uint64_t capa_id = 0;
  double grave = 0;
  bool tocando = false;
  friend bool operator==(const EstadoWidget&, const EstadoWidget&) = default;
};

struct CamadaWidget {
  std::string id;         // equal ids mean identical pictures
  std::string_view nome;  // "visual", "titulo" or "letra"
  Imagem imagem;
  int64_t x = 0;
  int64_t y = 0;
};

struct PecaAsset {
  std::string chave;
  std::string tipo;
  json::Valor dados;
};

struct AssetCapa {
  ImagemPil capa;     // RGBA w x w
  ImagemPil mascara;  // w x w, the shape's alpha before any rotation
  std::optional<ImagemPil> sombra;
  int64_t sombra_x = 0;
  int64_t sombra_y = 0;
};

struct PalavraLetra {
  ImagemPil mascara;  // one channel, w x h
  int64_t x = 0;
  int64_t y = 0;
  double yb = 0;
  double th = 0.5;
};

struct AssetLetra {
  std::vector<PalavraLetra> palavras;
  bool junta = false;
};

struct FaixaLetra {
  std::string titulo;
  std::string artista;
  int64_t duracao = 0;
  friend bool operator==(const FaixaLetra&, const FaixaLetra&) = default;
};

using Cor = std::array<uint8_t, 3>;

// Of one row of a picture: its pixels that are not transparent, [z0, z1),
// and the first run of opaque ones among them, [a, b).
struct FaixasLinha {
  size_t z0 = 0, a = 0, b = 0, z1 = 0;
};

// The runs of each row of a picture, which this holds so that its address
// stays its own.
struct FaixasDe {
  std::shared_ptr<const ImagemPil> imagem;
  std::vector<FaixasLinha> linhas;
};

inline constexpr Cor cor_destaque_padrao{255, 154, 107};

// A cover's shadow as its alphas alone, when every pixel of it has the same
// colour (as the shadows made for the widget have): its rows are read a
// byte a pixel instead of four.
struct AlfasSombra {
  std::shared_ptr<const AssetCapa> asset;  // whose shadow these are
  bool uniforme = false;
  Cor cor{};
  std::vector<uint8_t> alfas;
};

struct EstadoRender {
  std::vector<double> barras;
  std::vector<std::pair<double, double>> ondas;  // (age, strength)
  std::vector<letra::LinhaLetra> linhas;
  std::vector<PecaAsset> pendentes;
  std::optional<FaixaLetra> faixa_letra;
  std::optional<std::string> chave_letra;
  std::optional<std::pair<std::string, Imagem>> capa_girada;
  std::map<std::string, Imagem, std::less<>> mapas_cor;
  std::map<std::string, std::shared_ptr<const AssetCapa>, std::less<>> capas;
  std::map<std::string, Imagem, std::less<>> titulos;
  std::map<std::string, std::shared_ptr<const AssetLetra>, std::less<>> letras;
  std::set<std::string, std::less<>> pedidos;
  // Per kind of picture, the data last asked with and its key.
  std::map<std::string, std::pair<json::Valor, std::string>, std::less<>> ultimos_pedidos;
  double rotacao = 0;
  double angulo_capa = 0;
  double grave_medio = 0;
  double nivel = 0;
  double ultima_onda = 0;
  uint64_t capa_id = 0;
  Imagem imagem_letra;
  int64_t letra_x = 0;
  int64_t letra_y = 0;
  Imagem visual;
  uint64_t versao_visual = 0;
  ImagemPil halo;  // the visual's glow, its buffer reused
  // The visual was last drawn only row by row into a frame's bitmap (see
  // LinhasDiretas): `visual` then has its size and no pixels.
  bool visual_direto = false;
  ImagemPil linha_visual;  // the row those go through, its buffer reused
  // The rows' runs of the cover and of the shadow pictures last drawn.
  FaixasDe faixas_capa;
  FaixasDe faixas_sombra;
  AlfasSombra alfas_sombra;
  Cor cor_destaque = cor_destaque_padrao;
};

// What one frame is drawn from besides the render state: the settings, the
// media state, the layout (the frame's size and scale), the step since the
// previous frame and the frame clock, both in seconds.
// Where the visual may go row by row instead of into a picture of its own:
// each finished row (straight RGBA, one row high) with its first pixel's
// place in the frame. Every row of the visual comes once, top to bottom.
using LinhasDiretas = std::function<void(int64_t x, int64_t y, const ImagemPil& linha)>;

struct EntradaQuadro {
  const modelo::ConfigWidget& config;
  const modelo::EstiloLetra& estilo;
  const janela::LayoutWidget& layout;
  const EstadoWidget& estado;
  double dt = 0;
  double agora = 0;
  // When given, a visual drawn anew goes there (and `visual_direto` is set).
  const LinhasDiretas* direto = nullptr;
};

// Answers a frame's asset requests (`pendentes`) from the caller's own
// sources at once; true when it stored one, so that the frame is drawn again
// with it.
using AtenderPedidos = std::function<bool(EstadoRender&)>;

struct QuadroWidget {
  std::vector<CamadaWidget> camadas;  // perf::compor_final makes the pixels
  uint8_t opacidade = 255;            // the window's, from the presence level
};

// One widget frame, for the widget process and the settings page's preview
// alike: the bars smoothed for the step, then the layers, the visual drawn
// anew while the bars move or the widget fades. Asset requests stay in
// `pendentes` for the caller to send, unless `atender` answers them.
QuadroWidget desenhar_quadro(EstadoRender& r, const EntradaQuadro& e, const AtenderPedidos& atender = {});

// The layers of one frame. The visual is drawn anew with `forcar`, without a
// cached visual or when the cached one has another size; otherwise it is
// reused. A visual drawn anew goes to `direto` when given; one that went
// only to such rows before is drawn anew as a picture without it.
std::vector<CamadaWidget> renderizar(EstadoRender& r, const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                     const janela::LayoutWidget& l, const EstadoWidget& est, bool forcar,
                                     const LinhasDiretas* direto = nullptr);

// Resamples and smooths the bars, moves waves, rotation, cover angle and
// presence level; true when the visual must be drawn anew.
bool suavizar_barras(EstadoRender& r, const modelo::ConfigWidget& c, const EstadoWidget& est, double dt, double agora);

// Queues a request the first time its key is seen; always returns the key.
std::string pedir_asset(EstadoRender& r, std::string_view tipo, const json::Valor& dados);
std::string chave_asset(std::string_view tipo, const json::Valor& dados);

// Stores an asset the main process rendered; an error text leaves the state
// as it was.
std::expected<void, std::string> receber_asset(EstadoRender& r, const std::string& chave, std::string_view tipo,
                                               const json::Valor& h, std::string_view payload);

void definir_capa(EstadoRender& r, uint64_t capa_id, Cor destaque);
void invalidar_cache(EstadoRender& r);
void invalidar_texto(EstadoRender& r);

Imagem imagem_em_cache(std::map<std::string, Imagem, std::less<>>& mapa, const std::string& chave, Imagem imagem);
Imagem compartilhar_imagem(ImagemPil imagem);

std::tuple<double, double, double> hsl_para_rgb(double matiz, double luz, double saturacao);
// The visual's pixels: the colour map m's three bytes a pixel (R, G, B)
// with the larger of the two alphas a and h, n pixels into v.
void cor_rgb_com_alfa(const uint8_t* m, const uint8_t* a, const uint8_t* h, uint8_t* v, size_t n);
double canal_hue(double m1, double m2, double matiz);
// Straight-alpha source-over onto n pixels at d of as many of one colour
// with the given alphas: the bytes pil::colar gives for such a source.
void colar_cor(uint8_t* d, const uint8_t* alfas, Cor cor, size_t n);

// Start delays of the words of a lyric line, shared out by word length when
// the text has exactly n words, evenly otherwise.
std::vector<double> quebrar_palavras(std::string_view texto, size_t n, double passo);

// The lyric layer of a frame (the last step of renderizar).
std::optional<CamadaWidget> camada_letra(EstadoRender& r, const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                         const janela::LayoutWidget& l, const EstadoWidget& est);

}  // namespace widget::motor

namespace widget::modelo {

// "capa" gives the accent colour; "#rrggbb…" its first six hex digits;
// anything else white.
motor::Cor ler_cor(std::string_view texto, motor::Cor destaque);

}  // namespace widget::modelo
