/*
 * Checks the panel in which a channel target, an audio device or a font is chosen. A list is built
 * first, preencher_seletor turns it into positioned rows on raiz, and escolher_item then applies
 * the chosen value according to the panel's type number. The choice takes effect inside the call,
 * while closing the panel waits for a later turn of the event loop, so tests call virar_o_laco()
 * before they expect it closed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/janela/modelo_linhas.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/escolha.h"
#include "app/vinculo/tratadores.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/ui/paineis.h"
#include "testes/app/vinculo/apoio_tela.h"

namespace {

// The handlers' deferred jobs run on a later turn of the event loop.
void virar_o_laco() {
  // More than one pass, so that a job posted by an earlier job also gets its turn.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

using app::vinculo::ItemEscolha;

// The restart and the settings hooks are replaced by a counter and a recorder, so a test sees what
// a choice asked for without the real effect. They are set before the handlers are connected, as
// the handlers work through ctx.
class TelaEscolha : public apoio::TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    preparar_contexto();
    ctx.reiniciar_widget = [this] { ++reinicios; };
    ctx.definir_ajuste = [this](controlador::Controlador&, const std::string& k, const json::Valor& v) {
      ajustes.emplace_back(k, v);
    };
    ctx.janela = &janela;
    // The window handlers over the hooks this area fills in, as at start-up.
    app::vinculo::conectar_chamadas_atualizar(raiz, ctx);
    app::vinculo::conectar_chamadas(raiz, ctx);
  }
  std::vector<ItemEscolha> itens() {
    auto* m = dynamic_cast<app::janela::ModeloLinhas<ItemEscolha>*>(raiz.itens_escolha().get());
    return m ? m->linhas() : std::vector<ItemEscolha>{};
  }
  // The list is taken by value because its entries are moved into the selector; l.atual is a
  // separate member and stays readable. The controller is borrowed outside and the screen inside.
  void preencher(app::vinculo::ListaEscolha l, bool icones = false) {
    com_controlador([&](controlador::Controlador& c) {
      com_tela([&](app::vinculo::EstadoTela& t) {
        app::vinculo::preencher_seletor(t, controlador::configuracao(c), controlador::motor(c), std::move(l.entradas),
                                        l.atual, icones);
      });
    });
  }
  // fluxo 0 lists the outputs and 1 the microphones.
  app::vinculo::ListaEscolha dispositivos(int fluxo) {
    app::vinculo::ListaEscolha l;
    com_controlador(
        [&](controlador::Controlador& c) { l = app::vinculo::lista_dispositivos(controlador::sistema(c), fluxo); });
    return l;
  }

  int reinicios = 0;
  std::vector<std::pair<std::string, json::Valor>> ajustes;
};

TEST_F(TelaEscolha, SaidasComCabecalhoEPosicoes) {
  preencher(dispositivos(0));
  const auto l = itens();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_TRUE(l[0].cabecalho);
  EXPECT_EQ(l[0].rotulo, "SAÍDAS DE SOM");
  EXPECT_EQ(l[0].valor, "");
  // Rows start at 4 px. A header takes 26 px, which gives 30, and an entry 28 px, which gives 58.
  // The last entry adds 24 px to the total height: 58 + 24 = 82.
  EXPECT_EQ((std::vector<int>{l[0].y, l[1].y, l[2].y}), (std::vector<int>{4, 30, 58}));
  EXPECT_FALSE(l[1].tem_icone);
  EXPECT_DOUBLE_EQ(raiz.altura_itens_escolha(), 82);
  EXPECT_EQ(raiz.valor_escolhido(), apoio::id_saida);
}

TEST_F(TelaEscolha, FontesEListaVazia) {
  preencher(app::vinculo::lista_fontes(json::Valor::object()));
  const auto l = itens();
  ASSERT_EQ(l.size(), 7u);
  // There is no header here, so the seventh row lies at 4 + 6 x 28 = 172 and the height is 172 +
  // 24 = 196.
  EXPECT_EQ(l[6].y, 172);
  EXPECT_EQ(l[4].valor, "Manuscrita");
  EXPECT_DOUBLE_EQ(raiz.altura_itens_escolha(), 196);
  EXPECT_EQ(raiz.valor_escolhido(), "Inter");
  EXPECT_EQ(app::vinculo::lista_fontes(json::Valor{{"fonte", "Impact"}}).atual, "Impact");
  // A stored font that is not text falls back to Inter instead of failing.
  EXPECT_EQ(app::vinculo::lista_fontes(json::Valor{{"fonte", 3}}).atual, "Inter");

  preencher({});
  EXPECT_TRUE(itens().empty());
  EXPECT_DOUBLE_EQ(raiz.altura_itens_escolha(), 0);
}

// With the microphone gone the list still has its header, but no entry and an empty current value,
// so nothing can appear as selected.
TEST_F(TelaEscolha, SemMicrofonePadraoNadaMarcado) {
  maquina.maquina().audio().remover(apoio::id_mic);
  const auto l = dispositivos(1);
  EXPECT_EQ(l.atual, "");
  ASSERT_EQ(l.entradas.size(), 1u);
  EXPECT_EQ(l.entradas[0].rotulo, "MICROFONES");
}

TEST_F(TelaEscolha, AplicativosDeUmCanalAbremOPainel) {
  com_tela([](app::vinculo::EstadoTela& t) {
    // The stub gives a picture for whatever it is asked, so a header without an icon proves that
    // headers are left out on purpose and not for lack of a picture.
    t.icone_alvo = [](mostrador::CacheIconesAlvo&, const std::string&, const std::optional<std::string>&,
                      uint32_t px) -> std::optional<ImagemRgba> {
      ImagemRgba im;
      im.largura = im.altura = px;
      im.pixels.assign(static_cast<size_t>(px) * px * 4, 200);
      return im;
    };
  });
  com_controlador([](controlador::Controlador& c) { c.config["canais"][2] = "mic"; });
  raiz.escolher_app_canal(2);
  EXPECT_EQ(raiz.tipo_escolha(), 2);
  EXPECT_EQ(raiz.valor_escolhido(), "mic");
  // Opening the panel leaves passos at 0; a choice raises it.
  EXPECT_EQ(passos, 0);
  const auto l = itens();
  ASSERT_FALSE(l.empty());
  bool algum_cabecalho = false, alguma_entrada = false;
  for (const auto& i : l) {
    if (i.cabecalho) {
      algum_cabecalho = true;
      EXPECT_FALSE(i.tem_icone) << i.rotulo;
      EXPECT_EQ(i.valor, "");
    } else {
      alguma_entrada = true;
      EXPECT_TRUE(i.tem_icone) << i.rotulo;
      EXPECT_EQ(i.icone->largura, 18u);
    }
  }
  EXPECT_TRUE(algum_cabecalho);
  EXPECT_TRUE(alguma_entrada);
}

TEST_F(TelaEscolha, EscolhaFeitaPorTipo) {
  raiz.definir_tipo_escolha(1);
  raiz.escolher_item(1, "master");
  // The panel whose entry asked is not destroyed under the click's handler.
  EXPECT_EQ(raiz.tipo_escolha(), 1);
  virar_o_laco();
  EXPECT_EQ(raiz.tipo_escolha(), -1);
  EXPECT_EQ(passos, 1);
  com_controlador(
      [](controlador::Controlador& c) { EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(c, 1)), "master"); });

  com_controlador([](controlador::Controlador& c) { controlador::adicionar_extra(c); });
  // Types 0 to 3 are the fixed channels and extras follow from 4, so 4 is extra 0 and the 9 used
  // below would be extra 5, while only one extra exists.
  raiz.escolher_item(4, "app:spotify.exe");
  com_controlador([](controlador::Controlador& c) {
    EXPECT_EQ(canais::texto_alvo(controlador::alvo_extra(c, 0)), "app:spotify.exe");
  });
  raiz.definir_tipo_escolha(9);
  raiz.escolher_item(9, "mic");  // no such extra channel: nothing but the close
  virar_o_laco();
  EXPECT_EQ(raiz.tipo_escolha(), -1);

  // The font goes through the settings hook under its own key and restarts the widget once, both
  // before the event loop turns.
  raiz.escolher_item(numero(ui::paineis::TipoEscolha::fonte), "Georgia");
  ASSERT_EQ(ajustes.size(), 1u);
  EXPECT_EQ(ajustes[0].first, "l:fonte");
  EXPECT_EQ(ajustes[0].second, json::Valor("Georgia"));
  EXPECT_EQ(reinicios, 1);
}

TEST_F(TelaEscolha, DispositivoRecusadoViraMensagemDeErro) {
  com_controlador([](controlador::Controlador& c) {
    // Both are cleared first, so the flag and the single message below can only come from the
    // refused device.
    c.alterado = false;
    c.fila_ui.clear();
  });
  raiz.escolher_item(numero(ui::paineis::TipoEscolha::saida), "{nao-existe}");
  com_controlador([](controlador::Controlador& c) {
    EXPECT_TRUE(c.alterado);
    ASSERT_EQ(c.fila_ui.size(), 1u);
    EXPECT_EQ(c.fila_ui[0].tipo, controlador::TipoEventoUi::mensagem_erro);
    EXPECT_EQ(c.fila_ui[0].texto, "Não consegui trocar o dispositivo de áudio.");
    c.fila_ui.clear();
  });
  // A device that exists is accepted without a message, and the simulated machine's default output
  // really changes.
  raiz.escolher_item(numero(ui::paineis::TipoEscolha::saida),
                     "{0.0.0.00000000}.{8a2d4e6f-1b3c-4d5e-8f70-91a2b3c4d5e6}");
  com_controlador([](controlador::Controlador& c) { EXPECT_TRUE(c.fila_ui.empty()); });
  EXPECT_EQ(maquina.maquina().audio().padrao(plataforma::Fluxo::saida, plataforma::Papel::console),
            "{0.0.0.00000000}.{8a2d4e6f-1b3c-4d5e-8f70-91a2b3c4d5e6}");
}

TEST_F(TelaEscolha, FecharSoFechaOPainel) {
  raiz.definir_tipo_escolha(101);
  raiz.fechar_escolha();
  EXPECT_EQ(raiz.tipo_escolha(), 101) << "closed after the key's or click's handler";
  virar_o_laco();
  EXPECT_EQ(raiz.tipo_escolha(), -1);
  EXPECT_EQ(passos, 0);
}

}  // namespace
