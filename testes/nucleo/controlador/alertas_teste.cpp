/*
 * Exercises the controller's alert list through adicionar_alerta and remover_alerta, reading the
 * result straight from c.agenda.alertas. The list runs from newest to oldest, holds one entry per
 * id and stops at twenty. Adding raises c.alterado and removing does not, so the fixture clears
 * the flag after mounting to let a test see only the changes its own calls make.
 */
#include <gtest/gtest.h>

#include "nucleo/controlador/alertas.h"
#include "nucleo/controlador/estado.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

class Alertas : public testing::Test {
 protected:
  // The machine m is declared before c, so it exists when montar asks for its system and is
  // destroyed after the controller.
  Alertas() : c(std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador)) {
    c.alterado = false;
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> r;
    for (const auto& a : c.agenda.alertas) r.push_back(a.id);
    return r;
  }
  apoio::MaquinaTemporaria m;
  controlador::Controlador c;
};

TEST_F(Alertas, MesmoIdSubstituiEVaiAoTopo) {
  // The large number is the count of 100 ns ticks from 1601 to 1970, so the clock starts one
  // second past the Unix epoch. The two seconds added below give the replaced alert an hora of
  // 3.0.
  m.maquina().relogio().definir_ticks_1601(116'444'736'000'000'000 + 10'000'000);
  controlador::adicionar_alerta(c, "desconectado", "alerta", "Controle desconectado", "t1");
  EXPECT_TRUE(c.alterado);
  controlador::adicionar_alerta(c, "boas_vindas", "info", "Bem-vindo", "t2", "ajustes", "Abrir");
  // Index 1 is the older "desconectado", since the newer alert went to the front. Its replacement
  // must come back unread.
  c.agenda.alertas[1].lida = true;
  m.maquina().relogio().avancar(std::chrono::seconds(2));
  controlador::adicionar_alerta(c, "desconectado", "alerta", "Controle desconectado", "t3");
  EXPECT_EQ(ids(), (std::vector<std::string>{"desconectado", "boas_vindas"}));
  const auto& a = c.agenda.alertas[0];
  EXPECT_EQ(a.texto, "t3");
  EXPECT_DOUBLE_EQ(a.hora, 3.0);
  EXPECT_FALSE(a.lida);
  // No action: neither acao nor rotulo.
  EXPECT_FALSE(a.acao);
  EXPECT_FALSE(a.rotulo);
  EXPECT_EQ(c.agenda.alertas[1].acao, "ajustes");
  EXPECT_EQ(c.agenda.alertas[1].rotulo, "Abrir");
}

TEST_F(Alertas, NoMaximoVinte) {
  for (int i = 0; i < 20; ++i) controlador::adicionar_alerta(c, "a" + std::to_string(i), "info", "t", "x");
  ASSERT_EQ(c.agenda.alertas.size(), 20u);
  // A known id drops nothing else.
  controlador::adicionar_alerta(c, "a5", "info", "t", "x");
  ASSERT_EQ(c.agenda.alertas.size(), 20u);
  EXPECT_EQ(c.agenda.alertas.front().id, "a5");
  EXPECT_EQ(c.agenda.alertas.back().id, "a0");
  // A new one drops the oldest.
  controlador::adicionar_alerta(c, "novo", "info", "t", "x");
  ASSERT_EQ(c.agenda.alertas.size(), 20u);
  EXPECT_EQ(c.agenda.alertas.front().id, "novo");
  EXPECT_EQ(c.agenda.alertas.back().id, "a1");
}

TEST_F(Alertas, RemoverMantemAOrdemENaoMarcaAlterado) {
  for (const char* id : {"x", "y", "x2"}) controlador::adicionar_alerta(c, id, "info", "t", "x");
  c.alterado = false;
  // A copy, so the comparison is with the list as it stood before the removal.
  const auto antes = c.agenda.alertas;
  controlador::remover_alerta(c, "nao-existe");
  EXPECT_EQ(c.agenda.alertas, antes);
  controlador::remover_alerta(c, "y");
  EXPECT_EQ(ids(), (std::vector<std::string>{"x2", "x"}));
  EXPECT_FALSE(c.alterado);
}

}  // namespace
