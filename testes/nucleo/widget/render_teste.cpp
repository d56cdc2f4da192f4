#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "apoio_render.h"
#include "nucleo/apps/icones.h"
#include "nucleo/widget/assets.h"
#include "nucleo/widget/capa.h"
#include "nucleo/widget/visualizador.h"

namespace {

struct Render : ::testing::Test {
  widget::motor::EstadoRender r = widget::perf::novo_estado_render();
  widget::modelo::ConfigWidget c = widget::modelo::padrao_config_widget();
  widget::modelo::EstiloLetra e = widget::modelo::padrao_estilo_letra();
  widget::motor::EstadoWidget est;

  // A playing state with every bar at `altura`, settled.
  void tocar(double altura) {
    est.tocando = true;
    est.barras.assign(60, altura);
    for (int i = 0; i < 20; ++i) widget::motor::suavizar_barras(r, c, est, 0.2, i);
  }
  // A fresh render state playing uneven bars, a bass hit making a wave.
  void tocar_com_onda() {
    r = widget::perf::novo_estado_render();
    est.tocando = true;
    est.barras.clear();
    for (int i = 0; i < 60; ++i) est.barras.push_back(0.5 + 0.45 * std::sin(i * 0.37));
    est.grave = 0.8;
    for (int i = 0; i < 12; ++i) widget::motor::suavizar_barras(r, c, est, 0.033, 1 + i * 0.033);
  }
  widget::janela::LayoutWidget layout() const { return widget::janela::calcular_layout(c, 1.0); }
  const ImagemPil& visual(const std::vector<widget::motor::CamadaWidget>& camadas) const {
    return *camadas.at(0).imagem;
  }
  void quadros_no_buffer_anterior(const char* forma, bool gira);
};

// Colours of the opaque-enough pixels of a picture.
std::set<std::array<uint8_t, 3>> cores(const ImagemPil& img) {
  std::set<std::array<uint8_t, 3>> s;
  for (size_t i = 0; i + 3 < img.bytes.size(); i += 4)
    if (img.bytes[i + 3] > 0) s.insert({img.bytes[i], img.bytes[i + 1], img.bytes[i + 2]});
  return s;
}

size_t opacos(const ImagemPil& img) {
  size_t n = 0;
  for (size_t i = 3; i < img.bytes.size(); i += 4) n += img.bytes[i] > 0;
  return n;
}

TEST_F(Render, SemCapaNaoPedeCapa) {
  c.capa = false;
  tocar(0.5);
  const auto camadas = widget::motor::renderizar(r, c, e, layout(), est, true);
  ASSERT_EQ(camadas.size(), 1u);
  EXPECT_EQ(camadas[0].nome, "visual");
  EXPECT_EQ(apoio::pendente(r, "capa"), nullptr);
  const auto l = layout();
  EXPECT_EQ(camadas[0].x, l.ancora_x - l.metade_sem_ondas);
  EXPECT_EQ(visual(camadas).largura, static_cast<size_t>(2 * l.metade_sem_ondas));
}

TEST_F(Render, CorCinzaDaAnelUniforme) {
  c.capa = false;
  c.cor = "#808080";
  tocar(0.5);
  EXPECT_EQ(cores(visual(widget::motor::renderizar(r, c, e, layout(), est, true))),
            (std::set<std::array<uint8_t, 3>>{{128, 128, 128}}));
}

// A kept colour map smaller than the visual (a cache that went wrong) is
// made again: the frame is the one a fresh state draws, not a read past the
// map's end.
TEST_F(Render, MapaDeCorDeOutroTamanhoEhRefeito) {
  tocar(0.5);
  for (const bool com_capa : {false, true}) {
    c.capa = com_capa;
    // Held, so that the next frame cannot take its buffer back: a read past
    // the map then lands outside any allocation.
    const auto antes = widget::motor::renderizar(r, c, e, layout(), est, true);
    const auto& esperado = visual(antes);
    ASSERT_FALSE(r.mapas_cor.empty());
    for (auto& [chave, mapa] : r.mapas_cor)
      mapa = widget::motor::compartilhar_imagem(pil::imagem_de_bytes(std::vector<uint8_t>(4, 7), 1, 1, 4));
    EXPECT_EQ(visual(widget::motor::renderizar(r, c, e, layout(), est, true)), esperado) << com_capa;
    EXPECT_EQ(visual(widget::motor::renderizar(r, c, e, layout(), est, true)), esperado) << com_capa;
  }
}

TEST_F(Render, CorPadraoEMaiusculaDiferem) {
  c.capa = false;
  tocar(0.5);
  const auto padrao = cores(visual(widget::motor::renderizar(r, c, e, layout(), est, true)));
  c.cor = "#C77BFF";
  const auto propria = cores(visual(widget::motor::renderizar(r, c, e, layout(), est, true)));
  EXPECT_NE(padrao, propria);
  EXPECT_EQ(r.mapas_cor.size(), 2u);
  // The default ramp is a violet-to-magenta at lightness 0.73: red and blue high.
  for (const auto& cor : padrao) EXPECT_GT(cor[2], 200);
}

TEST_F(Render, CorDaCapaSegueODestaque) {
  c.capa = false;
  c.cor = "capa";
  tocar(0.5);
  widget::motor::definir_capa(r, 1, {0, 200, 0});
  const auto verde = cores(visual(widget::motor::renderizar(r, c, e, layout(), est, false)));
  for (const auto& cor : verde) EXPECT_GT(cor[1], cor[0]);
  widget::motor::definir_capa(r, 2, {200, 0, 0});
  const auto vermelho = cores(visual(widget::motor::renderizar(r, c, e, layout(), est, false)));
  for (const auto& cor : vermelho) EXPECT_GT(cor[0], cor[1]);
}

TEST_F(Render, BrilhoAumentaACobertura) {
  c.capa = false;
  tocar(0.4);
  std::vector<size_t> n;
  for (double b : {0.0, 60.0, 120.0}) {
    c.brilho = b;
    n.push_back(opacos(visual(widget::motor::renderizar(r, c, e, layout(), est, true))));
  }
  EXPECT_LT(n[0], n[1]);
  EXPECT_LE(n[1], n[2]);
}

// The visual's alpha is the larger of the ring's and of its glow, the glow
// being the ring reduced, blurred and enlarged back whole: at the default
// and a brighter glow, with and without waves (another size).
TEST_F(Render, AlfaEORingOuOBrilhoAmpliadoInteiro) {
  c.capa = false;
  for (const bool ondas : {false, true})
    for (const double b : {60.0, 150.0}) {
      if (ondas)
        tocar_com_onda();
      else
        tocar(0.4);
      c.brilho = b;
      const auto l = layout();
      const ImagemPil& v = visual(widget::motor::renderizar(r, c, e, l, est, true));
      const int64_t metade = r.ondas.empty() ? l.metade_sem_ondas : l.metade;
      const auto S = static_cast<size_t>(2 * metade);
      ASSERT_EQ(v.largura, S);
      const ImagemPil forma =
          widget::mascaras::desenhar_visualizador(r.barras, r.ondas, c.estilo, S, l.raio, static_cast<double>(metade),
                                                  r.rotacao, r.nivel, c.esp / 100, c.alt / 100);
      ImagemPil reduzido = pil::desfocar(pil::reduzir_blocos(forma, 8), 2);
      for (auto& byte : reduzido.bytes) byte = static_cast<uint8_t>(std::min(byte * (b / 60), 255.0));
      const ImagemPil brilho = pil::redimensionar(reduzido, S, S);
      size_t diferentes = 0, so_brilho = 0;
      for (size_t i = 0; i < S * S; ++i) {
        diferentes += v.bytes[i * 4 + 3] != std::max(forma.bytes[i], brilho.bytes[i]);
        so_brilho += forma.bytes[i] == 0 && brilho.bytes[i] > 0;
      }
      EXPECT_EQ(diferentes, 0u) << "ondas " << ondas << ", brilho " << b;
      EXPECT_GT(so_brilho, S * S / 20) << "the glow reaches past the ring";
    }
}

TEST_F(Render, EstiloOffSemOndasETransparente) {
  c.capa = false;
  c.estilo = "off";
  tocar(0.5);
  EXPECT_EQ(opacos(visual(widget::motor::renderizar(r, c, e, layout(), est, true))), 0u);
}

TEST_F(Render, VisualReusadoSemForcarETrocadoComForcar) {
  c.capa = false;
  tocar(0.5);
  const auto l = layout();
  const auto a = widget::motor::renderizar(r, c, e, l, est, false);
  const auto b = widget::motor::renderizar(r, c, e, l, est, false);
  EXPECT_EQ(a[0].id, b[0].id);
  EXPECT_EQ(a[0].imagem, b[0].imagem);
  EXPECT_NE(widget::motor::renderizar(r, c, e, l, est, true)[0].id, a[0].id);
  // A wave switches to the larger half: the cached visual has the wrong size.
  r.ondas.emplace_back(0.1, 1.0);
  const auto d = widget::motor::renderizar(r, c, e, l, est, false);
  EXPECT_EQ(d[0].imagem->largura, static_cast<size_t>(2 * l.metade));
}

TEST_F(Render, CapaPedidaEComposta) {
  tocar(0.3);
  const auto l = layout();
  widget::motor::renderizar(r, c, e, l, est, true);
  const auto* pedido = apoio::pendente(r, "capa");
  ASSERT_NE(pedido, nullptr);
  EXPECT_EQ(pedido->dados, (json::Valor{{"r", 85.0},
                                        {"m", l.metade_sem_ondas},
                                        {"forma", "redonda"},
                                        {"sombra", 70.0},
                                        {"gira", false},
                                        {"cid", 0}}));
  apoio::receber_capa(r, pedido->chave, 40);
  EXPECT_FALSE(r.visual);  // dropped by the new cover asset
  const auto camadas = widget::motor::renderizar(r, c, e, l, est, false);
  const auto& v = visual(camadas);
  const size_t m = static_cast<size_t>(l.metade_sem_ondas);
  const uint8_t* centro = &v.bytes[(m * v.largura + m) * 4];
  EXPECT_EQ((std::array{centro[0], centro[1], centro[2], centro[3]}), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(Render, CapaGiradaEmCachePorMeioGrau) {
  c.gira = true;
  tocar(0.3);
  const auto l = layout();
  widget::motor::renderizar(r, c, e, l, est, true);
  apoio::receber_capa(r, apoio::pendente(r, "capa")->chave, 40);
  r.angulo_capa = 10.1;
  widget::motor::renderizar(r, c, e, l, est, true);
  ASSERT_TRUE(r.capa_girada);
  const auto girada = r.capa_girada->second;
  r.angulo_capa = 10.2;  // still 10.0 in half degrees
  widget::motor::renderizar(r, c, e, l, est, true);
  EXPECT_EQ(r.capa_girada->second, girada);
  r.angulo_capa = 10.3;
  widget::motor::renderizar(r, c, e, l, est, true);
  EXPECT_NE(r.capa_girada->second, girada);
  // A square cover turns on a larger canvas.
  c.forma = "quadrada";
  widget::motor::invalidar_cache(r);
  widget::motor::renderizar(r, c, e, l, est, true);
  apoio::receber_capa(r, r.pendentes.back().chave, 40);
  widget::motor::renderizar(r, c, e, l, est, true);
  EXPECT_EQ(r.capa_girada->second->largura, 58u);
}

// The visual with its cover is the visual without one, the shadow pasted
// over it and the cover over that, byte for byte, for every shape, turning
// or not, with and without a shadow, and with waves (the glow spread under
// the shadow), drawn into a buffer an unlike frame left behind.
TEST_F(Render, SombraECapaSobreOVisual) {
  struct Caso {
    const char* forma;
    bool gira;
    double sombra;
  };
  const ImagemRgba foto = apoio::foto_degrade();
  for (const auto& caso : {Caso{"redonda", false, 70}, Caso{"redonda", false, 0}, Caso{"quadrada", false, 100},
                           Caso{"quadrada", true, 70}, Caso{"disco", false, 40}}) {
    SCOPED_TRACE(std::string(caso.forma) + (caso.gira ? " girando" : "") + " sombra " + std::to_string(caso.sombra));
    c.forma = caso.forma;
    c.gira = caso.gira;
    c.sombra = caso.sombra;
    tocar_com_onda();
    ASSERT_FALSE(r.ondas.empty());
    r.angulo_capa = 23.5;
    const auto l = layout();
    widget::motor::renderizar(r, c, e, l, est, true);
    ASSERT_TRUE(apoio::responder_capa(r, foto));
    auto sem_capa = r;
    auto c_sem_capa = c;
    c_sem_capa.capa = false;
    // A frame in another colour and without the cover first: the buffer the
    // next frame takes back holds other pixels wherever it is not written.
    auto c_outra = c_sem_capa;
    c_outra.cor = "#204060";
    widget::motor::renderizar(r, c_outra, e, l, est, true);
    const ImagemPil com = visual(widget::motor::renderizar(r, c, e, l, est, true));
    ImagemPil esperado = visual(widget::motor::renderizar(sem_capa, c_sem_capa, e, l, est, true));
    ASSERT_EQ(r.capas.size(), 1u);
    const auto& asset = *r.capas.begin()->second;
    EXPECT_EQ(asset.sombra.has_value(), caso.sombra > 0);
    if (asset.sombra) pil::colar(esperado, *asset.sombra, asset.sombra_x, asset.sombra_y);
    const bool girada = caso.gira || c.forma == "disco";
    ASSERT_EQ(girada, r.capa_girada.has_value());
    const ImagemPil& desenho = girada ? *r.capa_girada->second : asset.capa;
    const auto canto = static_cast<int64_t>(esperado.largura / 2 - desenho.largura / 2);
    pil::colar(esperado, desenho, canto, canto);
    EXPECT_EQ(com, esperado);
  }
}

// A shadow whose pixels are not all of one colour (one pixel differs) goes
// through the blend of its whole pixels: still the visual without a cover,
// the shadow and the cover pasted over it; and a shadow of one colour that
// comes after it is read as such again.
TEST_F(Render, SombraDeVariasCoresSobreOVisual) {
  tocar_com_onda();
  const auto l = layout();
  widget::motor::renderizar(r, c, e, l, est, true);
  ASSERT_TRUE(apoio::responder_capa(r, apoio::foto_degrade()));
  ASSERT_EQ(r.capas.size(), 1u);
  const auto original = r.capas.begin()->second;
  ASSERT_TRUE(original->sombra);
  auto mudada = std::make_shared<widget::motor::AssetCapa>(*original);
  auto& sombra = *mudada->sombra;
  const size_t meio = (sombra.altura / 2 * sombra.largura + sombra.largura / 8) * 4;
  ASSERT_GT(sombra.bytes[meio + 3], 0);
  sombra.bytes[meio] = 250;
  for (const auto& asset : std::vector<std::shared_ptr<const widget::motor::AssetCapa>>{mudada, original}) {
    r.capas.begin()->second = asset;
    auto sem_capa = r;
    auto c_sem_capa = c;
    c_sem_capa.capa = false;
    const ImagemPil com = visual(widget::motor::renderizar(r, c, e, l, est, true));
    ImagemPil esperado = visual(widget::motor::renderizar(sem_capa, c_sem_capa, e, l, est, true));
    pil::colar(esperado, *asset->sombra, asset->sombra_x, asset->sombra_y);
    const auto canto = static_cast<int64_t>(esperado.largura / 2 - asset->capa.largura / 2);
    pil::colar(esperado, asset->capa, canto, canto);
    EXPECT_EQ(com, esperado) << (asset == mudada ? "várias cores" : "uma cor");
    EXPECT_EQ(r.alfas_sombra.uniforme, asset == original);
  }
}

// Frame after frame into the buffer the last frame left (the bars moving,
// a wave spreading, the cover turning, coming and going, the colour
// changing), each visual is the one a fresh buffer gets: a turning square
// cover, and a round one whose shadow reaches past it.
TEST_F(Render, QuadroNoBufferAnteriorIgualAoNovo) {
  for (const bool quadrada : {true, false}) {
    SCOPED_TRACE(quadrada ? "quadrada" : "redonda");
    quadros_no_buffer_anterior(quadrada ? "quadrada" : "redonda", quadrada);
  }
}

void Render::quadros_no_buffer_anterior(const char* forma, bool gira) {
  c.forma = forma;
  c.gira = gira;
  c.sombra = 70;
  tocar_com_onda();
  widget::motor::renderizar(r, c, e, layout(), est, true);
  ASSERT_TRUE(apoio::responder_capa(r, apoio::foto_degrade()));
  r.pendentes.clear();
  for (int quadro = 0; quadro < 12; ++quadro) {
    SCOPED_TRACE(quadro);
    c.capa = quadro != 5 && quadro != 6;
    c.cor = quadro == 9 ? "#30a0f0" : widget::modelo::padrao_config_widget().cor;
    for (size_t i = 0; i < est.barras.size(); ++i) est.barras[i] = 0.5 + 0.45 * std::sin(i * 0.37 + quadro);
    widget::motor::suavizar_barras(r, c, est, 0.05, 2 + quadro * 0.05);
    auto fresco = r;
    fresco.visual.reset();
    const auto l = layout();
    const ImagemPil esperado = visual(widget::motor::renderizar(fresco, c, e, l, est, true));
    EXPECT_EQ(visual(widget::motor::renderizar(r, c, e, l, est, true)), esperado);
  }
}

TEST_F(Render, CamadaDeTitulo) {
  c.titulo = true;
  c.capa = false;
  const auto l = layout();
  est.artista = "Artista";
  widget::motor::renderizar(r, c, e, l, est, true);
  EXPECT_EQ(apoio::pendente(r, "titulo"), nullptr);  // no title: nothing asked
  est.titulo = "Faixa";
  est.artista = "";
  EXPECT_EQ(widget::motor::renderizar(r, c, e, l, est, true).size(), 1u);
  const auto* p = apoio::pendente(r, "titulo");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dados["texto"], "Faixa");
  est.artista = "Artista";
  widget::motor::renderizar(r, c, e, l, est, true);
  EXPECT_EQ(r.pendentes.back().dados["texto"], "Faixa · Artista");
  ASSERT_TRUE(widget::motor::receber_asset(r, r.pendentes.back().chave, "titulo", json::Valor{{"w", 2}, {"h", 2}},
                                           std::string(16, '\x7f'))
                  .has_value());
  r.pendentes.clear();
  widget::motor::invalidar_cache(r);  // kept across settings changes
  const auto camadas = widget::motor::renderizar(r, c, e, l, est, true);
  ASSERT_EQ(camadas.size(), 2u);
  EXPECT_EQ(camadas[1].nome, "titulo");
  EXPECT_EQ(camadas[1].id, "Faixa|Artista|50");
  EXPECT_EQ(camadas[1].x, l.titulo_x);
  EXPECT_EQ(camadas[1].y, l.titulo_y);
  EXPECT_TRUE(r.pendentes.empty());
}

TEST(ComporFinal, RegiaoRecortaEmOrdem) {
  widget::janela::LayoutWidget l;
  l.largura = 6;
  l.altura = 4;
  auto cheia = [](size_t w, size_t h, uint8_t r) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < w * h; ++i) b.insert(b.end(), {r, 0, 0, 255});
    return widget::motor::compartilhar_imagem(pil::imagem_de_bytes(std::move(b), w, h, 4));
  };
  const std::vector<widget::motor::CamadaWidget> camadas{{"1", "visual", cheia(4, 4, 10), -2, 0},
                                                         {"2", "titulo", cheia(3, 2, 20), 3, 3}};
  const auto tudo = widget::perf::compor_final(camadas, l);
  ASSERT_EQ(tudo.largura, 6u);
  auto px = [](const ImagemPil& i, size_t x, size_t y) { return i.bytes[(y * i.largura + x) * 4]; };
  EXPECT_EQ(px(tudo, 0, 0), 10);
  EXPECT_EQ(px(tudo, 1, 3), 10);
  EXPECT_EQ(px(tudo, 2, 0), 0);
  EXPECT_EQ(px(tudo, 3, 3), 20);
  EXPECT_EQ(px(tudo, 5, 3), 20);
  EXPECT_EQ(px(tudo, 5, 2), 0);
  const auto parte = widget::perf::compor_final(camadas, l, widget::perf::Regiao{1, 2, 5, 4});
  ASSERT_EQ(parte.largura, 4u);
  ASSERT_EQ(parte.altura, 2u);
  EXPECT_EQ(px(parte, 0, 0), 10);
  EXPECT_EQ(px(parte, 1, 0), 0);
  EXPECT_EQ(px(parte, 2, 1), 20);
}

// The layers pasted one by one onto a transparent picture of the region:
// what the composition must give, byte for byte, its first layer included.
ImagemPil colados(const std::vector<widget::motor::CamadaWidget>& camadas, const widget::perf::Regiao& g) {
  const auto w = static_cast<size_t>(g.x1 - g.x0), h = static_cast<size_t>(g.y1 - g.y0);
  ImagemPil saida = pil::imagem_de_bytes(std::vector<uint8_t>(w * h * 4), w, h, 4);
  for (const auto& c : camadas) pil::colar(saida, *c.imagem, c.x - g.x0, c.y - g.y0);
  return saida;
}

// Pixels of every kind: transparent with a colour left in them, opaque and
// partly transparent, in a pattern that shows a misplaced row or column.
widget::motor::Imagem variada(size_t w, size_t h, uint32_t semente) {
  std::vector<uint8_t> b(w * h * 4);
  for (size_t i = 0; i < w * h; ++i) {
    const uint32_t v = static_cast<uint32_t>(i) * 2654435761u + semente;
    const uint8_t alfas[] = {0, 0, 255, 1, 128, 254, 255, 77};
    b[i * 4] = static_cast<uint8_t>(v >> 8);
    b[i * 4 + 1] = static_cast<uint8_t>(v >> 16);
    b[i * 4 + 2] = static_cast<uint8_t>(v >> 24);
    b[i * 4 + 3] = alfas[(v >> 5) % 8];
  }
  return widget::motor::compartilhar_imagem(pil::imagem_de_bytes(std::move(b), w, h, 4));
}

// The first layer goes onto the cleared picture without a blend: the same
// bytes as pasting every layer, whether the layers are clipped by the
// region, lie outside it or overlap, into a buffer that held another
// frame's bytes or into a new one.
TEST(ComporFinal, PrimeiraCamadaComoColada) {
  widget::janela::LayoutWidget l;
  l.largura = 23;
  l.altura = 17;
  struct Caso {
    const char* nome;
    std::vector<widget::motor::CamadaWidget> camadas;
    widget::perf::Regiao g;
  };
  const auto a = variada(13, 11, 1), b = variada(9, 5, 2), c = variada(30, 20, 3);
  const std::vector<Caso> casos{
      {"dentro", {{"1", "visual", a, 4, 3}}, {0, 0, 23, 17}},
      {"recortada nas bordas", {{"1", "visual", c, -4, -2}}, {0, 0, 23, 17}},
      {"sobreposta", {{"1", "visual", a, 2, 1}, {"2", "titulo", b, 6, 8}}, {0, 0, 23, 17}},
      {"regiao dentro da camada", {{"1", "visual", a, 2, 1}, {"2", "titulo", b, 6, 8}}, {5, 4, 12, 10}},
      {"primeira fora da regiao", {{"1", "visual", a, 0, 0}, {"2", "titulo", b, 14, 12}}, {14, 12, 23, 17}},
      {"nenhuma na regiao", {{"1", "visual", b, 0, 0}}, {10, 10, 20, 16}},
  };
  for (const auto& caso : casos) {
    ImagemPil saida = pil::imagem_de_bytes(std::vector<uint8_t>(23 * 17 * 4, 0xab), 23, 17, 4);
    widget::perf::compor_final(caso.camadas, l, caso.g, saida);
    const ImagemPil esperado = colados(caso.camadas, caso.g);
    EXPECT_EQ(saida, esperado) << caso.nome;
    EXPECT_EQ(widget::perf::compor_final(caso.camadas, l, caso.g), esperado) << caso.nome << ", novo";
  }
}

// Writes frames of typical settings as PNGs (PRAVEX_QUADROS names the
// folder; the system's temporary folder otherwise) so they can be looked at.
TEST_F(Render, QuadrosDeExemplo) {
  const auto pasta = std::filesystem::path(std::getenv("PRAVEX_QUADROS") ? std::getenv("PRAVEX_QUADROS")
                                                                         : std::filesystem::temp_directory_path()) /
                     "quadros_widget";
  std::filesystem::create_directories(pasta);
  struct Exemplo {
    const char* nome;
    const char* estilo;
    const char* forma;
    const char* cor;
  };
  for (const auto& ex :
       {Exemplo{"barras", "barras", "redonda", "#c77bff"}, Exemplo{"pontos", "pontos", "quadrada", "#33ccff"},
        Exemplo{"onda", "onda", "disco", "capa"}}) {
    c.estilo = ex.estilo;
    c.forma = ex.forma;
    c.cor = ex.cor;
    tocar_com_onda();
    const auto l = layout();
    widget::motor::renderizar(r, c, e, l, est, true);
    // The cover as the main process would answer it.
    ASSERT_TRUE(apoio::responder_capa(r, apoio::foto_degrade()));
    r.angulo_capa = 30;
    const auto camadas = widget::motor::renderizar(r, c, e, l, est, true);
    const auto quadro = widget::perf::compor_final(camadas, l);
    EXPECT_GT(opacos(quadro), quadro.largura * quadro.altura / 10) << ex.nome;
    const auto png = apps::codificar_png(
        ImagemRgba{quadro.bytes, static_cast<uint32_t>(quadro.largura), static_cast<uint32_t>(quadro.altura)});
    ASSERT_TRUE(png);
    std::ofstream(pasta / (std::string(ex.nome) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
}

}  // namespace

namespace {

// Every queued request answered by the main process's asset server, as the
// frame loop and the host do between two frames.
void responder_pendentes(widget::motor::EstadoRender& r, letra::CacheFontes& fontes,
                         const std::optional<ImagemRgba>& capa) {
  auto pendentes = std::move(r.pendentes);
  r.pendentes.clear();
  for (const auto& p : pendentes) {
    const auto m = widget::responder_peca(
        fontes, capa, json::Valor{{"t", "pede"}, {"chave", p.chave}, {"tipo", p.tipo}, {"dados", p.dados}});
    ASSERT_TRUE(widget::motor::receber_asset(r, m.json["chave"].get<std::string>(), m.json["tipo"].get<std::string>(),
                                             m.json["h"], m.payload)
                    .has_value())
        << p.chave;
  }
}

TEST_F(Render, QuadroComTituloELetraDoServidorDeAssets) {
  c.titulo = true;
  c.letra = true;
  c.pos = "centro";
  e.adiantar = 0;
  est.titulo = "Noite";
  est.artista = "Banda";
  est.pos = 12;
  r.linhas = {{10.0, "Quando a noite cai"}, {14.0, "a cidade dorme"}};
  tocar(0.4);
  letra::CacheFontes fontes(nullptr, nullptr);
  ImagemRgba capa{std::vector<uint8_t>(32 * 32 * 4, 200), 32, 32};
  const auto l = layout();
  widget::motor::renderizar(r, c, e, l, est, true);
  responder_pendentes(r, fontes, capa);
  const auto camadas = widget::motor::renderizar(r, c, e, l, est, true);
  ASSERT_EQ(camadas.size(), 3u);
  EXPECT_EQ(camadas[1].nome, "titulo");
  EXPECT_EQ(camadas[2].nome, "letra");
  // The title's font is a system font file, absent here: its picture is
  // blank but laid where the layout puts it.
  EXPECT_EQ(camadas[1].imagem->largura, static_cast<size_t>(l.titulo_largura));
  EXPECT_EQ(camadas[1].y, l.titulo_y);
  EXPECT_GT(opacos(*camadas[2].imagem), 100u);
  const auto quadro = widget::perf::compor_final(camadas, l);
  const auto pasta = std::filesystem::path(std::getenv("PRAVEX_QUADROS") ? std::getenv("PRAVEX_QUADROS")
                                                                         : std::filesystem::temp_directory_path()) /
                     "quadros_widget";
  std::filesystem::create_directories(pasta);
  const auto png = apps::codificar_png(
      ImagemRgba{quadro.bytes, static_cast<uint32_t>(quadro.largura), static_cast<uint32_t>(quadro.altura)});
  ASSERT_TRUE(png);
  std::ofstream(pasta / "letra_titulo.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

}  // namespace
