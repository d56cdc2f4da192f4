#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/janela/raiz_gravadora.h"
#include "app/main/medidores.h"
#include "app/main/montagem.h"
#include "nucleo/modo_view/sessao.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;

// One output at full volume (0 dB) with a peak, one microphone with a peak.
Valor audio(double pico_saida, double db_saida, double pico_mic, bool mic_mudo) {
  return {{"audio",
           {{"saida", Valor::array({{{"id", "{0.0.0.00000000}.{s}"},
                                     {"nome", "Caixas"},
                                     {"padrao", true},
                                     {"volume", 1.0},
                                     {"db", db_saida},
                                     {"pico", pico_saida}}})},
            {"entrada", Valor::array({{{"id", "{0.0.1.00000000}.{m}"},
                                       {"nome", "Mic"},
                                       {"padrao", true},
                                       {"volume", 0.5},
                                       {"mudo", mic_mudo},
                                       {"pico", pico_mic}}})}}}};
}

struct Medidores {
  apoio::MaquinaTemporaria m;
  app::janela::RaizGravadora raiz;
  app::main::ContextoMedidores ctx;
  bool mostrada = true;
  int paradas = 0, previas = 0;
  std::vector<std::size_t> linhas_escritas;

  explicit Medidores(const Valor& descricao, Valor cfg = Valor::object()) {
    (void)m.maquina().carregar(descricao);
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), std::move(cfg), [] {}).controlador));
    ctx.tela = std::make_shared<app::vinculo::CelulaTela>();
    app::main::preparar_tela(*ctx.tela->emprestar_mut(), &raiz, nullptr, m.sistema());
    ctx.janela_mostrada = [this] { return mostrada; };
    ctx.parar = [this] { ++paradas; };
    ctx.linhas_canais = [](const app::vinculo::EstadoTela&) { return std::size_t{2}; };
    ctx.imagem_linha = [this](app::vinculo::EstadoTela&, std::size_t l, app::janela::Imagem img) {
      EXPECT_TRUE(img);
      linhas_escritas.push_back(l);
    };
    ctx.desenhar_previa = [this](app::vinculo::EstadoTela&, const plataforma::Sistema&, const midia::AcessoMidia&) {
      ++previas;
    };
  }
  void passo(int pagina) {
    raiz.simular_pagina(pagina);
    raiz.escritas.clear();
    app::main::atualizar_medidores(ctx);
  }
  bool escreveu(const std::string& nome) const {
    return std::find(raiz.escritas.begin(), raiz.escritas.end(), nome) != raiz.escritas.end();
  }
  controlador::Controlador& c() { return const_cast<controlador::Controlador&>(*ctx.estado->emprestar()); }
  app::vinculo::EstadoTela& tela() { return const_cast<app::vinculo::EstadoTela&>(*ctx.tela->emprestar()); }
};

TEST(Medidores, JanelaEscondidaParaOTimerSemDesenhar) {
  Medidores t(audio(0.5, 0, 0.5, false));
  t.mostrada = false;
  t.passo(2);
  EXPECT_EQ(t.paradas, 1);
  EXPECT_TRUE(t.raiz.escritas.empty());
}

TEST(Medidores, MicrofoneNaPaginaMicrofoneESoNela) {
  Medidores t(audio(0.5, 0, 0.5, false));
  t.passo(1);  // Aplicativos: not the microphone's meter
  EXPECT_FALSE(t.escreveu("imagem_nivel_microfone"));
  t.passo(2);
  EXPECT_TRUE(t.escreveu("imagem_nivel_microfone"));
  EXPECT_TRUE(t.tela().imagem_medidor_microfone);
  EXPECT_EQ(t.raiz.imagem_nivel_microfone(), t.tela().imagem_medidor_microfone);
}

TEST(Medidores, VuDesligadoParaOsMedidoresMasNaoAAmostra) {
  Medidores t(audio(0.5, 0, 0.5, false), {{"vu", false}, {"canais", {"master", "master", "master", "master"}}});
  t.tela().tem_cartao_midia = true;
  t.tela().largura_cartao_midia = 300;
  t.tela().altura_cartao_midia = 400;
  for (int p : {0, 1, 2}) t.passo(p);
  EXPECT_TRUE(t.raiz.escritas.empty());
  EXPECT_TRUE(t.linhas_escritas.empty());
  EXPECT_EQ(t.c().medidores.niveis[0], 0);
  t.raiz.simular_aba_ajustes(3);
  t.raiz.simular_subaba_letra(1);
  t.passo(4);
  EXPECT_EQ(t.previas, 1);
}

TEST(Medidores, CanaisPeloAlvoGanhoEMudo) {
  // Channel 0 on the master at -6 dB: the peak 0.5 is read as 0.25; channel
  // 1 on nothing; channel 2 muted; channel 3 on the microphone.
  Medidores t(audio(0.5, 20 * std::log10(0.5), 0.1, false), {{"canais", {"master", "nenhum", "master", "mic"}}});
  t.c().pots[2].mudo = true;
  t.passo(1);
  const double nivel0 = 1 + 20 * std::log10(0.25) / 36;  // about 0.666
  const double media0 = 0.06 * nivel0;
  EXPECT_NEAR(t.c().medidores.medias_nivel[0], media0, 1e-6);  // peaks are single precision
  EXPECT_NEAR(t.c().medidores.niveis[0], std::clamp((nivel0 - media0) * 4 + 0.55, 0.15, 1.25) * nivel0, 1e-6);
  EXPECT_EQ(t.c().medidores.niveis[1], 0);
  EXPECT_EQ(t.c().medidores.niveis[2], 0);
  EXPECT_NEAR(t.c().medidores.medias_nivel[3], 0.06 * (1 + 20 * std::log10(0.1) / 36), 1e-6);
  // Only the window's two rows get a meter and a picture.
  EXPECT_EQ(t.tela().medidores_vu.medidores.size(), 2u);
  EXPECT_FALSE(t.linhas_escritas.empty());
  for (std::size_t l : t.linhas_escritas) EXPECT_LT(l, 2u);
}

TEST(Medidores, NivelMostradoSegueAMedia) {
  double media = 0;
  EXPECT_EQ(app::main::nivel_mostrado(0, media), 0);
  // A steady level: the mean catches up and the shown level settles near 55% of it.
  for (int i = 0; i < 400; ++i) app::main::nivel_mostrado(0.8, media);
  EXPECT_NEAR(media, 0.8, 1e-6);
  EXPECT_NEAR(app::main::nivel_mostrado(0.8, media), 0.55 * 0.8, 1e-6);
  // A jump far above the mean is shown at most 25% above the level, and never over 1.
  media = 0;
  EXPECT_DOUBLE_EQ(app::main::nivel_mostrado(0.5, media), 0.625);
  media = 0;
  EXPECT_DOUBLE_EQ(app::main::nivel_mostrado(0.9, media), 1.0);
}

TEST(Medidores, MedidorDoCartaoMidiaPeloTamanho) {
  Medidores t(audio(0.5, 0, 0.1, false));
  auto& tela = t.tela();
  t.passo(0);
  EXPECT_FALSE(tela.medidor_midia);  // no Mídia card on the home page
  tela.tem_cartao_midia = true;
  tela.largura_cartao_midia = 300;
  tela.altura_cartao_midia = 400;
  t.passo(0);
  ASSERT_TRUE(tela.medidor_midia);
  EXPECT_DOUBLE_EQ(t.raiz.topo_visual_midia(), 97 + 37.5);
  EXPECT_TRUE(t.escreveu("imagem_visual_midia"));
  EXPECT_TRUE(t.raiz.imagem_visual_midia());
  EXPECT_LE(t.raiz.largura_visual_midia(), 252);
  EXPECT_GT(t.raiz.largura_visual_midia(), 200);
  EXPECT_LE(t.raiz.altura_visual_midia(), 150);
  // The same card keeps its meter; another size makes a new one.
  t.passo(0);
  EXPECT_FALSE(t.escreveu("topo_visual_midia"));
  tela.altura_cartao_midia = 180;
  t.passo(0);
  EXPECT_TRUE(t.escreveu("topo_visual_midia"));
  EXPECT_DOUBLE_EQ(t.raiz.topo_visual_midia(), 97);
  EXPECT_LE(t.raiz.altura_visual_midia(), 24);
}

TEST(Medidores, AmostraSoNaSubabaWidgetEAbaDiferenteDescartaOEstado) {
  Medidores t(audio(0.5, 0, 0.1, false));
  t.raiz.simular_aba_ajustes(3);
  t.raiz.simular_subaba_letra(1);
  t.passo(4);
  EXPECT_EQ(t.previas, 1);
  t.tela().previa.emplace();
  t.raiz.simular_subaba_letra(2);
  t.passo(4);
  EXPECT_EQ(t.previas, 1);
  EXPECT_FALSE(t.tela().previa);
  // Other pages leave the preview's state alone.
  t.tela().previa.emplace();
  t.passo(1);
  EXPECT_TRUE(t.tela().previa);
}

// The timer runs only where something moves: each page with and without its
// live content, and the meters switched off; a run on a still page stops it.
TEST(Medidores, TimerSoOndeHaConteudoVivo) {
  struct Caso {
    int pagina, aba, subaba;
    bool vu, cartao_midia, medidor_mic, linhas;
    bool em_uso;
    bool view = false;  // the View window open beside the main one
  };
  const Caso casos[] = {
      {0, 0, 0, true, true, false, false, true},
      {0, 0, 0, true, false, false, true, false},
      {1, 0, 0, true, false, false, true, true},
      {1, 0, 0, true, false, false, false, false},
      {2, 0, 0, true, false, true, false, true},
      {2, 0, 0, true, false, false, false, false},
      {3, 0, 0, true, true, true, true, false},
      {4, 3, 1, true, false, false, false, true},
      {4, 3, 1, false, false, false, false, true},
      {4, 3, 2, true, true, true, true, false},
      {4, 0, 1, true, true, true, true, false},
      {1, 0, 0, false, true, true, true, false},
      {0, 0, 0, false, true, true, true, false},
      // The View is a window of its own: the home page's meter and the
      // other pages' keep moving beside it.
      {0, 0, 0, true, true, false, false, true, true},
      {1, 0, 0, true, false, false, true, true, true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(testing::Message() << "página " << k.pagina << " aba " << k.aba << "." << k.subaba << " vu " << k.vu
                                    << " view " << k.view);
    Medidores t(audio(0.5, 0, 0.5, false), {{"vu", k.vu}});
    modo_view::definir_view_rodando(k.view);
    t.ctx.linhas_canais = [n = k.linhas](const app::vinculo::EstadoTela&) { return std::size_t{n ? 2u : 0u}; };
    t.tela().tem_cartao_midia = k.cartao_midia;
    t.tela().largura_cartao_midia = 300;
    t.tela().altura_cartao_midia = 400;
    if (!k.medidor_mic) t.tela().medidor_microfone.reset();  // start-up made one
    t.raiz.simular_aba_ajustes(k.aba);
    t.raiz.simular_subaba_letra(k.subaba);
    t.raiz.simular_pagina(k.pagina);
    EXPECT_EQ(app::main::medidores_em_uso(t.ctx, t.tela(), t.c().config), k.em_uso);
    t.passo(k.pagina);
    EXPECT_EQ(t.paradas, k.em_uso ? 0 : 1);
    if (k.pagina == 0 && k.cartao_midia) {
      EXPECT_EQ(t.escreveu("imagem_visual_midia"), k.em_uso);
    }
    modo_view::definir_view_rodando(false);
  }
}

TEST(Medidores, TopoDoMedidorMidia) {
  EXPECT_DOUBLE_EQ(app::main::topo_medidor_midia(400), 134.5);
  EXPECT_DOUBLE_EQ(app::main::topo_medidor_midia(325), 97);
  EXPECT_DOUBLE_EQ(app::main::topo_medidor_midia(180), 97);
}

}  // namespace
