/*
 * Checks how global shortcuts are registered, suspended and released, for the main window, the
 * widget and the macros. Registering starts a listener thread per shortcut on the simulated
 * service; a press made with apertar reaches that thread, which posts an event to c.eventos, and
 * the tests read it with proximo or eventos. Settings come from c.config and c.macros_atalhos and
 * are read when a registration function is called, so they have to be set first. Listeners must be
 * stopped before the controller and the machine go away.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/macros.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;
using Estado = controlador::EscutaAtalho::Estado;
using plataforma::simulada::RegistroAtalho;

// Joined to the modifier bits at registration, so a key held down gives one event instead of one
// per repeat.
constexpr uint32_t norepeat = 0x4000;

class Atalhos : public testing::Test {
 protected:
  Atalhos() : c(std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador)) {}
  // A destructor's body runs before the members are destroyed, so the listener threads stop while
  // the queue and the service still exist.
  ~Atalhos() override { controlador::encerrar_macros_e_atalhos(c); }

  plataforma::simulada::AtalhosSimulados& servico() { return m.maquina().atalhos(); }
  std::string log() { return m.ler(apoio::arquivo_log); }
  // The events the listeners have sent so far (listeners stopped first, so
  // every press they took is in).
  std::vector<controlador::EventoControlador> eventos() {
    // Empties the queue without waiting, so an event posted after this returns is missed.
    std::vector<controlador::EventoControlador> r;
    while (auto e = c.eventos.tentar_receber()) r.push_back(std::move(*e));
    return r;
  }
  // Waits (real time, bounded) for the next event of a listener.
  std::optional<controlador::EventoControlador> proximo() {
    std::optional<controlador::EventoControlador> e;
    // The condition also does the receiving: the attempt that succeeds leaves its event in e. If
    // time runs out, e stays empty and the caller's assertion fails.
    apoio::ate([&] { return (e = c.eventos.tentar_receber()).has_value(); });
    return e;
  }

  apoio::MaquinaTemporaria m;
  controlador::Controlador c;
};

TEST_F(Atalhos, PrincipalPadraoSemRepeticao) {
  controlador::registrar_atalhos(c);
  ASSERT_EQ(c.macros_atalhos.atalho_principal.estado(), Estado::registrado);
  EXPECT_EQ(c.macros_atalhos.atalho_widget.estado(), Estado::nenhum);
  const auto r = servico().registrados();
  ASSERT_EQ(r.size(), 1u);
  // The configuration is empty, so this is the default. 3 is 2 for Ctrl plus 1 for Alt, 68 is the
  // code of D, and with the flag the registered value is 0x4003.
  EXPECT_EQ(r[0].mods, 3u | norepeat);
  EXPECT_EQ(r[0].vk, 68u);
  // The registration belongs to the listener's own thread and not to the thread that called
  // registrar_atalhos.
  EXPECT_EQ(r[0].thread, c.macros_atalhos.atalho_principal.id_thread());

  // Held down for five repeats: one event.
  ASSERT_TRUE(servico().apertar(3, 68, 5));
  auto e = proximo();
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::holds_alternative<controlador::evento::AtalhoPrincipal>(*e));
  // Stopping comes before the queue check: only then can no further event arrive, and an empty
  // queue proves that the five repeats made a single event.
  c.macros_atalhos.atalho_principal.parar();
  EXPECT_TRUE(eventos().empty());
  EXPECT_EQ(servico().threads_ativas(), 0u);
  EXPECT_TRUE(servico().registrados().empty());
}

TEST_F(Atalhos, OcupadoPorOutroPrograma) {
  c.config["atalho"] = {{"mods", 3}, {"vk", 68}, {"texto", "Ctrl + Alt + D"}};
  // On, modifiers and key code. 2 | 1 is Ctrl + Alt again and 87 is W.
  c.macros_atalhos.atalho_widget_pedido = {true, 2 | 1, 87};
  // Both combinations have to be taken before registrar_atalhos runs, so that its attempts fail.
  servico().ocupar(3, 68, "outro");
  servico().ocupar(3, 87, "outro");
  controlador::registrar_atalhos(c);
  EXPECT_EQ(c.macros_atalhos.atalho_principal.estado(), Estado::nenhum);
  EXPECT_EQ(c.macros_atalhos.atalho_widget.estado(), Estado::nenhum);
  // The main shortcut is named by the "texto" of its configuration, while the widget's line has no
  // combination in it.
  EXPECT_NE(log().find("atalho Ctrl + Alt + D não registrado (em uso?)\n"), std::string::npos) << log();
  EXPECT_NE(log().find("atalho do widget não registrado (em uso?)"), std::string::npos);
  // The failed listeners ended with nothing left behind.
  EXPECT_EQ(servico().threads_ativas(), 0u);
  // The two registrations left are the ones made with ocupar, not the controller's.
  EXPECT_EQ(servico().registrados().size(), 2u);
  EXPECT_FALSE(servico().apertar(3, 68));
}

TEST_F(Atalhos, DesligadoECapturaSuspendem) {
  c.config["atalho_ligado"] = false;
  controlador::registrar_atalhos(c);
  EXPECT_EQ(c.macros_atalhos.atalho_principal.estado(), Estado::nenhum);
  EXPECT_TRUE(servico().registrados().empty());

  c.config["atalho_ligado"] = true;
  c.config["atalho"] = {{"mods", 6}, {"vk", 75}};
  c.macros_atalhos.atalho_widget_pedido = {true, 3, 87};
  // Both shortcuts are enabled at this point, so the capture flag alone must keep them from being
  // registered.
  c.macros_atalhos.capturando_atalho = true;
  controlador::registrar_atalhos(c);
  EXPECT_EQ(c.macros_atalhos.atalho_principal.estado(), Estado::nenhum);
  EXPECT_EQ(c.macros_atalhos.atalho_widget.estado(), Estado::nenhum);
  EXPECT_FALSE(servico().apertar(6, 75));
  EXPECT_FALSE(servico().apertar(3, 87));

  c.macros_atalhos.capturando_atalho = false;
  controlador::registrar_atalhos(c);
  EXPECT_EQ(c.macros_atalhos.atalho_principal.estado(), Estado::registrado);
  EXPECT_EQ(c.macros_atalhos.atalho_widget.estado(), Estado::registrado);
  ASSERT_TRUE(servico().apertar(3, 87));
  auto e = proximo();
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::holds_alternative<controlador::evento::AtalhoWidget>(*e));
  // Registering again replaces both listeners, not adding to them.
  controlador::registrar_atalhos(c);
  EXPECT_EQ(servico().threads_ativas(), 2u);
  EXPECT_EQ(servico().registrados().size(), 2u);
}

TEST_F(Atalhos, AtalhosDasMacros) {
  // Builds a macro as the controller stores it, with "habilitada" inside "config". The shortcut is
  // either an object or false for a macro without one.
  auto macro = [](std::string id, Valor atalho, bool habilitada = true) {
    return Valor{{"id", id}, {"nome", "Macro " + id}, {"atalho", atalho}, {"config", {{"habilitada", habilitada}}}};
  };
  servico().ocupar(2, 70, "outro");
  // Of these five only "a" can be registered. "desligada" is disabled, "nua" has no modifier,
  // "tomada" clashes with the combination occupied above and "sem" has no shortcut.
  c.macros_atalhos.macros = Valor::array({
      macro("a", {{"vk", 75}, {"mods", {"ctrl", "shift"}}, {"texto", "Ctrl + Shift + K"}}),
      macro("desligada", {{"vk", 76}, {"mods", {"ctrl"}}, {"texto", "Ctrl + L"}}, false),
      macro("nua", {{"vk", 77}, {"mods", Valor::array()}, {"texto", "M"}}),
      macro("tomada", {{"vk", 70}, {"mods", {"ctrl"}}, {"texto", "Ctrl + F"}}),
      macro("sem", false),
  });
  controlador::registrar_atalhos_macros(c);
  ASSERT_EQ(c.macros_atalhos.atalhos_macros.size(), 1u);
  ASSERT_TRUE(c.macros_atalhos.atalhos_macros.contains("a"));
  EXPECT_NE(log().find("[macro] atalho M de “Macro nua” em uso"), std::string::npos);
  EXPECT_NE(log().find("[macro] atalho Ctrl + F de “Macro tomada” em uso"), std::string::npos);
  // A disabled macro is passed over silently; only shortcuts that were wanted and refused get a
  // line in the log.
  EXPECT_EQ(log().find("Macro desligada"), std::string::npos);
  EXPECT_FALSE(servico().apertar(2, 76));

  ASSERT_TRUE(servico().apertar(2 | 4, 75));
  auto e = proximo();
  ASSERT_TRUE(e);
  ASSERT_TRUE(std::holds_alternative<controlador::evento::ExecutarMacro>(*e));
  // The event carries the macro's id and not the macro, so whoever handles it has to look it up.
  EXPECT_EQ(std::get<controlador::evento::ExecutarMacro>(*e).id, "a");

  // Starts the main listener beside the macro's, so the shutdown below has both kinds to stop.
  controlador::registrar_atalhos(c);
  controlador::encerrar_macros_e_atalhos(c);
  EXPECT_TRUE(c.macros_atalhos.atalhos_macros.empty());
  EXPECT_EQ(c.macros_atalhos.atalho_principal.estado(), Estado::nenhum);
  EXPECT_EQ(servico().threads_ativas(), 0u);
  // Only the other program's combination is still taken.
  EXPECT_EQ(servico().registrados(), (std::vector<RegistroAtalho>{{0, 0, 2, 70, "outro"}}));
}

TEST(AtalhosDescricao, OcupadosPelaDescricao) {
  apoio::MaquinaTemporaria t;
  ASSERT_TRUE(t.maquina().carregar(
      Valor{{"atalhos_em_uso", Valor::array({{{"mods", 3}, {"vk", 68}, {"programa", "Gravador"}}})}}));
  // A combination given in the machine's description is recorded in the same form as one taken
  // with ocupar.
  EXPECT_EQ(t.maquina().atalhos().registrados(), (std::vector<RegistroAtalho>{{0, 0, 3, 68, "Gravador"}}));
  // A negative key code makes the whole description fail to load.
  EXPECT_FALSE(t.maquina().carregar(Valor{{"atalhos_em_uso", Valor::array({{{"vk", -1}}})}}));
}

}  // namespace
