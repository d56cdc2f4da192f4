/*
 * Checks what a screen refresh writes to the root and the appearance for a given controller state,
 * page and media session. Most tests change the state through the fixture's short borrows,
 * refresh, and compare values or the names of the properties written; emptying that list just
 * before the refresh under test keeps earlier writes out. The cover and background drawing are
 * also tested alone, pixel by pixel. The last test runs the refresh on a real window and reads the
 * models back through Qt properties.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QQmlEngine>
#include <mutex>

#include "app/janela/janela_principal.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/atualizar_midia.h"
#include "nucleo/controlador/alertas.h"
#include "testes/apoio/imagens.h"
#include "testes/app/vinculo/apoio_tela.h"

namespace {

using apoio::TelaTeste;

// Adds helpers that put a media session, a card size or no session in place. They change state
// only; nothing reaches the root until `atualizar` or `midia` runs.
class Atualizar : public TelaTeste {
 protected:
  // A media session of `app` with a cover (or none).
  void sessao(const std::string& app, std::optional<std::vector<uint8_t>> capa = std::nullopt, uint64_t id = 0) {
    com_controlador([&](controlador::Controlador& c) {
      auto& m = *c.midia.midia;
      std::lock_guard g(m.trava);
      m.app = app;
      m.titulo = "Faixa";
      m.artista = "Artista";
      m.tocando = true;
      m.posicao = 12.5;
      m.duracao = 200;
      // Without a cover the pointer is null, not an empty buffer, and the id falls back to 0 by
      // default.
      m.capa = capa ? std::make_shared<const std::vector<uint8_t>>(*capa) : nullptr;
      m.capa_id = id;
    });
  }
  // The media block alone: on the Início page the home layout, run before
  // it, sets the card's size from the window.
  void midia() {
    com_controlador([&](controlador::Controlador& c) {
      // Borrows the controller first and the screen second, both held during the call, in the same
      // order as the full refresh.
      com_tela([&](app::vinculo::EstadoTela& t) { app::vinculo::atualizar_midia(t, c); });
    });
  }
  void cartao_midia(int32_t largura, int32_t altura) {
    com_tela([&](app::vinculo::EstadoTela& t) {
      t.tem_cartao_midia = true;
      t.largura_cartao_midia = largura;
      t.altura_cartao_midia = altura;
    });
  }
  void sem_sessao() {
    com_controlador([&](controlador::Controlador& c) {
      std::lock_guard g(c.midia.midia->trava);
      // Clears the app alone. Title, artist and cover stay in the session, so the block must go by
      // the app to tell that nothing is playing.
      c.midia.midia->app.reset();
    });
  }
};

TEST_F(Atualizar, ContaSoOsAlertasNaoLidos) {
  atualizar();
  EXPECT_EQ(raiz.notificacoes_nao_lidas(), 0);
  com_controlador([](controlador::Controlador& c) {
    for (int i = 0; i < 20; ++i) controlador::adicionar_alerta(c, std::to_string(i), "info", "t", "x");
    // Marks index 3 onwards as read, which leaves the alerts at 0, 1 and 2 unread and gives the
    // expected 3.
    for (std::size_t i = 3; i < c.agenda.alertas.size(); ++i) c.agenda.alertas[i].lida = true;
  });
  atualizar();
  EXPECT_EQ(raiz.notificacoes_nao_lidas(), 3);
}

TEST_F(Atualizar, EstiloDeslizanteSoComOTextoExato) {
  struct Caso {
    json::Valor valor;
    bool deslizante;
  };
  // A capital letter, a number and another style name all count as not sliding, so a value of the
  // wrong type must not make the refresh fail.
  const std::vector<Caso> casos{{"deslizante", true}, {"Deslizante", false}, {1, false}, {"circulo", false}};
  for (const auto& caso : casos) {
    com_controlador([&](controlador::Controlador& c) { c.config["estilo_volume"] = caso.valor; });
    atualizar();
    EXPECT_EQ(aparencia.estilo_deslizante(), caso.deslizante) << json::compacto(caso.valor);
    // The screen state remembers the style applied last, and it has to agree with the appearance
    // after each case.
    com_tela([&](app::vinculo::EstadoTela& t) { EXPECT_EQ(t.estilo_aplicado, caso.deslizante); });
  }
}

TEST_F(Atualizar, MedidoresDesligadosEsvaziamAsDuasImagens) {
  const auto imagem = std::make_shared<const ImagemRgba>(apoio::lisa(2, 2, 1, 2, 3));
  raiz.definir_imagem_visual_midia(imagem);
  raiz.definir_imagem_nivel_microfone(imagem);
  atualizar();  // `vu` missing counts as on: untouched
  // Compares pointers: the very same image must still be there, not an equal copy.
  EXPECT_EQ(raiz.imagem_visual_midia(), imagem);
  com_controlador([](controlador::Controlador& c) { c.config["vu"] = false; });
  atualizar();
  EXPECT_EQ(raiz.imagem_visual_midia(), nullptr);
  EXPECT_EQ(raiz.imagem_nivel_microfone(), nullptr);
}

TEST_F(Atualizar, StatusDoControle) {
  atualizar();
  EXPECT_FALSE(raiz.controle_conectado());
  EXPECT_EQ(raiz.status_controle(), "Procurando o controle…");
  conectar_midi(true, "PRAVEX TRIO MIDI 1");
  atualizar();
  EXPECT_TRUE(raiz.controle_conectado());
  // The shown name is the port name without its "MIDI 1" tail.
  EXPECT_EQ(raiz.status_controle(), "PRAVEX TRIO conectado");
}

TEST_F(Atualizar, SoOsBlocosDaPaginaAtual) {
  struct Caso {
    int pagina;
    std::vector<std::string> escritas, ausentes;
  };
  // For each page, the properties that must be written and those that must not. Pages 4 and 9 list
  // no block of their own; 9 shows that a number outside the usual pages still refreshes the
  // common status.
  const std::vector<Caso> casos{
      {0,
       {"canais", "imagem_volume_microfone", "midia_ativa"},
       {"imagem_volume_microfone_grande", "bandas_equalizador"}},
      {1, {"pode_adicionar_canal", "imagem_volume_microfone"}, {"midia_ativa"}},
      {2, {"imagem_volume_microfone_grande", "microfone_nome"}, {"pode_adicionar_canal", "imagem_volume_microfone"}},
      {3, {"estado_equalizador", "curva_equalizador"}, {"microfone_nome", "pode_adicionar_canal"}},
      {4, {}, {"microfone_nome", "estado_equalizador", "pode_adicionar_canal"}},
      {9, {}, {"microfone_nome", "estado_equalizador", "pode_adicionar_canal"}},
  };
  for (const auto& caso : casos) {
    raiz.definir_pagina(caso.pagina);
    // Discards the writes so far, including the page change just made, so the list read below
    // holds this refresh alone.
    escritas();
    atualizar();
    const auto e = escritas();
    for (const auto& nome : {"notificacoes_nao_lidas", "controle_conectado", "status_controle"})
      EXPECT_TRUE(tem(e, nome)) << caso.pagina << " " << nome;
    for (const auto& nome : caso.escritas) EXPECT_TRUE(tem(e, nome)) << caso.pagina << " " << nome;
    for (const auto& nome : caso.ausentes) EXPECT_FALSE(tem(e, nome)) << caso.pagina << " " << nome;
  }
}

TEST_F(Atualizar, Microfone) {
  raiz.definir_pagina(2);
  atualizar();
  EXPECT_TRUE(raiz.microfone_presente());
  EXPECT_EQ(raiz.microfone_nome(), "Microfone (HyperX Cloud II)");
  EXPECT_EQ(raiz.microfone_percentual(), 75);  // round(95 x 100 / 127)
  EXPECT_FALSE(raiz.microfone_mudo());

  // The microphone unplugged: the values of a missing one.
  maquina.maquina().audio().remover(apoio::id_mic);
  // Removing the device changes the simulated audio only; the engine has to look up its default
  // endpoints again before the refresh can see that the microphone is gone.
  com_controlador([](controlador::Controlador& c) { audio::atualizar_endpoints_padrao(c.motor, true); });
  atualizar();
  EXPECT_FALSE(raiz.microfone_presente());
  EXPECT_TRUE(raiz.microfone_mudo());  // nothing is captured
  EXPECT_EQ(raiz.microfone_percentual(), 0);
  EXPECT_EQ(raiz.microfone_nome(), "");
}

TEST_F(Atualizar, MidiaSemExecutavelConhecido) {
  // The part from "!" on is dropped for display, and with no executable found the name has no
  // icon.
  sessao("exemplo.tocador_abc!app");
  atualizar();
  EXPECT_TRUE(raiz.midia_ativa());
  EXPECT_EQ(raiz.midia_titulo(), "Faixa");
  EXPECT_EQ(raiz.midia_app(), "exemplo.tocador_abc");
  EXPECT_FALSE(raiz.midia_tem_icone_app());
  EXPECT_EQ(raiz.midia_icone_app(), nullptr);
  EXPECT_TRUE(raiz.midia_tocando());
  EXPECT_DOUBLE_EQ(raiz.midia_duracao(), 200);

  // The session ends: only midia_ativa is written.
  sem_sessao();
  // Empties the list after the session ends and before the refresh, so a title write found below
  // could come only from that refresh.
  escritas();
  atualizar();
  const auto e = escritas();
  EXPECT_FALSE(raiz.midia_ativa());
  EXPECT_FALSE(tem(e, "midia_titulo"));
  // The old title stays on the root, since an inactive session writes no text over it.
  EXPECT_EQ(raiz.midia_titulo(), "Faixa");
}

TEST_F(Atualizar, MidiaComIconeDoExecutavel) {
  // The fixture wrote this executable to disk, so an icon can be extracted, and the name is shown
  // as "Spotify" instead of the file name.
  sessao("spotify.exe");
  atualizar();
  EXPECT_EQ(raiz.midia_app(), "Spotify");
  ASSERT_TRUE(raiz.midia_tem_icone_app());
  EXPECT_EQ(raiz.midia_icone_app()->largura, 20u);
}

TEST_F(Atualizar, CapaDecodificadaUmaVezPorId) {
  // Sets the card size by hand because `midia` skips the home layout that would otherwise compute
  // it.
  cartao_midia(500, 250);
  sessao("spotify.exe", apoio::png(apoio::padrao(64, 48)), 7);
  midia();
  ASSERT_TRUE(raiz.midia_tem_capa());
  // The 64 x 48 cover becomes a 52 pixel wide thumbnail; the background has its own size, taken
  // from the card.
  EXPECT_EQ(raiz.midia_capa()->largura, 52u);
  ASSERT_NE(raiz.imagem_fundo_midia(), nullptr);
  EXPECT_EQ(raiz.imagem_fundo_midia()->largura, 320u);  // 500 x 0.64, below 250 x 1.6
  EXPECT_EQ(raiz.imagem_fundo_midia()->altura, 250u);

  // Same id and same card size: neither picture may be written again.
  escritas();
  midia();
  auto e = escritas();
  EXPECT_FALSE(tem(e, "midia_capa"));
  EXPECT_FALSE(tem(e, "imagem_fundo_midia"));

  // A new size of the card draws the background again, not the cover.
  com_tela([](app::vinculo::EstadoTela& t) { t.largura_cartao_midia = 600; });
  midia();
  e = escritas();
  EXPECT_FALSE(tem(e, "midia_capa"));
  EXPECT_TRUE(tem(e, "imagem_fundo_midia"));
}

TEST_F(Atualizar, CapaQueNaoDecodificaDeixaOFundo) {
  cartao_midia(500, 250);
  sessao("spotify.exe", apoio::png(apoio::padrao(64, 48)), 7);
  midia();
  const auto fundo = raiz.imagem_fundo_midia();
  // A new id forces a decoding attempt, and these four bytes aren't a picture. The flag goes down
  // while the previous background stays, checked by pointer.
  sessao("spotify.exe", std::vector<uint8_t>{1, 2, 3, 4}, 8);
  midia();
  EXPECT_FALSE(raiz.midia_tem_capa());
  EXPECT_EQ(raiz.imagem_fundo_midia(), fundo);
  sessao("spotify.exe");  // no cover
  midia();
  EXPECT_FALSE(raiz.midia_tem_capa());
  com_tela([](app::vinculo::EstadoTela& t) {
    // With no cover the remembered id returns to 0 and the decoded picture is released, so nothing
    // of the earlier cover is kept in the screen state.
    EXPECT_EQ(t.id_capa, 0u);
    EXPECT_FALSE(t.capa_decodificada);
  });
}

TEST(CapaCartao, CantosDeRaioDezEAlfaDaFonteDescartado) {
  // The source is fully transparent, alpha 0, so the 255 expected in the middle can come only from
  // the drawing itself. It isn't square either, yet the result must be 52 x 52.
  const auto r = app::vinculo::capa_cartao(apoio::lisa(100, 80, 10, 20, 30, 0));
  ASSERT_EQ(r.largura, 52u);
  ASSERT_EQ(r.altura, 52u);
  // Four bytes per pixel in row order, alpha last: the centre pixel starts at (26 x 52 + 26) x 4 =
  // 5512.
  const auto alfa = [&](uint32_t x, uint32_t y) { return r.pixels[(y * 52 + x) * 4 + 3]; };
  EXPECT_EQ(alfa(26, 26), 255);
  // The middle of the left edge stays opaque, because rounding cuts the corners and not the sides.
  EXPECT_EQ(alfa(0, 26), 255);
  EXPECT_EQ(alfa(0, 0), 0);
  EXPECT_EQ(alfa(51, 51), 0);
  EXPECT_EQ(r.pixels[(26 * 52 + 26) * 4], 10);
}

TEST(FundoMidia, TamanhoEDesvanecimento) {
  struct Caso {
    int32_t w, h;
    uint32_t esperado_w;
  };
  // The width is the smaller of 0.64 of the card's width and 1.6 times its height: 800 x 250 gives
  // 512 against 400, so 400. Both sides are held to at least 1, so a card of 0 x 0 still yields a
  // 1 x 1 picture.
  for (const auto& caso : std::vector<Caso>{{500, 250, 320}, {800, 250, 400}, {1, 1, 1}, {0, 0, 1}}) {
    const auto r = app::vinculo::fundo_midia(apoio::padrao(40, 40), caso.w, caso.h, false);
    EXPECT_EQ(r.largura, caso.esperado_w) << caso.w;
    EXPECT_EQ(r.altura, static_cast<uint32_t>(std::max(caso.h, 1))) << caso.w;
  }
  // One flat grey makes the fade, the tone and the tint readable as plain numbers. The result is
  // 320 x 250, so x = 250 lies at 78 % of the width and y = 100 at 40 % of the height.
  const auto r = app::vinculo::fundo_midia(apoio::lisa(40, 40, 200, 200, 200), 500, 250, true);
  const auto px = [&](uint32_t x, uint32_t y, int k) { return r.pixels[(y * r.largura + x) * 4 + k]; };
  EXPECT_EQ(px(0, 125, 3), 0);                // fades in from the left edge
  EXPECT_EQ(px(250, 125, 3), 255);            // opaque past 58 %
  EXPECT_EQ(px(r.largura - 1, 0, 3), 0);      // the card's rounded corner
  EXPECT_EQ(px(250, 100, 0), 225);            // light tone: 200 + 0.46 x 55, no tint at 40 %
  EXPECT_GT(px(250, 0, 0), px(250, 100, 0));  // tinted towards (244, 243, 253) at the top
}

}  // namespace

namespace {

// The refresh over the real window: the models the program owns reach the
// markup, and picture roles hand it URLs of the window's image store.
TEST(AtualizarJanela, ModelosEImagensChegamAMarcacao) {
  apoio::MaquinaTemporaria maquina;
  for (const char* exe : {apoio::spotify}) maquina.escrever(exe, "MZ");
  // Declared before the window so that it is destroyed after it.
  QQmlEngine motor;
  auto j = app::janela::JanelaPrincipal::criar(motor);
  ASSERT_TRUE(j) << j.error();
  auto m =
      controlador::montar(maquina.sistema(), config::carregar(maquina.maquina().arquivos(), "C:\\x\\c.json"), [] {});
  app::vinculo::ContextoUi ctx;
  ctx.estado = std::make_shared<app::main::EstadoApp>(std::move(m.controlador));
  ctx.tela = std::make_shared<app::vinculo::CelulaTela>();
  {
    // The inner block ends this borrow before the handlers are connected and the loop borrows the
    // cell again.
    auto t = ctx.tela->emprestar_mut();
    t->raiz = &(*j)->raiz();
    t->aparencia = &(*j)->global_aparencia();
    t->armazem = (*j)->globais().armazem;
  }
  app::vinculo::conectar_chamadas_atualizar((*j)->raiz(), ctx);
  // Gives the first channel a program whose executable was written above, so that row has an icon
  // to show; the second row is left without one.
  ctx.estado->emprestar_mut()->config["canais"][0] = "app:spotify.exe";
  // Visits the pages in turn because a refresh fills just the blocks of the current one: the
  // channels come from page 0 and the equaliser from page 3. The borrows taken inside end with
  // each pass.
  for (int pagina : {0, 1, 2, 3, 4}) {
    (*j)->raiz().definir_pagina(pagina);
    auto c = ctx.estado->emprestar_mut();
    auto t = ctx.tela->emprestar_mut();
    app::vinculo::atualizar_tela(*t, *c);
  }
  // Reads the property through Qt's property system, as the markup does, rather than through the
  // C++ root.
  auto* canais = (*j)->janela().property("canais").value<QAbstractItemModel*>();
  ASSERT_NE(canais, nullptr);
  ASSERT_EQ(canais->rowCount(), 4);
  // Looks the role up by name in reverse, since its number is the model's own affair. `key`
  // returns 0 for an unknown name, so a missing role would show up in the checks below.
  const int papel_icone = canais->roleNames().key("icone");
  EXPECT_TRUE(canais->data(canais->index(0, 0), papel_icone).toString().startsWith("image://"));
  // A row without a picture must hand the markup an empty string, not a URL to an image that
  // doesn't exist.
  EXPECT_EQ(canais->data(canais->index(1, 0), papel_icone).toString(), QString());
  EXPECT_NE((*j)->janela().property("bandas_equalizador").value<QAbstractItemModel*>(), nullptr);
  EXPECT_TRUE((*j)->janela().property("itens_escolha").value<QAbstractItemModel*>());
}

}  // namespace
