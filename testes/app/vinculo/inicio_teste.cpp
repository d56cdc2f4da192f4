/*
 * Checks the home page: placing cards on a grid three columns wide, editing, dragging, removing
 * and adding them, and handing their pictures to the markup. A test builds Inicio with a stored
 * layout, calls atualizar() to compute the geometry and rows, and then acts through raiz as the
 * window would. Drags and the card menu need that first refresh, because they work on its
 * geometry. Layout changes go into the configuration under layout_inicio, while passos rises later
 * from a job on the event loop, so rodar_eventos() comes before that check.
 */
#include <gtest/gtest.h>

#include "apoio.h"
#include "app/janela/globais.h"
#include "app/vinculo/inicio.h"
#include "app/vinculo/inicio_modelos.h"
#include "nucleo/comum/utf.h"

namespace {

using apoio::Ambiente;
using apoio::rodar_eventos;
using app::vinculo::CartaoInicio;
using app::vinculo::CelulaInicio;
using app::vinculo::OpcaoCartao;
using json::Valor;

// Builds one stored card: l is the row, c the column, a the height in rows and w the width in
// columns, with row and column counted from 0.
Valor cartao(const char* id, int l, int c, int a, int w) {
  return {{"id", id}, {"l", l}, {"c", c}, {"a", a}, {"w", w}};
}

// A null layout leaves layout_inicio out of the configuration, which selects the default cards. An
// empty array is stored as it is and means a page without cards.
struct Inicio : Ambiente {
  explicit Inicio(Valor layout = nullptr)
      : Ambiente(layout.is_null() ? Valor::object() : Valor{{"layout_inicio", std::move(layout)}}) {
    // The stub makes a new picture of the right size, without pixels, on each call. Comparing
    // pointers therefore tells whether the page drew again.
    ctx.tela->emprestar_mut()->edicao_inicio.desenhos.grade_pontos = [](uint32_t w, uint32_t h, bool) {
      auto img = std::make_shared<ImagemRgba>();
      img->largura = w;
      img->altura = h;
      return std::shared_ptr<const ImagemRgba>(img);
    };
    conectar();
  }
  // Both borrows end with this function, so a test can read the state and the screen right after
  // it.
  void atualizar() {
    auto c = ctx.estado->emprestar_mut();
    auto t = ctx.tela->emprestar_mut();
    app::vinculo::atualizar_inicio(*t, *c);
  }
  template <class Linha>
  const std::vector<Linha>& linhas(const app::janela::tipos::modelo& m) {
    auto* p = dynamic_cast<app::janela::ModeloLinhas<Linha>*>(m.get());
    EXPECT_NE(p, nullptr);
    return p->linhas();
  }
  const std::vector<CartaoInicio>& cartoes() { return linhas<CartaoInicio>(raiz.cartoes_inicio()); }
  const std::vector<CelulaInicio>& celulas() { return linhas<CelulaInicio>(raiz.celulas_vazias()); }
  // The layout is compared as compact text, so the order of the cards counts as well as their
  // places.
  std::string layout() { return json::compacto(ctx.estado->emprestar()->config["layout_inicio"]); }
  const app::vinculo::EdicaoInicio& edicao() { return ctx.tela->emprestar()->edicao_inicio; }
};

TEST(Inicio, LayoutPadraoEmDuasLinhas) {
  Inicio a;
  EXPECT_EQ(a.edicao().tamanho_anel_inicio, 0u);  // before the first layout
  a.atualizar();
  const auto& c = a.cartoes();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].id, "canais");
  EXPECT_EQ(c[0].nome, "Canais");
  // A cell is 244 px wide with a 12 px gap: three cells give 3 x 244 + 2 x 12 = 756, and the two
  // of the media card 500. Columns start at 32, 288 and 544, and rows lie 253 px apart (241 + 12).
  EXPECT_EQ(c[0].largura, 756);
  EXPECT_EQ(c[0].altura, 241);
  EXPECT_TRUE(c[0].muda_largura && c[0].muda_altura);
  EXPECT_EQ(c[1].id, "mic");
  EXPECT_EQ(c[1].y, 359);
  EXPECT_FALSE(c[1].muda_largura || c[1].muda_altura);
  EXPECT_EQ(c[2].x, 288);
  EXPECT_EQ(c[2].largura, 500);
  EXPECT_FALSE(c[0].moldura);
  EXPECT_TRUE(a.celulas().empty());
  EXPECT_FALSE(a.raiz.editando_cartoes());
  // The third-row cards are kept aside, not lost.
  EXPECT_EQ(a.edicao().guardados.size(), 2u);
  EXPECT_EQ(a.edicao().tamanho_anel_inicio, 100u);
  EXPECT_EQ(a.edicao().limite_nome, 22u);
  auto t = a.ctx.tela->emprestar();
  EXPECT_TRUE(t->tem_cartao_midia);
  // The media card's size is also kept on the screen state, and must match the row shown on the
  // page.
  EXPECT_EQ(t->largura_cartao_midia, 500);
  EXPECT_EQ(t->altura_cartao_midia, 241);
}

TEST(Inicio, FaixasDoCartaoCanaisComExtras) {
  struct Caso {
    int altura, largura;
    uint32_t anel, limite;
  };
  // Two extras: 6 strips on one row (126 px), 3 per row on the 2 x 2 card (166.7 px).
  const Caso casos[] = {{1, 3, 100, 15}, {2, 2, 100, 19}};
  // The four fixed channels count as strips too. On one row 756 / 6 = 126 px is left for each; the
  // 2 x 2 card puts three on a row, 500 / 3 = 166.7 px, so longer names fit.
  for (const auto& k : casos) {
    Inicio a(Valor::array({cartao("canais", 0, 0, k.altura, k.largura)}));
    a.raiz.adicionar_canal_extra();
    a.raiz.adicionar_canal_extra();
    a.atualizar();
    EXPECT_EQ(a.edicao().tamanho_anel_inicio, k.anel);
    EXPECT_EQ(a.edicao().limite_nome, k.limite);
  }
  // Narrow strips shrink the rings, never below 66 px.
  Inicio a(Valor::array({cartao("canais", 0, 0, 1, 3)}));
  for (int i = 0; i < 4; ++i) a.raiz.adicionar_canal_extra();
  a.janela.largura = 900;  // the page keeps its 820 px content width
  a.atualizar();
  EXPECT_EQ(a.edicao().tamanho_anel_inicio, 80u);  // 756 / 8 = 94.5 px strips
  EXPECT_EQ(a.edicao().limite_nome, 11u);
}

TEST(Inicio, EdicaoMostraMoldurasECelulasLivresSemRedesenharAToa) {
  // One card on a page of three columns and two rows leaves five free cells.
  Inicio a(Valor::array({cartao("mic", 0, 0, 1, 1)}));
  a.atualizar();
  a.raiz.alternar_edicao();
  // Entering the edit mode raises passos at once, without a turn of the event loop.
  EXPECT_EQ(a.passos, 1);
  a.atualizar();
  EXPECT_TRUE(a.raiz.editando_cartoes());
  ASSERT_EQ(a.cartoes().size(), 1u);
  // This copy keeps the old picture alive, so a new one cannot take its address and the
  // comparisons below stay meaningful.
  const auto moldura = a.cartoes()[0].moldura;
  ASSERT_TRUE(moldura);
  EXPECT_EQ(moldura->largura, 244u);
  EXPECT_EQ(moldura->altura, 241u);
  const auto& cel = a.celulas();
  ASSERT_EQ(cel.size(), 5u);
  // Free cells come row by row: (0,1), (0,2), (1,0) and so on, which puts index 2 at the start of
  // the second row.
  EXPECT_EQ(cel[0].linha, 0);
  EXPECT_EQ(cel[0].coluna, 1);
  EXPECT_EQ(cel[0].x, 288);
  EXPECT_EQ(cel[2].linha, 1);
  EXPECT_EQ(cel[2].coluna, 0);
  EXPECT_EQ(cel[2].y, 359);
  ASSERT_TRUE(cel[0].imagem);
  EXPECT_EQ(cel[0].imagem->largura, 244u);

  // An unchanged page keeps its models and pictures.
  a.atualizar();
  EXPECT_EQ(a.cartoes()[0].moldura, moldura);
  // A taller window is a new key: the rows are rebuilt for three rows.
  a.janela.altura = 924;
  a.atualizar();
  EXPECT_NE(a.cartoes()[0].moldura, moldura);
  // Three rows of three cells, less the one the card takes.
  EXPECT_EQ(a.celulas().size(), 8u);

  a.raiz.alternar_edicao();
  a.atualizar();
  EXPECT_FALSE(a.cartoes()[0].moldura);
  EXPECT_TRUE(a.celulas().empty());
}

TEST(Inicio, CartaoEqualizadorRedesenhaSoQuandoMuda) {
  Inicio a(Valor::array({cartao("eq", 0, 0, 1, 2)}));
  {
    auto c = a.ctx.estado->emprestar_mut();
    // Pending is forced so that the first refresh has to search, as it would for the equalizer
    // page. The block ends the mutable borrow before atualizar() takes its own.
    c->estado_apo = equalizador::apo_pendente;
  }
  a.atualizar();
  EXPECT_NE(a.ctx.estado->emprestar()->estado_apo, equalizador::apo_pendente);  // probed once
  EXPECT_EQ(a.edicao().largura_cartao_eq, 500);
  const auto curva = a.raiz.curva_cartao_equalizador();
  ASSERT_TRUE(curva);
  EXPECT_EQ(curva->largura, 500u);
  EXPECT_EQ(curva->altura, 241u);
  EXPECT_EQ(a.linhas<app::vinculo::BandaCartaoEq>(a.raiz.bandas_cartao_equalizador()).size(), 7u);
  a.atualizar();
  EXPECT_EQ(a.raiz.curva_cartao_equalizador(), curva);
  // One gain alone must be enough to redraw the curve. Row 1 is the band named graves, and its
  // text uses a decimal comma.
  a.raiz.ajustar_banda("graves", 6);
  a.atualizar();
  EXPECT_NE(a.raiz.curva_cartao_equalizador(), curva);
  EXPECT_EQ(a.linhas<app::vinculo::BandaCartaoEq>(a.raiz.bandas_cartao_equalizador())[1].texto_ganho, "+6,0 dB");
  // A theme change redraws too.
  const auto antes = a.raiz.curva_cartao_equalizador();
  // Set straight on the screen state: this fixture's atualizar() runs atualizar_inicio alone, so
  // nothing else in the refresh decides the theme.
  a.ctx.tela->emprestar_mut()->tipo_tema = 2;
  a.atualizar();
  EXPECT_NE(a.raiz.curva_cartao_equalizador(), antes);
}

TEST(Inicio, NomesDosDispositivosCabemNoCartao) {
  Inicio a(Valor::array({cartao("disp", 0, 0, 1, 1)}));
  a.atualizar();
  EXPECT_FALSE(a.raiz.dispositivo_saida().empty());
  // The limit counts characters, not bytes, since accented letters take more than one byte in
  // UTF-8.
  EXPECT_LE(utf::contar_caracteres(a.raiz.dispositivo_saida()), 33u);  // round(244 x 34 / 252)
  EXPECT_FALSE(a.raiz.dispositivo_entrada().empty());
}

TEST(Inicio, SemCartoesValoresPadrao) {
  // An empty stored layout is valid and must not bring back the default cards. Ring size and name
  // limit then take their defaults, as no channel card is there to measure.
  Inicio a(Valor::array());
  a.atualizar();
  EXPECT_TRUE(a.cartoes().empty());
  EXPECT_EQ(a.edicao().tamanho_anel_inicio, 100u);
  EXPECT_EQ(a.edicao().limite_nome, 22u);
  EXPECT_FALSE(a.ctx.tela->emprestar()->tem_cartao_midia);
}

TEST(Arrastar, MoverSobreOutroDoMesmoTamanhoTroca) {
  Inicio a(Valor::array({cartao("canais", 0, 0, 1, 3), cartao("mic", 1, 0, 1, 1), cartao("disp", 1, 2, 1, 1)}));
  a.atualizar();
  a.raiz.iniciar_arrasto_cartao("mic", 0);
  EXPECT_TRUE(a.raiz.movendo_cartao());
  // Pressing alone does not count as movement; the first drag step sets the flag. This separates a
  // click from a drag.
  EXPECT_FALSE(a.raiz.cartao_em_movimento());
  EXPECT_EQ(a.edicao().estado_arrasto, 0);
  a.raiz.arrastar_cartao(500, 10);
  EXPECT_TRUE(a.raiz.cartao_em_movimento());
  // The card follows the pointer, 32 + 500 = 532, while the ghost snaps to the nearest cell,
  // column 2 at 544. The 10 px downwards are too few to leave the row.
  EXPECT_EQ(a.raiz.cartao_movido_x(), 532);
  EXPECT_EQ(a.raiz.fantasma_x(), 544);
  EXPECT_EQ(a.raiz.fantasma_y(), 359);
  EXPECT_TRUE(a.raiz.fantasma_valido());
  a.raiz.soltar_cartao();
  EXPECT_FALSE(a.raiz.movendo_cartao());
  // Both cards are one cell in size, so they exchange places. Only the columns differ from the
  // layout at the start, and the order in the array is kept.
  EXPECT_EQ(a.layout(), json::compacto(Valor::array(
                            {cartao("canais", 0, 0, 1, 3), cartao("mic", 1, 2, 1, 1), cartao("disp", 1, 0, 1, 1)})));
  EXPECT_EQ(a.passos, 0);
  rodar_eventos(10);
  EXPECT_EQ(a.passos, 1);  // from a zero-delay job
}

TEST(Arrastar, SoltarSemMoverOuSemLugarNaoGrava) {
  Inicio a(Valor::array({cartao("canais", 0, 0, 1, 3), cartao("midia", 1, 0, 1, 2), cartao("mic", 1, 2, 1, 1)}));
  a.atualizar();
  const std::string antes = a.layout();
  // A drop without any drag step leaves the stored layout as it was.
  a.raiz.iniciar_arrasto_cartao("mic", 0);
  a.raiz.soltar_cartao();
  EXPECT_EQ(a.layout(), antes);
  // The right edge pulled far left: drawn 40 px wide, aiming at width 1.
  a.raiz.iniciar_arrasto_cartao("midia", 2);
  a.raiz.arrastar_cartao(-1000, 0);
  EXPECT_EQ(a.raiz.cartao_movido_largura(), 40);
  EXPECT_EQ(a.raiz.fantasma_largura(), 244);
  // A resize into an occupied cell is refused.
  a.raiz.arrastar_cartao(300, 0);
  EXPECT_FALSE(a.raiz.fantasma_valido());
  a.raiz.soltar_cartao();
  EXPECT_EQ(a.layout(), antes);
  // A drag step after the drop, or for an unknown card, does nothing.
  a.raiz.definir_fantasma_x(-1);
  a.raiz.arrastar_cartao(10, 10);
  a.raiz.iniciar_arrasto_cartao("eq", 0);
  EXPECT_EQ(a.raiz.fantasma_x(), -1);
  rodar_eventos(10);
  EXPECT_EQ(a.passos, 0);
}

TEST(Remover, TodosOsCartoesDeixamAPaginaVaziaEGuardadosVoltam) {
  Inicio a;  // the default layout: two cards kept aside on two rows
  a.atualizar();
  a.raiz.remover_cartao("canais");
  // The saved layout joins the cards on show with the two kept aside, so removing one card does
  // not lose those. The others keep their places and row 0 stays empty.
  EXPECT_EQ(a.layout(), json::compacto(Valor::array({cartao("mic", 1, 0, 1, 1), cartao("midia", 1, 1, 1, 2),
                                                     cartao("eq", 2, 0, 1, 2), cartao("disp", 2, 2, 1, 1)})));
  rodar_eventos(10);
  EXPECT_EQ(a.passos, 1);

  Inicio b(Valor::array({cartao("mic", 0, 0, 1, 1)}));
  b.atualizar();
  b.raiz.remover_cartao("mic");
  // The last removal must store an empty array and not drop the key, because a missing key means
  // the default layout.
  EXPECT_EQ(b.layout(), "[]");
  b.atualizar();
  EXPECT_TRUE(b.cartoes().empty());  // no fall-back to the default layout
}

TEST(Menu, EntradasPosicaoEAdicionar) {
  Inicio a(Valor::array({cartao("mic", 0, 0, 1, 1)}));
  a.raiz.abrir_menu_cartoes(1, 2);
  EXPECT_FALSE(a.raiz.menu_cartoes_aberto());  // no geometry yet
  a.atualizar();
  a.raiz.abrir_menu_cartoes(1, 2);
  EXPECT_TRUE(a.raiz.menu_cartoes_aberto());
  const auto& op = a.linhas<OpcaoCartao>(a.raiz.opcoes_menu_cartoes());
  // The menu offers the cards that are not on the page, so mic is left out.
  ASSERT_EQ(op.size(), 4u);
  EXPECT_EQ(op[0].id, "canais");
  EXPECT_EQ(op[0].regra, "Largo (3 espaços) ou quadrado (2×2)");
  EXPECT_TRUE(op[0].cabe);
  EXPECT_EQ(op[3].id, "disp");
  // The cell in column 2 starts at 544, too far right for the menu: 820 - 306 = 514.
  EXPECT_EQ(a.raiz.menu_cartoes_x(), 514);  // held 306 px inside the content's right edge
  EXPECT_EQ(a.raiz.menu_cartoes_y(), 327.5);
  a.raiz.adicionar_cartao("canais");
  // The menu closes from a deferred job, so it is still open right after the click.
  EXPECT_TRUE(a.raiz.menu_cartoes_aberto());
  rodar_eventos(10);
  EXPECT_FALSE(a.raiz.menu_cartoes_aberto());
  // The click was on column 2, but a card three columns wide can only start at column 0, so it
  // fills row 1 from there.
  EXPECT_EQ(a.layout(), json::compacto(Valor::array({cartao("mic", 0, 0, 1, 1), cartao("canais", 1, 0, 1, 3)})));
  EXPECT_EQ(a.passos, 1);
}

TEST(Menu, CartaoQueNaoCabeSoFechaOMenu) {
  // Five of the six cells are taken and only (1,2) is free, while the channel card needs a full
  // row or a 2 x 2 block.
  Inicio a(Valor::array(
      {cartao("mic", 0, 0, 1, 1), cartao("midia", 0, 1, 1, 2), cartao("eq", 1, 0, 1, 1), cartao("disp", 1, 1, 1, 1)}));
  a.atualizar();
  a.raiz.abrir_menu_cartoes(1, 2);
  const auto& op = a.linhas<OpcaoCartao>(a.raiz.opcoes_menu_cartoes());
  ASSERT_EQ(op.size(), 1u);
  EXPECT_EQ(op[0].regra, "Não cabe neste espaço");
  EXPECT_FALSE(op[0].cabe);
  // The first value is 414.5 and the second, the limit at the window's bottom, is 504. The menu is
  // short enough to stay where it wants to be.
  EXPECT_EQ(a.raiz.menu_cartoes_y(), std::min(120.5 + 253 + 106 - 65, 640.0 - 132 - 4));
  const std::string antes = a.layout();
  a.raiz.adicionar_cartao("canais");
  rodar_eventos(10);
  EXPECT_FALSE(a.raiz.menu_cartoes_aberto());
  EXPECT_EQ(a.layout(), antes);
  EXPECT_EQ(a.passos, 0);
  // Opened by hand to check that the close handler works without a choice; it too acts from a
  // deferred job.
  a.raiz.definir_menu_cartoes_aberto(true);
  a.raiz.fechar_menu_cartoes();
  rodar_eventos(10);
  EXPECT_FALSE(a.raiz.menu_cartoes_aberto());
}

}  // namespace

namespace {

// The card frames and the empty-cell pictures reach the markup as URLs of
// the window's picture store, one stored picture per card or cell.
TEST(ModelosInicio, ImagensDasLinhasSaoUrlsDoArmazem) {
  // Declared before the models, which receive its address, so it is destroyed after them.
  app::janela::ArmazemImagens armazem(QStringLiteral("teste"));
  auto m = app::vinculo::ModelosInicio::criar(&armazem);
  // A picture of one pixel whose four bytes are all v, so the red channel identifies which picture
  // the store returned.
  const auto imagem = [](uint8_t v) {
    return std::make_shared<const ImagemRgba>(ImagemRgba{std::vector<uint8_t>(4, v), 1, 1});
  };
  const auto ler = [](QAbstractItemModel& modelo, const char* papel, int linha = 0) {
    return modelo.data(modelo.index(linha, 0), modelo.roleNames().key(papel)).toString();
  };
  // Strips the scheme and the store's name from the URL, since the store is asked by the remaining
  // id only.
  const auto pixel = [&](const QString& url) {
    return armazem.requestImage(url.mid(QStringLiteral("image://teste/").size()), nullptr, {}).pixelColor(0, 0);
  };

  CartaoInicio linha_cartao;
  linha_cartao.id = "mic";
  m->cartoes->atualizar({linha_cartao});
  EXPECT_EQ(ler(*m->cartoes, "moldura"), QString()) << "no frame: the empty picture";
  linha_cartao.moldura = imagem(10);
  m->cartoes->atualizar({linha_cartao});
  const QString primeira = ler(*m->cartoes, "moldura");
  ASSERT_TRUE(primeira.startsWith(QStringLiteral("image://teste/")));
  linha_cartao.moldura = imagem(200);
  m->cartoes->atualizar({linha_cartao});
  const QString segunda = ler(*m->cartoes, "moldura");
  EXPECT_NE(segunda, primeira) << "a new URL, so the markup reloads";
  // One picture per card: the first URL now answers with the new picture.
  EXPECT_EQ(pixel(primeira).red(), 200);
  EXPECT_EQ(pixel(segunda).red(), 200);

  CelulaInicio a, b;
  // Four different values show that neither the two cells nor the normal and highlighted pictures
  // of one cell share a place in the store.
  a.linha = 0, a.coluna = 1, a.imagem = imagem(30), a.imagem_destaque = imagem(40);
  b.linha = 1, b.coluna = 0, b.imagem = imagem(50), b.imagem_destaque = imagem(60);
  m->celulas->atualizar({a, b});
  EXPECT_EQ(pixel(ler(*m->celulas, "imagem", 0)).red(), 30);
  EXPECT_EQ(pixel(ler(*m->celulas, "imagem_destaque", 0)).red(), 40);
  EXPECT_EQ(pixel(ler(*m->celulas, "imagem", 1)).red(), 50);
  EXPECT_EQ(pixel(ler(*m->celulas, "imagem_destaque", 1)).red(), 60);
}

}  // namespace
