// The overlay over Qt: text in the program's fonts, the frameless window, and
// the whole picture (written as PNG files when PRAVEX_CAPTURA_MOSTRADOR names
// a folder, to be looked at).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <fstream>

#include "app/mostrador/janela_qt.h"
#include "app/mostrador/sobreposicao.h"
#include "nucleo/apps/icones.h"
#include "nucleo/graficos/desenhos.h"
#include "nucleo/graficos/volume.h"
#include "nucleo/mostrador/icones.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

// Checks the Qt side of the overlay: text turned into coverage masks, the window's flags and
// opacity, and the painted window against the picture the renderer draws. The window tests go
// through a context built over a simulated machine, then look the real widget up by its title. The
// last test calls the renderer directly, without a window, and hands its pictures to the PNG
// writer when a folder is given. A failed encoding ends only that writer call, and the test goes
// on to the next picture.
void gravar(const char* pasta, const std::string& nome, const ImagemRgba& img) {
  const auto png = apps::codificar_png(img);
  ASSERT_TRUE(png);
  std::ofstream(std::string(pasta) + "/" + nome + ".png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
}

// An empty mask counts as 0, because max_element would return end() there and dereferencing it is
// undefined.
uint8_t maior(const mostrador::MascaraTexto& m) {
  return m.cobertura.empty() ? 0 : *std::max_element(m.cobertura.begin(), m.cobertura.end());
}

TEST(TextoQt, FontesDoPrograma) {
  const auto texto = mostrador::rasterizar_texto_qt("50%", "Segoe UI", 12, mostrador::peso_negrito);
  EXPECT_GT(texto.largura, 12u);
  EXPECT_GE(texto.altura, 12u);
  // The mask holds one coverage value per pixel, with no padding between rows.
  EXPECT_EQ(texto.cobertura.size(), texto.largura * texto.altura);
  // A peak above 200 out of 255 asks for nearly solid strokes, so a blank or faint mask fails
  // while antialiased edges remain free to vary.
  EXPECT_GT(maior(texto), 200);
  const auto glifo = mostrador::rasterizar_texto_qt("\xee\x9d\xa7", "Segoe MDL2 Assets", 40, mostrador::peso_normal);
  EXPECT_GT(maior(glifo), 200) << "the volume icon's stand-in glyph";
  // Empty text still gives a mask one pixel wide, not zero.
  EXPECT_EQ(mostrador::rasterizar_texto_qt("", "Segoe UI", 12, 400).largura, 1u);
}

TEST(JanelaQt, MostraSemFocoEEsconde) {
  apoio::MaquinaTemporaria m;
  mostrador::ContextoMostrador ctx = mostrador::criar_mostrador_qt(m.sistema());
  mostrador::mostrar(ctx, {true, 100, "mic", {}, 1, false}, {});
  ASSERT_TRUE(ctx.janela->janela);
  EXPECT_TRUE(ctx.janela->janela->visivel());
  const QWidget* w = nullptr;
  // The overlay interface gives no access to its widget, so the title is the only handle used
  // here. With no match w stays null and the assertion below stops the test.
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->windowTitle() == "PRAVEX Overlay") w = t;
  ASSERT_TRUE(w);
  // Together these flags let clicks fall through to whatever is below, keep keyboard focus where
  // it was, and hold the overlay above other windows.
  EXPECT_TRUE(w->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  // One alpha step is 1/255, about 0.004, so the tolerance allows roughly two steps of rounding.
  EXPECT_NEAR(w->windowOpacity(), 245 / 255.0, 0.01);
  EXPECT_TRUE(ctx.espera->ativo());
  // Hiding keeps the widget alive, which is why w can still be asked for its visibility
  // afterwards.
  ctx.janela->janela->esconder();
  EXPECT_FALSE(w->isVisible());
}

// What the overlay window shows, as the window itself paints it, is the
// renderer's picture to the byte, showing after showing through the kept
// layers: a value change, the mute key, another style, another scale.
TEST(JanelaQt, TelaIgualAoQuadroDoDesenho) {
  apoio::MaquinaTemporaria m;
  mostrador::ContextoMostrador ctx = mostrador::criar_mostrador_qt(m.sistema());
  const mostrador::EstiloMostrador escuro = mostrador::estilo_config(json::Valor{{"tema", "pravex"}});
  mostrador::EstiloMostrador barra = mostrador::estilo_config(json::Valor{{"tema", "claro"}});
  barra.barra = true;
  // The order matters: one context serves all the cases, so each is painted over what the previous
  // one left, and a stale layer would differ from the picture drawn from scratch below.
  const std::pair<mostrador::EstadoMostrador, mostrador::EstiloMostrador> casos[] = {
      {{true, 96, "master", {}, 1, false}, escuro}, {{true, 30, "master", {}, 1, false}, escuro},
      {{true, 30, "master", {}, 1, true}, escuro},  {{true, 70, "mic", {}, 1, false}, barra},
      {{true, 70, "mic", {}, 1.5f, false}, barra},
  };
  mostrador::CacheIconesAlvo icones;
  for (const auto& [estado, estilo] : casos) {
    SCOPED_TRACE(estado.valor);
    mostrador::mostrar(ctx, estado, estilo);
    ASSERT_TRUE(ctx.janela->janela);
    // The icon's side follows the scale: 34 at scale 1, 51 at 1.5. It has to match the size the
    // window uses, or the two pictures would differ in the icon alone.
    const uint32_t lado = uint32_t(std::lround(34 * estado.escala));
    const ImagemRgba icone = mostrador::icone_app(icones, ctx.janela->servicos.icones, estado.nome, {}, lado);
    const ImagemRgba quadro = mostrador::desenhar_mostrador(estado, estilo, icone, mostrador::rasterizar_texto_qt);
    // This QImage only borrows the pixels of quadro, with rows of width * 4 bytes; the conversion
    // makes the copy that is kept. Both sides end in the same format so that equality compares
    // pixels.
    const QImage esperado = QImage(quadro.pixels.data(), int(quadro.largura), int(quadro.altura),
                                   int(quadro.largura) * 4, QImage::Format_RGBA8888)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QWidget* w = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->windowTitle() == "PRAVEX Overlay") w = t;
    ASSERT_TRUE(w);
    // grab() paints the widget without the window's opacity, so the 245 alpha does not enter the
    // comparison.
    const QImage tela = w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(tela.size(), esperado.size());
    EXPECT_TRUE(tela == esperado);
    // Hidden, the next request draws at once instead of coalescing.
    ctx.janela->janela->esconder();
  }
}

TEST(JanelaQt, Captura) {
  const char* pasta = std::getenv("PRAVEX_CAPTURA_MOSTRADOR");
  apoio::MaquinaTemporaria m;
  mostrador::FontesIcone fontes{m.sistema(), mostrador::rasterizar_texto_qt, {}};
  mostrador::CacheIconesAlvo cache;
  struct Caso {
    const char* nome;
    mostrador::EstadoMostrador estado;
    bool barra, claro;
    const char* cor;
  };
  const Caso casos[] = {
      {"redondo", {true, 96, "master", {}, 1, false}, false, false, "roxo"},
      {"redondo_mudo", {true, 100, "app:spotify.exe", {}, 1.5f, true}, false, false, "roxo"},
      {"redondo_claro", {true, 40, "mic", {}, 1, false}, false, true, "laranja"},
      {"barra", {true, 64, "app:jogo.exe", {}, 1, false}, true, false, "azul"},
  };
  for (const Caso& c : casos) {
    // The configuration chooses only the theme; shape and accent are then set straight on the
    // parsed style.
    mostrador::EstiloMostrador e = mostrador::estilo_config(json::Valor{{"tema", c.claro ? "claro" : "pravex"}});
    e.barra = c.barra;
    e.cor = c.cor;
    const uint32_t lado = uint32_t(std::lround(34 * c.estado.escala));
    const ImagemRgba icone = mostrador::icone_app(cache, fontes, c.estado.nome, {}, lado);
    const ImagemRgba img = mostrador::desenhar_mostrador(c.estado, e, icone, mostrador::rasterizar_texto_qt);
    ASSERT_GT(img.largura, 0u);
    // Drawing and the size check run with or without a folder; only the writing depends on it.
    if (pasta) gravar(pasta, c.nome, img);
  }
  // The pictures below carry no checks of their own, so without a folder there is nothing left to
  // do.
  if (!pasta) return;
  // The theme's pictures, for the same look.
  for (uint8_t tema = 0; tema < 3; ++tema) {
    // The theme number goes into the file name, as in anel_0 to anel_2; without it each theme
    // would overwrite the one before.
    const std::string t = std::to_string(tema);
    gravar(pasta, "anel_" + t, graficos::desenhar_anel(tema, {240, 90, true, false, 100}));
    gravar(pasta, "anel_mudo_" + t, graficos::desenhar_anel(tema, {140, 90, false, true, std::nullopt}));
    gravar(pasta, "deslizante_" + t, graficos::desenhar_deslizante(tema, {240, 90, true, false, 100}));
    gravar(pasta, "lateral_" + t, graficos::desenhar_cartao_lateral(188, tema));
    gravar(pasta, "botao_" + t, graficos::desenhar_botao_redondo(tema, true));
  }
  gravar(pasta, "tocar",
         graficos::desenhar_botao_midia(graficos::BotaoMidia::tocar, 42, {255, 255, 255}, std::nullopt));
  // The float literal matters in 62.0f / 255: it gives about 0.243, where integer division would
  // give 0.
  gravar(pasta, "proxima",
         graficos::desenhar_botao_midia(graficos::BotaoMidia::proxima, 34, {192, 190, 226},
                                        graficos::Destaque{{190, 180, 255}, 62.0f / 255}));
  gravar(pasta, "moldura", graficos::desenhar_moldura_tracejada(200, 120, true));
  gravar(pasta, "cartao", graficos::desenhar_cartao_mascarado(178, 483, 14, 18, 0));
}

}  // namespace
