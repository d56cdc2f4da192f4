#include "sistema/barra.h"

#include <gtest/gtest.h>

#include "plataforma/simulada/barra_tarefas_simulada.h"

namespace {

using plataforma::simulada::BarraTarefasSimulada;

TEST(BarraTarefas, Botoes) {
  const auto sem_midia = sistema::montar_botoes(false, false, 2);
  EXPECT_TRUE(sem_midia[0].desativado && sem_midia[1].desativado && sem_midia[2].desativado && sem_midia[3].desativado);
  EXPECT_EQ(sem_midia[1].dica, "Tocar");
  EXPECT_EQ(sem_midia[3].icone, "mic");
  EXPECT_EQ(sem_midia[3].dica, "Mutar microfone");
  const auto tocando = sistema::montar_botoes(true, true, 1);
  EXPECT_FALSE(tocando[0].desativado || tocando[1].desativado || tocando[3].desativado);
  EXPECT_EQ(tocando[1].icone, "pausar");
  EXPECT_EQ(tocando[1].dica, "Pausar");
  EXPECT_EQ(tocando[2].dica, "Próxima");
  EXPECT_EQ(tocando[3].icone, "mic_mudo");
  EXPECT_EQ(tocando[3].dica, "Reativar microfone");
  EXPECT_EQ(tocando[3].id, 7403u);
}

TEST(BarraTarefas, InstalaAdicionaEAtualizaSoQuandoMuda) {
  BarraTarefasSimulada b;
  auto [tx, rx] = comum::canal<controlador::EventoControlador>();
  int acordadas = 0;
  controlador::Notificador n{tx, std::make_shared<const std::function<void()>>([&] { ++acordadas; })};
  sistema::BarraMiniaturas barra(n);
  b.definir_janela_existe(false);
  EXPECT_FALSE(barra.atualizar(b, true, false, 0));  // no window yet: tried again later
  b.definir_janela_existe(true);
  b.definir_botao_existe(false);
  EXPECT_FALSE(barra.atualizar(b, true, false, 0));  // installed; the taskbar button comes later
  b.definir_botao_existe(true);
  EXPECT_TRUE(barra.atualizar(b, true, false, 0));
  EXPECT_EQ(b.mostrados(), sistema::montar_botoes(true, false, 0));
  EXPECT_EQ(b.envios(), 1);
  barra.atualizar(b, true, false, 0);
  EXPECT_EQ(b.envios(), 1);  // nothing changed, nothing sent
  b.falhar_atualizacao(true);
  barra.atualizar(b, true, true, 0);
  EXPECT_EQ(b.envios(), 1);
  b.falhar_atualizacao(false);
  barra.atualizar(b, true, true, 0);  // the failed update is tried again
  EXPECT_EQ(b.envios(), 2);
  EXPECT_EQ(b.mostrados(), sistema::montar_botoes(true, true, 0));
  b.recriar();  // the shell restarted: the buttons come back
  EXPECT_TRUE(barra.atualizar(b, true, true, 0));
  EXPECT_EQ(b.mostrados(), sistema::montar_botoes(true, true, 0));

  b.clicar(7401);
  b.clicar(7404);  // not ours
  b.clicar(7403);
  std::vector<std::string> nomes;
  while (auto e = rx.tentar_receber()) nomes.push_back(std::get<controlador::evento::BotaoBarra>(*e).texto);
  EXPECT_EQ(nomes, (std::vector<std::string>{"tocar", "microfone"}));
  EXPECT_EQ(acordadas, 2);
}

}  // namespace
