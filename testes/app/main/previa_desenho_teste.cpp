/*
 * Draws the widget preview frame by frame and checks the picture, texts and positions it returns.
 * Most tests go through quadro(), which hands desenhar_previa_widget a sample for time t, the
 * settings and an EstadoPrevia, then returns the resulting record. The state carries fades and
 * covers from one frame to the next, so tests that need full opacity first draw frames up to 0.5
 * s. Another path runs quadro_previa with a recording root, to see when the property is written.
 * The last test steps the preview and a widget window through the same samples and compares their
 * pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "app/janela/raiz_gravadora.h"
#include "app/main/previa_widget.h"
#include "app/main/roda.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/widget/janela_layout.h"
#include "nucleo/widget/modelo.h"
#include "nucleo/widget/processo.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using app::janela::Estrutura;
using app::main::AjustesPrevia;
using app::main::EstadoPrevia;
using json::Valor;

// Layouts expected from this page are bounded by 20 less, that is 680 wide, and by 194 in height.
constexpr double largura_pagina = 700;

// Lays the overrides over the defaults key by key, so a test names just the settings it is about
// and the others keep their default.
AjustesPrevia ajustes(const Valor& widget = Valor::object(), const Valor& letra = Valor::object()) {
  AjustesPrevia a = app::main::padrao_ajustes_previa();
  a.widget.update(widget);
  a.letra.update(letra);
  return a;
}

// An opaque RGBA square of 64 by 64, 16384 bytes. One flat colour lets a single pixel tell which
// cover was drawn, however it was scaled.
ImagemRgba capa_solida(uint8_t r, uint8_t g, uint8_t b) {
  ImagemRgba c;
  c.largura = c.altura = 64;
  for (uint32_t i = 0; i < 64 * 64; ++i) c.pixels.insert(c.pixels.end(), {r, g, b, 255});
  return c;
}

// One frame at t on a state that persists across calls; `nova` as the shell
// says it when the cover id changed.
Estrutura quadro(EstadoPrevia& estado, const AjustesPrevia& a, double t, const ImagemRgba* capa = nullptr,
                 uint64_t capa_id = 0, bool nova = false, double largura = largura_pagina) {
  const auto amostra = app::main::amostra_widget(t, "", "", capa_id);
  // The step is fixed at 1/30 s whatever t is, so callers that animate must also advance t by 1/30
  // for the two to agree.
  const app::main::QuadroPrevia q{estado, a, amostra, 1.0 / 30, t, largura, capa, nova};
  auto e = app::main::desenhar_previa_widget(q);
  // An ASSERT cannot be used in a function that returns a value. A failed draw is recorded here
  // and the test goes on with an empty record.
  EXPECT_TRUE(e);
  return e.value_or(Estrutura{});
}

// These readers ask the variant for one exact type: a field that holds another type throws and
// fails the test instead of being converted.
double numero(const Estrutura& e, const char* campo) { return std::get<double>(e.at(campo)); }
bool logico(const Estrutura& e, const char* campo) { return std::get<bool>(e.at(campo)); }
const std::string& texto(const Estrutura& e, const char* campo) { return std::get<std::string>(e.at(campo)); }
// The reference points at the image the record refers to, so it must not be used once that record
// is replaced or gone.
const ImagemRgba& imagem(const Estrutura& e) {
  const auto& i = std::get<app::janela::Imagem>(e.at("imagem"));
  // With no image there is nothing to return a reference to; the exception makes the test fail
  // here.
  if (!i) throw std::logic_error("sem imagem");
  return *i;
}
// Points at the four RGBA bytes of a pixel in rows stored without padding. In a picture 64 wide,
// (1, 1) starts at byte (64 + 1) * 4 = 260. Both coordinates must lie inside the picture.
const uint8_t* pixel(const ImagemRgba& i, int64_t x, int64_t y) {
  return &i.pixels[(static_cast<std::size_t>(y) * i.largura + static_cast<std::size_t>(x)) * 4];
}

TEST(DesenharPreviaWidget, CapaPedidaEAtendidaNoMesmoQuadro) {
  EstadoPrevia estado;
  const auto a = ajustes();
  const auto capa = capa_solida(220, 20, 30);
  Estrutura e;
  // `nova` is true on the first frame alone, because cover id 9 stays the same after it.
  for (int i = 0; i <= 15; ++i) e = quadro(estado, a, i / 30.0, &capa, 9, i == 0);  // past the 0.4 s fade-in
  // The scale is size / 400 + 0.45, so 0.7 belongs to size 100: 0.25 + 0.45.
  const auto l = widget::janela::calcular_layout(widget::modelo::padrao_config_widget(), 0.7,
                                                 widget::janela::Limites{largura_pagina - 20, 194});
  const ImagemRgba& img = imagem(e);
  ASSERT_EQ(img.largura, static_cast<uint32_t>(l.largura));
  ASSERT_EQ(img.altura, static_cast<uint32_t>(l.altura));
  ASSERT_EQ(img.pixels.size(), std::size_t{img.largura} * img.altura * 4);
  EXPECT_EQ(numero(e, "imagem_largura"), l.largura);
  // Centred across the page and about 105 px down.
  EXPECT_NEAR(2 * numero(e, "imagem_x") + l.largura, largura_pagina, 1);
  // The slack of 1 leaves room for whole-pixel placement: with an odd height the exact centre
  // falls on half a pixel.
  EXPECT_NEAR(numero(e, "imagem_y") + l.altura / 2.0, 105, 1);

  // The cover sits at the ring's centre, in its own colours, in this very frame.
  ASSERT_FALSE(estado.cache_render->capas.empty());
  EXPECT_TRUE(estado.cache_render->pendentes.empty());
  const uint8_t* centro = pixel(img, l.ancora_x, l.ancora_y);
  // The bounds are loose around the cover's red 220 and green 20, to allow for scaling and
  // blending. The alpha of 255 below also needs the fade-in to be over.
  EXPECT_GT(centro[0], 180);
  EXPECT_LT(centro[1], 60);
  EXPECT_EQ(centro[3], 255);
  // Outside the ring the picture is transparent, the corners included.
  EXPECT_EQ(pixel(img, 0, 0)[3], 0);

  // The picture is kept under a fixed name for looking at by eye; each run overwrites it.
  const auto arquivo = std::filesystem::temp_directory_path() / "pravex_previa_widget.png";
  // QImage wraps these bytes without copying them, so it has to be saved before `e` is replaced
  // below. The row length is passed because the rows have no padding.
  const QImage q(img.pixels.data(), static_cast<int>(img.largura), static_cast<int>(img.altura),
                 static_cast<qsizetype>(img.largura) * 4, QImage::Format_RGBA8888);
  EXPECT_TRUE(q.save(QString::fromStdString(arquivo.string())));

  // Another cover replaces the first in the cache and in the picture.
  const auto verde = capa_solida(10, 200, 40);
  // Frame 16 goes on from frame 15 on the same state. The new id comes with `nova` set, as on the
  // first cover's first frame.
  e = quadro(estado, a, 16 / 30.0, &verde, 10, true);
  EXPECT_EQ(estado.cache_render->capa_id, 10u);
  // The image is fetched again because `img` and `centro` refer to the record that was just
  // replaced. The old red cover would fail both bounds below: its green is 20 and its red 220.
  const uint8_t* novo = pixel(imagem(e), l.ancora_x, l.ancora_y);
  EXPECT_GT(novo[1], 150);
  EXPECT_LT(novo[0], 60);
}

// Each row of the table is drawn once at t = 0 on a fresh state, and the text fields of the record
// are compared with it. The later blocks check the lyric size, a very narrow page and the opacity.
TEST(DesenharPreviaWidget, TextosCorAlinhamentoEOpacidade) {
  struct Caso {
    Valor widget, letra;
    // Expected values of tem_titulo and tem_letra.
    bool titulo, letra_presente;
    // Expected letra_alinhamento: 2 for the default position, 1 for "centro" and 0 for "dir".
    double alinhamento;
    const char* cor;
    // Null skips the comparison of the lyric's text.
    const char* texto_letra;
  };
  // A hex colour is passed on as given, while "verde", which is not in that form, ends as white.
  // "capa" gives #ff9a6b here, where quadro() is called without a cover.
  const Caso casos[] = {
      {Valor::object(), Valor::object(), false, false, 2, "#ffffff", "Letra da música aparecendo aqui ♪"},
      {{{"titulo", true}, {"letra", true}},
       {{"caixa", true}, {"cor", "capa"}},
       true,
       true,
       2,
       "#ff9a6b",
       "LETRA DA MÚSICA APARECENDO AQUI ♪"},
      {{{"letra", true}, {"pos", "centro"}}, {{"cor", "#00c0a0"}}, false, true, 1, "#00c0a0", nullptr},
      {{{"letra", true}, {"pos", "dir"}, {"titulo", true}}, {{"cor", "verde"}}, true, true, 0, "#ffffff", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(json::compacto(c.widget));
    EstadoPrevia estado;
    const auto a = ajustes(c.widget, c.letra);
    const Estrutura e = quadro(estado, a, 0);
    EXPECT_EQ(logico(e, "tem_titulo"), c.titulo);
    EXPECT_EQ(logico(e, "tem_letra"), c.letra_presente);
    // The title's text is filled in even when tem_titulo is false. The first row shows the same
    // for the lyric.
    EXPECT_EQ(texto(e, "titulo"), "Nome da música · Artista");
    if (c.texto_letra) {
      EXPECT_EQ(texto(e, "letra"), c.texto_letra);
    }
    EXPECT_EQ(texto(e, "letra_cor"), c.cor);
    EXPECT_EQ(numero(e, "letra_alinhamento"), c.alinhamento);
    const double x0 = numero(e, "imagem_x"), y0 = numero(e, "imagem_y");
    const double direita = x0 + numero(e, "imagem_largura"), base = y0 + numero(e, "imagem_altura");
    // A shown text lies inside the widget's picture, with a readable size.
    if (c.titulo) {
      EXPECT_GE(numero(e, "titulo_x"), x0);
      EXPECT_LE(numero(e, "titulo_x") + numero(e, "titulo_largura"), direita);
      EXPECT_GT(numero(e, "titulo_y"), y0);
      EXPECT_LE(numero(e, "titulo_y") + numero(e, "titulo_altura"), base);
      EXPECT_GE(numero(e, "titulo_tamanho"), 8);
    }
    if (c.letra_presente) {
      EXPECT_GE(numero(e, "letra_x"), x0);
      EXPECT_LE(numero(e, "letra_x") + numero(e, "letra_largura"), direita);
      EXPECT_GE(numero(e, "letra_y"), y0);
      EXPECT_GT(numero(e, "letra_largura"), 0);
      EXPECT_GT(numero(e, "letra_tamanho"), 8);
    }
    EXPECT_LE(direita, largura_pagina);
  }

  // The lyric size follows the style's `tam`, read within 60 to 160 %.
  EstadoPrevia e1, e2;
  // This is the size at the default `tam`, which has to stand for 100 % for the ratios below to
  // hold.
  const double normal = numero(quadro(e1, ajustes({{"letra", true}}), 0), "letra_tamanho");
  const double maior = numero(quadro(e2, ajustes({{"letra", true}}, {{"tam", 160}}), 0), "letra_tamanho");
  EXPECT_DOUBLE_EQ(maior, 1.6 * normal);
  EstadoPrevia e3, e5;
  EXPECT_DOUBLE_EQ(numero(quadro(e3, ajustes({{"letra", true}}, {{"tam", 1}}), 0), "letra_tamanho"), 0.6 * normal);
  // 1e19 is beyond a signed 64-bit integer (about 9.2e18), so converting to one before applying
  // the limit would not give 160 %.
  EXPECT_DOUBLE_EQ(numero(quadro(e5, ajustes({{"letra", true}}, {{"tam", 1e19}}), 0), "letra_tamanho"), 1.6 * normal);

  // A window narrower than the margin still gets a consistent record.
  EstadoPrevia e4;
  // A width of 10 less the margin of 20 is negative. The record must still state the size of the
  // picture it carries.
  const Estrutura estreita = quadro(e4, ajustes({{"letra", true}}), 0, nullptr, 0, false, 10);
  EXPECT_EQ(imagem(estreita).largura, numero(estreita, "imagem_largura"));
  EXPECT_EQ(imagem(estreita).altura, numero(estreita, "imagem_altura"));

  // `opac` scales every pixel's alpha.
  EstadoPrevia cheia, meia;
  Estrutura opaca, translucida;
  // Both states take the same steps past the fade-in, so opacity is the one thing that differs
  // between the two pictures.
  for (int i = 0; i <= 15; ++i) {
    opaca = quadro(cheia, ajustes(), i / 30.0);
    translucida = quadro(meia, ajustes({{"opac", 50}}), i / 30.0);
  }
  const auto& io = imagem(opaca);
  const auto& it = imagem(translucida);
  ASSERT_EQ(io.pixels.size(), it.pixels.size());
  int maximo = 0;
  // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
  for (std::size_t i = 3; i < io.pixels.size(); i += 4) {
    // 50 % becomes 128 of 255, so an alpha of 255 turns into 128 and one of 100 into about 50. The
    // slack of 1 covers rounding.
    EXPECT_NEAR(it.pixels[i], io.pixels[i] * 128 / 255.0, 1) << i;
    maximo = std::max<int>(maximo, io.pixels[i]);
  }
  // Two blank pictures would pass the loop above; a fully opaque pixel shows there was something
  // to compare.
  EXPECT_EQ(maximo, 255);
}

// quadro_previa draws again but writes the property only when the record differs. The first half
// uses settings whose picture stands still, the second half the moving defaults.
TEST(DesenharPreviaWidget, QuadroIgualNaoReescreveAPropriedade) {
  apoio::MaquinaTemporaria m;
  // This has to be in place before the first frame, which reads the settings and keeps them in
  // tela.previa.
  m.escrever(caminho::juntar(apoio::pasta_dados, "widget.json"),
             R"({"estilo":"off","capa":false,"ondas":false,"brilho":0})");
  auto c = std::move(controlador::montar(m.sistema(), Valor::object(), [] {}).controlador);
  app::janela::RaizGravadora raiz;
  app::vinculo::EstadoTela tela;
  tela.raiz = &raiz;
  app::main::previa_travada().store(false);  // another test may have stalled the preview
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c),
                           app::main::desenhar_previa_widget, largura_pagina);
  ASSERT_FALSE(raiz.escritas.empty());
  ASSERT_TRUE(std::get<app::janela::Imagem>(raiz.previa_widget().at("imagem")));
  // Clearing the list makes the next check count the second frame's writes alone.
  raiz.escritas.clear();
  m.maquina().relogio().avancar(std::chrono::milliseconds(33));
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c),
                           app::main::desenhar_previa_widget, largura_pagina);
  EXPECT_TRUE(raiz.escritas.empty());
  // A moving sample does write.
  tela.previa.reset();
  // The cached settings went with tela.previa just above, so the next frame reads this file. With
  // no keys in it, the defaults apply.
  m.escrever(caminho::juntar(apoio::pasta_dados, "widget.json"), "{}");
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c),
                           app::main::desenhar_previa_widget, largura_pagina);
  // The first frame after the reset is not the one under test; what counts is the write 33 ms
  // later.
  raiz.escritas.clear();
  m.maquina().relogio().avancar(std::chrono::milliseconds(33));
  app::main::quadro_previa(tela, controlador::sistema(c), controlador::acesso_midia(c),
                           app::main::desenhar_previa_widget, largura_pagina);
  EXPECT_FALSE(raiz.escritas.empty());
}

// The widget window on a desktop whose work area is the preview's box, so
// that both fit the widget to the same bounds.
struct JanelaSemDesktop : widget::janela::PlataformaJanela {
  // Set for each case, since the window works out its scale from it.
  double pontos_por_polegada = 96;
  Ponteiro ponteiro() override { return {}; }
  bool propria_em(widget::janela::Ponto) override { return true; }
  bool outra_janela_em(widget::janela::Ponto) override { return false; }
  widget::janela::AreaTrabalho area_trabalho(widget::janela::Ponto) override {
    return {0, 0, static_cast<int64_t>(largura_pagina) - 20, 194};
  }
  double dpi() override { return pontos_por_polegada; }
  widget::janela::Ponto tamanho_tela() override { return {1920, 1080}; }
  // Reports success and keeps nothing: the test reads the window's own bitmap instead.
  bool atualizar(std::span<const uint8_t>, int64_t, int64_t, int32_t, int32_t, uint8_t,
                 std::optional<widget::perf::Regiao>) override {
    return true;
  }
  void fixar_dono(bool) override {}
  void deixar_passar_cliques(bool) override {}
  void menu_contexto(widget::janela::JanelaWidget&, widget::janela::Ponto) override {}
};

// The preview and the widget process draw one engine's frame: for the same
// settings, media state, size, scale and clock, the window's bitmap holds the
// preview's picture, premultiplied as the window takes it.
TEST(DesenharPreviaWidget, MesmoQuadroQueOProcessoDoWidget) {
  // The window's dpi is picked so that its scale, size / 100 x dpi / 96, is
  // the preview's, size / 400 + 0.45, to the last bit.
  struct Caso {
    const char* nome;
    Valor widget;
    double dpi;
  };
  // No cover, title or lyric: those are assets the widget asks the host for.
  const Caso casos[] = {
      {"barras", {{"capa", false}, {"tam", 60}}, 96},
      {"pontos com ondas", {{"capa", false}, {"estilo", "pontos"}, {"tam", 180}, {"cor", "#30c0ff"}}, 48},
      {"onda", {{"capa", false}, {"estilo", "onda"}, {"tam", 72}, {"brilho", 0}, {"ondas", false}}, 84},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto a = ajustes(c.widget);
    // The window's settings are read from the same document the preview gets, so the two cannot
    // drift apart.
    const auto cfg = widget::modelo::ler_config_widget(a.widget);
    ASSERT_TRUE(cfg);
    // For example, size 180 gives 0.45 + 0.45 = 0.9, and at 48 dpi 1.8 x 48 / 96 = 0.9. Size 72
    // gives 0.63, which needs 84 dpi.
    const double escala = cfg->tam / 400 + 0.45;
    // Compared exactly, because the bitmaps are compared byte for byte further down.
    ASSERT_EQ(cfg->tam / 100 * c.dpi / 96, escala);

    auto relogio = std::make_shared<plataforma::simulada::RelogioVirtual>();
    // `emissor` stays in scope for the whole case, so the sending end outlives the window that
    // owns the queue.
    auto [emissor, fila] = comum::canal<widget::janela::ItemFila>();
    JanelaSemDesktop desktop;
    desktop.pontos_por_polegada = c.dpi;
    widget::janela::JanelaWidget j = widget::janela::nova_janela(relogio, std::move(fila));
    // The window gets a plain pointer, so `desktop` is declared before it and destroyed after it.
    j.plataforma = &desktop;
    j.enviar = [](const json::Valor&) {};
    j.config = *cfg;

    EstadoPrevia estado;
    // Steps of 1/32 s are exact on both clocks.
    constexpr double passo = 1.0 / 32;
    ImagemRgba previa;
    for (int i = 1; i <= 20; ++i) {
      const double t = i * passo;
      const auto amostra = app::main::amostra_widget(t, "", "", 0);
      const app::main::QuadroPrevia q{estado, a, amostra, passo, t, largura_pagina, nullptr, false};
      const auto e = app::main::desenhar_previa_widget(q);
      ASSERT_TRUE(e);
      previa = imagem(*e);

      // 31,250,000 ns is 1/32 s. The clock moves before the window draws, so its frame i falls at
      // the same elapsed time as the preview's: frame 4 at 0.125 s.
      relogio->avancar(std::chrono::nanoseconds(31'250'000));
      // The sample is set directly and stamped with the present time, as if it had just arrived
      // from the host.
      j.est = amostra;
      j.ultimo_est = relogio->monotonico();
      widget::janela::quadro(j);
    }
    ASSERT_TRUE(j.layout);
    ASSERT_EQ(*j.layout,
              widget::janela::calcular_layout(*cfg, escala, widget::janela::Limites{largura_pagina - 20, 194}));
    ASSERT_EQ(j.bitmap_largura, previa.largura);
    ASSERT_EQ(j.bitmap_altura, previa.altura);
    // The preview's picture goes through the window's own conversion into a buffer of the same
    // size, so whole buffers can be compared with no tolerance.
    widget::janela::BitmapJanela esperado(j.bitmap.size());
    widget::janela::copiar_para_dib(esperado, j.bitmap_largura,
                                    ImagemPil{previa.pixels, previa.largura, previa.altura, 4}, 0, 0);
    EXPECT_EQ(j.bitmap, esperado);
  }
}

}  // namespace
