/*
 * Checks the equalizer page from its data to its pixels. The fixture tests change the controller's
 * configuration or the fake window, run atualizar() and read the result from raiz, so a change
 * shows only after a refresh. The other tests call the functions for the status text, the curve
 * drawing and the blend between two equalizer states directly. Where a test proves that something
 * was not redone, it runs a first refresh and only then empties the write log or attaches to the
 * model.
 */
#include <gtest/gtest.h>

#include "app/janela/modelo_linhas.h"
#include "app/vinculo/equalizador_tela.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/equalizador/apo.h"
#include "plataforma/simulada/textos_simulados.h"
#include "testes/app/vinculo/apoio_tela.h"

namespace {

using app::vinculo::LinhaBandaEq;

// Page 3 is selected after the base set-up, so each test starts on the equalizer page. bandas()
// returns a copy of the rows, or an empty list when the model does not have the expected row type.
class TelaEqualizador : public apoio::TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    raiz.definir_pagina(3);
  }
  std::vector<LinhaBandaEq> bandas() {
    auto* m = dynamic_cast<app::janela::ModeloLinhas<LinhaBandaEq>*>(raiz.bandas_equalizador().get());
    return m ? m->linhas() : std::vector<LinhaBandaEq>{};
  }
};

// Alpha of a pixel of the curve picture.
uint8_t alfa(const ImagemRgba& im, uint32_t x, uint32_t y) { return im.pixels[(y * im.largura + x) * 4 + 3]; }

TEST_F(TelaEqualizador, ProcuraOApoUmaVezEMostraBandasEPerfis) {
  // The state starts as pending and the first refresh must replace it. Any other state is
  // accepted, since what the search finds is not the point here.
  com_controlador([](controlador::Controlador& c) { EXPECT_EQ(c.estado_apo, equalizador::apo_pendente); });
  atualizar();
  com_controlador([](controlador::Controlador& c) { EXPECT_NE(c.estado_apo, equalizador::apo_pendente); });
  const auto b = bandas();
  ASSERT_EQ(b.size(), 7u);
  EXPECT_EQ(b[0].chave, "subgraves");
  EXPECT_EQ(b[3].nome, "Médios");
  EXPECT_FALSE(raiz.perfis_equalizador().empty());
  ASSERT_NE(raiz.curva_equalizador(), nullptr);
  EXPECT_EQ(raiz.curva_equalizador()->largura, 692u);  // 1040 - 220 - 128
  EXPECT_EQ(raiz.curva_equalizador()->altura, 102u);
}

TEST(StatusEq, PorEstadoEntaoAviso) {
  struct Caso {
    std::string estado, aviso;
    bool ligado;
    std::string texto, rotulo;
    bool acao;
  };
  // The state is judged before the notice: sem_permissao keeps its own text although a notice is
  // given, while with ok a notice takes over the text and brings a button. With ok and no notice
  // the switch decides, and pendente reads as off.
  const std::vector<Caso> casos{
      {"sem_permissao", "Alto-falantes", true,
       "O PRAVEX precisa de permissão, uma única vez, para gravar na pasta do Equalizer APO.", "Permitir acesso", true},
      {"ausente", "", false,
       "Equalizer APO não encontrado. Ele é gratuito e é o que aplica o equalizador no som do Windows. Depois de "
       "instalar, reinicie o computador.",
       "Baixar Equalizer APO", true},
      {"ok", "Headset", true, "Headset Abra o Device Selector, marque essa saída, clique em OK e reinicie o PC.",
       "Ativar nesta saída", true},
      {"ok", "", true, "Equalizador ativo no Windows", "", false},
      {"ok", "", false, "Equalizador desligado", "", false},
      {"pendente", "", false, "Equalizador desligado", "", false},
  };
  for (const auto& caso : casos) {
    const auto s =
        app::vinculo::status_eq(caso.estado, caso.aviso, caso.ligado, *plataforma::simulada::textos_simulados());
    EXPECT_EQ(s.texto, caso.texto) << caso.estado;
    EXPECT_EQ(s.rotulo, caso.rotulo) << caso.estado;
    EXPECT_EQ(s.acao, caso.acao) << caso.estado;
    EXPECT_EQ(s.perfis, caso.rotulo.empty()) << caso.estado;  // the button or the presets
  }
}

// PipeWire's equalizer has nothing to download or allow: no button, ever;
// while it is missing, no presets either.
TEST(StatusEq, EqualizadorDoSistemaSemBotao) {
  const std::string sem_pipewire =
      "PipeWire não encontrado. No Linux, o equalizador é aplicado pelo PipeWire; sem ele, os ajustes não mudam o som.";
  struct Caso {
    std::string estado;
    bool ligado;
    std::string texto;
    bool acao, perfis;
  };
  // acao stays true here with an empty label, so acao alone does not mean that a button is shown.
  // With the last argument of status_eq true, pendente gives the missing text, where the call
  // without it gives the off text.
  const std::vector<Caso> casos{
      {"ausente", true, sem_pipewire, true, false},
      {"pendente", false, sem_pipewire, true, false},
      {"ok", true, "Equalizador ativo no PipeWire", false, true},
      {"ok", false, "Equalizador desligado", false, true},
  };
  for (const auto& caso : casos) {
    const auto s =
        app::vinculo::status_eq(caso.estado, "", caso.ligado, *plataforma::simulada::textos_simulados(), true);
    EXPECT_EQ(s.texto, caso.texto) << caso.estado;
    EXPECT_EQ(s.rotulo, "") << caso.estado;
    EXPECT_EQ(s.acao, caso.acao) << caso.estado;
    EXPECT_EQ(s.perfis, caso.perfis) << caso.estado;
  }
}

TEST_F(TelaEqualizador, DesligadoSemBotao) {
  // The state is set to ok by hand so that the result depends on the switch alone. The curve is
  // still drawn while the equalizer is off, with ativo recorded as false.
  com_controlador([](controlador::Controlador& c) {
    c.estado_apo = equalizador::apo_ok;
    c.config["eq"]["ligado"] = false;
  });
  atualizar();
  EXPECT_FALSE(raiz.equalizador_ligado());
  EXPECT_FALSE(raiz.mostrar_acao_equalizador());
  EXPECT_EQ(raiz.rotulo_acao_equalizador(), "");
  com_tela([](app::vinculo::EstadoTela& t) {
    ASSERT_TRUE(t.curva_desenhada);
    EXPECT_FALSE(t.curva_desenhada->ativo);
  });
}

TEST_F(TelaEqualizador, CurvaDesenhadaSoQuandoMuda) {
  atualizar();
  const auto primeira = raiz.curva_equalizador();
  // Reading the log also empties it; otherwise the writes of the first refresh would count against
  // the second one.
  escritas();
  atualizar();
  auto e = escritas();
  EXPECT_FALSE(tem(e, "curva_equalizador"));
  EXPECT_FALSE(tem(e, "perfis_equalizador"));
  EXPECT_EQ(raiz.curva_equalizador(), primeira);

  janela.largura = 1000;  // a narrower window: drawn again
  atualizar();
  EXPECT_TRUE(tem(escritas(), "curva_equalizador"));
  EXPECT_EQ(raiz.curva_equalizador()->largura, 652u);
  // 300 - 220 - 128 is negative, so the width stops at its floor of 100 px.
  janela.largura = 300;
  atualizar();
  EXPECT_EQ(raiz.curva_equalizador()->largura, 100u);
}

TEST_F(TelaEqualizador, BandaAlteradaReescreveSoSuaLinha) {
  atualizar();
  auto* m = dynamic_cast<app::janela::ModeloLinhas<LinhaBandaEq>*>(raiz.bandas_equalizador().get());
  ASSERT_NE(m, nullptr);
  std::vector<int> mudadas;
  // Connected after the first refresh, so only rows touched by the change below are collected.
  QObject::connect(m, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& i, const QModelIndex&) { mudadas.push_back(i.row()); });
  com_controlador([](controlador::Controlador& c) { c.config["eq"]["medios"] = 4.5; });
  atualizar();
  // The model object must survive the refresh, or the connection above would be lost with it.
  EXPECT_EQ(raiz.bandas_equalizador().get(), static_cast<app::janela::ModeloLista*>(m));
  EXPECT_EQ(mudadas, std::vector<int>{3});
  EXPECT_FLOAT_EQ(m->linhas()[3].ganho, 4.5f);
}

TEST(CurvaEq, LinhasDaGradeEDaCurva) {
  // A flat curve at +12 dB: the line lies on row 13.
  const std::vector<std::pair<double, double>> alto{{20, 12}, {20000, 12}};
  // The scale is 48 px for 15 dB, or 3.2 px per dB, around row 51. So +12 dB falls at 51 - 38.4 =
  // 12.6, row 13, and -12 dB at 89.4, row 89.
  const auto im = app::vinculo::desenhar_curva_eq(alto, true, 0, 300);
  ASSERT_EQ(im.largura, 300u);
  ASSERT_EQ(im.altura, 102u);
  EXPECT_EQ(alfa(im, 150, 13), 255);
  EXPECT_EQ(im.pixels[(13 * 300 + 150) * 4 + 2], 255);  // (108, 98, 255) when active
  EXPECT_EQ(alfa(im, 150, 51), 255);                    // the solid 0 dB line
  EXPECT_EQ(alfa(im, 1, 89), 255);                      // -12 dB, dashed: on
  EXPECT_EQ(alfa(im, 4, 89), 0);                        // dashed: off
  EXPECT_EQ(alfa(im, 150, 30), 0);
  // Beyond ±15 dB the line is drawn at the ±15 rows: 51 - 48 = 3.
  const auto topo = app::vinculo::desenhar_curva_eq({{20, 40}, {20000, 40}}, false, 0, 300);
  EXPECT_EQ(alfa(topo, 150, 3), 255);
  EXPECT_EQ(topo.pixels[(3 * 300 + 150) * 4 + 2], 126);  // (89, 86, 126) when not active
  // The 1 kHz grid line: column round(300 x log10(50) / 3) = 170, dashed from row 13.
  const auto vazia = app::vinculo::desenhar_curva_eq({}, false, 0, 300);
  EXPECT_EQ(alfa(vazia, 170, 13), 255);
  EXPECT_EQ(alfa(vazia, 170, 16), 0);
  EXPECT_EQ(alfa(vazia, 170, 19), 255);
}

TEST(TransicaoEq, MeioCaminhoEFimDosValores) {
  // The first band has numbers on both sides and is blended. The second curve point has no gain in
  // the new state, so it stays as the new state gives it.
  const json::Valor antes{{"bandas", {{{"ganho", 0}}, {{"ganho", "x"}}}}, {"curva", {{20, 0}, {40, 2}}}};
  const json::Valor depois{{"bandas", {{{"ganho", 8}}, {{"ganho", 3}}}}, {"curva", {{20, 8}, {40}}}};
  const auto meio = app::vinculo::interpolar_eq(antes, depois, 0.5);
  EXPECT_DOUBLE_EQ(meio["bandas"][0]["ganho"].get<double>(), 7.0);  // e = 0.875
  EXPECT_EQ(meio["bandas"][1]["ganho"], 3);                         // the old side is no number
  EXPECT_DOUBLE_EQ(meio["curva"][0][1].get<double>(), 7.0);
  EXPECT_EQ(meio["curva"][1], (json::Valor{40}));
}

TEST_F(TelaEqualizador, TransicaoTerminaDepoisDe220ms) {
  json::Valor anterior;
  com_controlador([&](controlador::Controlador& c) {
    // The old state is taken before the gain changes; taken after, both ends of the transition
    // would be equal.
    anterior = controlador::estado_eq(c);
    c.config["eq"]["graves"] = 8.0;
  });
  com_tela([&](app::vinculo::EstadoTela& t) {
    t.transicao_eq = app::vinculo::TransicaoEq{controlador::agora_mono(*maquina.sistema().relogio), anterior};
  });
  avancar_ms(110);  // t = 0.5
  atualizar();
  // 110 of 220 ms is t = 0.5, eased to 1 - 0.5³ = 0.875, so the row shows 8 x 0.875 = 7 although
  // the configuration already holds 8.
  EXPECT_FLOAT_EQ(bandas()[1].ganho, 7.0f);
  avancar_ms(140);  // 250 ms
  atualizar();
  EXPECT_FLOAT_EQ(bandas()[1].ganho, 8.0f);
  com_tela([](app::vinculo::EstadoTela& t) { EXPECT_FALSE(t.transicao_eq); });
}

}  // namespace
