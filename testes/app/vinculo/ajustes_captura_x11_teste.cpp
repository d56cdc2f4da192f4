// The hot-key capture over a private Xvfb: the display's key state serves it
// (the modifiers as the server has them, punctuation keys included), and the
// keys come from XTEST as from a keyboard.
#include <gtest/gtest.h>

#include "apoio_ajustes.h"
#include "plataforma/linux/x11.h"
#include "testes/apoio/tela_x11.h"

namespace {

class CapturaX11 : public apoio::ContextoAjustes {
 protected:
  void SetUp() override {
    if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
    ASSERT_TRUE(tela.iniciar());
    auto x = plataforma::nativo::criar_servicos_x11(tela.nome());
    ASSERT_TRUE(x && x->teclado);
    servicos = std::move(*x);
  }
  void enviar(const std::vector<uint16_t>& vks, bool soltar) {
    std::vector<plataforma::EventoTecla> ev;
    for (auto vk : vks) ev.push_back({vk, soltar, false});
    ASSERT_EQ(servicos.teclado->enviar(ev), ev.size());
  }

  apoio::TelaX11 tela;
  plataforma::nativo::ServicosX11 servicos;
};

TEST_F(CapturaX11, UsaOEstadoDasTeclasDaTelaECapturaPontuacao) {
  // Start-up hands the display's key state to the capture when there is one.
  ctx.sistema.estado_teclas = servicos.estado_teclas;
  ctx.ajustes.teclas = nullptr;
  app::vinculo::conectar_chamadas_ajustes(raiz, ctx);
  ASSERT_EQ(ctx.ajustes.teclas, servicos.estado_teclas);

  const struct {
    std::vector<uint16_t> teclas;
    json::Valor gravado;
  } casos[] = {
      {{0x11, 0x12, 0xBA}, {{"mods", 3}, {"vk", 0xBA}, {"texto", "Ctrl + Alt + ;"}}},
      {{0x11, 0xBF}, {{"mods", 2}, {"vk", 0xBF}, {"texto", "Ctrl + /"}}},
      {{0xA5, 0x10, 0xDE}, {{"mods", 5}, {"vk", 0xDE}, {"texto", "Alt + Shift + '"}}},  // right Alt
      {{0x11, 'D'}, {{"mods", 2}, {"vk", 68}, {"texto", "Ctrl + D"}}},
  };
  for (const auto& caso : casos) {
    const std::string nome = caso.gravado["texto"];
    raiz.alterar_ajuste("atalho:botao", "");
    ASSERT_TRUE(timer->tarefa) << nome;
    enviar(caso.teclas, false);
    timer->tarefa();
    enviar(std::vector<uint16_t>(caso.teclas.rbegin(), caso.teclas.rend()), true);
    EXPECT_FALSE(estado_ajustes().alvo_captura) << nome;
    EXPECT_EQ(c().config["atalho"], caso.gravado) << nome;
  }
}

}  // namespace
