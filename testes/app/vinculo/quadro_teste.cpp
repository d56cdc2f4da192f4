#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "apoio.h"
#include "app/graficos/chamadas.h"
#include "app/vinculo/edicao_inicio.h"
#include "app/vinculo/quadro.h"
#include "nucleo/controlador/mensagens.h"

namespace {

using apoio::Ambiente;
using apoio::rodar_eventos;
using json::Valor;

TEST(Zoom, AjusteAoTamanhoFisico) {
  struct Caso {
    uint32_t largura, altura;
    double fator, menu;
    bool mudar_menu;
    double novo_menu;
    bool mudar_zoom;
    double zoom;
  };
  const Caso casos[] = {
      // 900 < 1039: narrow sidebar; min(1, 600/684, 900/892).
      {900, 600, 1.0, 220, true, 72, true, 0.877},
      // Large at base 1.5: nothing changes.
      {2000, 1200, 1.5, 220, false, 220, false, 1.5},
      // The designed size exactly: full sidebar, zoom 1.
      {1040, 684, 1.0, 220, false, 220, false, 1.0},
      // Tiny: never below 0.55.
      {300, 200, 1.0, 220, true, 72, true, 0.55},
  };
  for (const auto& k : casos) {
    app::vinculo::MemoriaEscala m;
    const auto a = app::vinculo::ajustar_zoom(m, k.largura, k.altura, k.fator, k.menu);
    EXPECT_EQ(a.mudar_menu, k.mudar_menu) << k.largura;
    EXPECT_EQ(a.largura_menu, k.novo_menu) << k.largura;
    EXPECT_EQ(a.mudar_zoom, k.mudar_zoom) << k.largura;
    EXPECT_DOUBLE_EQ(a.zoom, k.zoom) << k.largura;
  }
}

TEST(Zoom, OZoomAplicadoNaoViraEscalaDoSistema) {
  app::vinculo::MemoriaEscala m;
  auto a = app::vinculo::ajustar_zoom(m, 900, 600, 1.0, 220);
  EXPECT_EQ(m.base, 1000u);
  EXPECT_EQ(m.aplicado, 877u);
  // The next fit sees the zoom the program set: the base stays 1.0, so a
  // window grown back to full size returns to zoom 1.
  a = app::vinculo::ajustar_zoom(m, 1040, 684, 0.877, 72);
  EXPECT_EQ(m.base, 1000u);
  EXPECT_TRUE(a.mudar_zoom);
  EXPECT_DOUBLE_EQ(a.zoom, 1.0);
  EXPECT_EQ(a.largura_menu, 220);
  // A scale the program did not set is the system's new scale.
  a = app::vinculo::ajustar_zoom(m, 2000, 1400, 1.25, 220);
  EXPECT_EQ(m.base, 1250u);
}

TEST(Zoom, RajadaDeTamanhosAjustaUmaVez) {
  Ambiente a;
  std::vector<uint32_t> interruptores;
  a.ctx.tela->emprestar_mut()->edicao_inicio.desenhos.interruptor = [&](uint32_t w, uint8_t) {
    interruptores.push_back(w);
    return std::make_shared<const ImagemRgba>();
  };
  a.conectar();
  a.janela.largura = 900;
  a.janela.altura = 600;
  a.raiz.tamanho_mudou();
  rodar_eventos(30);
  a.raiz.tamanho_mudou();
  rodar_eventos(30);
  EXPECT_EQ(a.passos, 0);
  rodar_eventos(60);
  EXPECT_EQ(a.passos, 1);
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"zoom 0.877"}));
  EXPECT_EQ(a.raiz.largura_menu(), 72);
  EXPECT_DOUBLE_EQ(a.raiz.largura_minima(), 640 / 0.877);
  EXPECT_DOUBLE_EQ(a.raiz.altura_minima(), 400 / 0.877);
  EXPECT_EQ(interruptores, (std::vector<uint32_t>{48}));
  ASSERT_TRUE(a.raiz.imagem_tema());

  // Minimised: nothing is measured, but the window still refreshes.
  a.janela.minimizada_ = true;
  a.raiz.tamanho_mudou();
  rodar_eventos(100);
  EXPECT_EQ(a.janela.feito.size(), 1u);
  EXPECT_EQ(a.passos, 2);
}

TEST(Quadro, RestaurarTamanhoDesmaximizaECentraDepois) {
  Ambiente a;
  a.conectar();
  a.janela.maximizada_ = true;
  a.janela.fator = 1.25f;
  a.janela.area = {0, 0, 1920, 1040};
  a.raiz.restaurar_tamanho();
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"alternar_maximizar"}));
  rodar_eventos(200);
  // No zoom fit yet: the window's own scale gives 1300 x 855.
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"alternar_maximizar", "tamanho 1300x855", "posicao 310,92"}));
  // A work area smaller than the layout caps the size.
  a.janela.feito.clear();
  a.janela.area = {100, 50, 1000, 600};
  a.raiz.restaurar_tamanho();
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"tamanho 1000x600", "posicao 100,50"}));
}

TEST(Quadro, DuploCliqueNoTituloSoPertoEDentroDoTempo) {
  Ambiente a;
  std::pair<int32_t, int32_t> cursor{100, 100};
  a.ctx.posicao_cursor = [&] { return std::optional(cursor); };
  a.ctx.medidas_clique_duplo = [] { return std::array<int32_t, 3>{500, 4, 4}; };
  a.conectar();
  a.raiz.pressionar_titulo();
  a.relogio().avancar(std::chrono::milliseconds(200));
  cursor = {110, 100};  // 10 px away
  a.raiz.pressionar_titulo();
  rodar_eventos(10);
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"mover", "mover", "ponteiro_saiu", "ponteiro_saiu"}));
  a.janela.feito.clear();
  a.relogio().avancar(std::chrono::milliseconds(200));
  cursor = {114, 104};  // the whole metric on each side
  a.raiz.pressionar_titulo();
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"alternar_maximizar"}));
  // A double press forgets the earlier one: the next press moves.
  a.raiz.pressionar_titulo();
  EXPECT_EQ(a.janela.feito.back(), "mover");
  a.janela.feito.clear();
  a.relogio().avancar(std::chrono::milliseconds(501));
  a.raiz.pressionar_titulo();
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"mover"}));
  a.janela.feito.clear();
  a.raiz.arrastar_borda(13);
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"redimensionar 13"}));
  rodar_eventos(10);
  EXPECT_EQ(a.janela.feito.back(), "ponteiro_saiu");
}

TEST(Quadro, BotaoFecharEscondeSoComBandeja) {
  // Without a tray nothing could show a hidden window again: the close
  // button ends the program as the close request does.
  const struct {
    bool bandeja;
    std::vector<std::string> ganchos;
  } casos[] = {
      {true, {"esconder", "parar_medidores", "aparar"}},
      {false, {"parar_medidores", "aparar", "encerrar 0"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.bandeja ? "com bandeja" : "sem bandeja");
    Ambiente a;
    a.ctx.tem_bandeja = [b = caso.bandeja] { return b; };
    a.conectar();
    a.raiz.fechar_janela();
    EXPECT_EQ(a.ganchos, caso.ganchos);
  }
}

TEST(Quadro, FecharEsconderESair) {
  Ambiente a;
  a.conectar();
  EXPECT_TRUE(app::vinculo::pedido_fechar(a.ctx));
  EXPECT_EQ(a.ganchos, (std::vector<std::string>{"parar_medidores", "aparar", "esconder"}));
  a.ganchos.clear();
  a.ctx.tem_bandeja = [] { return false; };
  EXPECT_FALSE(app::vinculo::pedido_fechar(a.ctx));
  EXPECT_EQ(a.ganchos, (std::vector<std::string>{"parar_medidores", "aparar", "encerrar 0"}));

  auto eventos = std::move(a.ctx.estado->emprestar_mut()->eventos);
  a.raiz.sair();
  auto e = eventos.tentar_receber();
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::holds_alternative<controlador::evento::Sair>(*e));
  a.raiz.minimizar();
  a.raiz.maximizar();
  EXPECT_EQ(a.janela.feito, (std::vector<std::string>{"minimizar", "alternar_maximizar"}));
}

TEST(Navegar, AtualizacaoAbreAAbaGeralSoAoEntrar) {
  Ambiente a;
  a.conectar();
  a.ctx.estado->emprestar_mut()->atualizador.atualizacao = Valor{{"estado", "disponivel"}};
  a.raiz.definir_aba_ajustes(3);
  a.raiz.navegar(4);
  EXPECT_EQ(a.raiz.pagina(), 4);
  EXPECT_EQ(a.raiz.aba_ajustes(), 0);
  a.raiz.definir_aba_ajustes(2);
  a.raiz.navegar(4);  // already there: the tab stays
  EXPECT_EQ(a.raiz.aba_ajustes(), 2);
  a.ctx.estado->emprestar_mut()->atualizador.atualizacao = Valor{{"estado", "atual"}};
  a.raiz.navegar(1);
  a.raiz.navegar(4);
  EXPECT_EQ(a.raiz.aba_ajustes(), 2);
  a.ctx.estado->emprestar_mut()->ouvir_mic = static_cast<audio::Ouvir>(7);
  a.raiz.navegar(2);
  EXPECT_NE(a.ctx.estado->emprestar()->ouvir_mic, static_cast<audio::Ouvir>(7));  // read again on the Microfone page
  EXPECT_EQ(a.passos, 5);
}

// Leaving the page in the middle of a channel drag (or while a drop is
// settling) leaves no card floating and the next drag starts clean.
TEST(Navegar, ZeraOArrastoDeCanal) {
  Ambiente a;
  a.conectar();
  a.raiz.definir_pagina(1);
  a.raiz.definir_canal_arrastado(2);
  a.raiz.definir_arrastando_canal(true);
  a.raiz.definir_soltando_canal(true);
  a.raiz.definir_destino_canal(0);
  a.raiz.definir_arrasto_canal_x(-384);
  a.raiz.definir_arrasto_canal_y(12);
  a.raiz.navegar(3);
  EXPECT_EQ(a.raiz.pagina(), 3);
  EXPECT_FALSE(a.raiz.arrastando_canal());
  EXPECT_FALSE(a.raiz.soltando_canal());
  EXPECT_EQ(a.raiz.canal_arrastado(), -1);
  EXPECT_EQ(a.raiz.destino_canal(), -1);
  EXPECT_EQ(a.raiz.arrasto_canal_x(), 0);
  EXPECT_EQ(a.raiz.arrasto_canal_y(), 0);
}

TEST(Navegar, AbasComConversaoSaturada) {
  Ambiente a;
  a.conectar();
  const std::pair<double, int> casos[] = {{3.9, 3},
                                          {-1.5, -1},
                                          {std::nan(""), 0},
                                          {1e12, std::numeric_limits<int>::max()},
                                          {-1e12, std::numeric_limits<int>::min()}};
  for (const auto& [v, esperado] : casos) {
    a.raiz.trocar_aba(v);
    EXPECT_EQ(a.raiz.aba_ajustes(), esperado) << v;
    a.raiz.trocar_subaba(v);
    EXPECT_EQ(a.raiz.subaba_letra(), esperado) << v;
  }
}

TEST(Tema, CicloDeTresTemas) {
  Ambiente a;
  a.conectar();
  a.ctx.estado->emprestar_mut()->config.erase("tema");
  std::vector<std::string> vistos;
  for (int i = 0; i < 3; ++i) {
    a.raiz.trocar_tema();
    vistos.push_back(a.ctx.estado->emprestar()->config["tema"].get<std::string>());
  }
  EXPECT_EQ(vistos, (std::vector<std::string>{"escuro", "claro", "pravex"}));
  a.ctx.estado->emprestar_mut()->config["tema"] = 5;  // not a text: the product theme
  a.raiz.trocar_tema();
  EXPECT_EQ(a.ctx.estado->emprestar()->config["tema"], "escuro");
  EXPECT_EQ(a.passos, 4);
}

TEST(Globais, PilulaLimitadaECartaoEmCache) {
  auto pilula = graficos::criar_contorno_pilula();
  const auto p = pilula(0, 0);
  EXPECT_EQ(p->largura, 1u);
  EXPECT_EQ(p->altura, 1u);
  const auto g = pilula(2000, 300);
  EXPECT_EQ(g->largura, 1600u);
  EXPECT_EQ(g->altura, 200u);
  EXPECT_EQ(pilula(2000, 300), g);  // the same picture from the cache

  // Arguments are limited before the cache: the canvas is the card plus its margin.
  auto cartao = graficos::criar_cartao_arredondado();
  const auto c = cartao(5000, 0, -3, 99, true);
  EXPECT_EQ(c->largura, 1200u + 80);
  EXPECT_EQ(c->altura, 1u + 80);
  EXPECT_EQ(cartao(5000, 0, -3, 99, true), c);
  const auto pequeno = cartao(10, 10, 4, 1, false);
  EXPECT_EQ(pequeno->largura, 12u);
  EXPECT_EQ(pequeno->altura, 12u);

  // The theme hook draws the same card in the theme it is given.
  const auto desenhos = graficos::desenhos_tema();
  ASSERT_TRUE(desenhos.cartao_mascarado);
  EXPECT_EQ(desenhos.cartao_mascarado(5000, 0, -3, 99, 2)->pixels, c->pixels);
  EXPECT_NE(desenhos.cartao_mascarado(5000, 0, -3, 99, 0)->pixels, c->pixels);
}

}  // namespace
