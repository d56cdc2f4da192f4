/*
 * Checks macros from their expansion into steps to the end of a run. Expansion, the choice of a
 * macro for a button and the volume arithmetic are plain functions, called directly. Runs go
 * through a fixture: starting a macro queues its first step in the agenda, and the fixture then
 * takes each queued step, moves the virtual clock to its due time and executes it, which queues
 * the next one until the run ends. Nothing happens between starting a macro and driving it, so
 * tests can inspect a run at its start or stop it part way. Results are read from the run state,
 * the alerts, the log and the simulated keyboard, windows and shell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/json/escrita.h"
#include "nucleo/macros/documento.h"
#include "nucleo/macros/execucao.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;
using plataforma::EventoTecla;

Valor acao(const std::string& id, const std::string& tipo, Valor params = Valor::object()) {
  return {{"id", id}, {"tipo", tipo}, {"params", std::move(params)}};
}
Valor espera(const std::string& id, int ms = 1) { return acao(id, "esperar", {{"ms", ms}}); }
// quantas is how many earlier actions to go back over, and vezes how many extra times to run them:
// after A and B, 2 and 2 give A B three times in all.
Valor repetir(const std::string& id, int quantas, int vezes) {
  return acao(id, "repetir", {{"quantas", quantas}, {"vezes", vezes}});
}
// The button is 0 and the shortcut null here; the test that looks macros up by button overwrites
// botao afterwards.
Valor macro(const std::string& id, Valor acoes, int repeticoes = 1, bool habilitada = true) {
  return {{"id", id},
          {"nome", "Macro " + id},
          {"acoes", std::move(acoes)},
          {"config", {{"repeticoes", repeticoes}, {"habilitada", habilitada}}},
          {"botao", 0},
          {"atalho", nullptr}};
}

// Steps made by a repeat keep the id of the action they came from, so the list of ids shows the
// order of the expansion.
std::vector<std::string> ids(const std::vector<Valor>& etapas) {
  std::vector<std::string> r;
  for (const auto& e : etapas) r.push_back(e["id"]);
  return r;
}

TEST(Expansao, RepetirEMultiplicar) {
  struct Caso {
    Valor acoes;
    int repeticoes;
    std::vector<std::string> etapas;
  };
  // quantas counts distinct actions and not expanded steps. In the second row r1 turns A into
  // three steps, and r2 asks for two actions but finds only A, so it adds one more: four in all.
  // In the third row 5 exceeds the two actions available, so both are taken, giving four steps
  // that the two repetitions of the macro double to eight.
  const std::vector<Caso> casos = {
      {{espera("A"), espera("B"), repetir("r", 2, 2)}, 1, {"A", "B", "A", "B", "A", "B"}},
      // The second walk meets A three times but takes it once.
      {{espera("A"), repetir("r1", 1, 2), repetir("r2", 2, 1)}, 1, {"A", "A", "A", "A"}},
      {{espera("A"), espera("B"), repetir("r", 5, 1)}, 2, {"A", "B", "A", "B", "A", "B", "A", "B"}},
  };
  for (const auto& caso : casos) {
    auto r = macros::expandir(macro("m", caso.acoes, caso.repeticoes));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(ids(*r), caso.etapas) << json::compacto(caso.acoes);
  }
  auto tres = macros::expandir(macro("m", {espera("A"), espera("B"), repetir("r", 2, 2)}, 3));
  ASSERT_TRUE(tres);
  // The repeat turns two actions into 6 steps, and three repetitions of the whole macro make 18.
  EXPECT_EQ(tres->size(), 18u);
}

TEST(Expansao, LimiteDe5000Etapas) {
  const std::string excesso = "a macro ficou com mais de 5000 etapas";
  // Builds a waits followed by a repeat of all of them, which expands to a × (1 + vezes) ×
  // repeticoes steps.
  auto com = [](int a, int vezes, int repeticoes) {
    Valor acoes = Valor::array();
    for (int i = 0; i < a; ++i) acoes.push_back(espera("a" + std::to_string(i)));
    acoes.push_back(repetir("r", a, vezes));
    return macros::expandir(macro("m", acoes, repeticoes));
  };
  // 50 actions repeated 99 more times: 5000 exactly; 100 more: 5050.
  EXPECT_EQ(com(50, 99, 1)->size(), 5000u);
  EXPECT_EQ(com(50, 100, 1).error(), excesso);
  // 2500 steps twice run; thrice not.
  EXPECT_EQ(com(50, 49, 2)->size(), 5000u);
  EXPECT_EQ(com(50, 49, 3).error(), excesso);
}

class Runner : public testing::Test {
 protected:
  Runner() : c(std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador)) {
    c.macros_atalhos.estado_macro = macros::estado_ocioso(m.maquina().relogio());
  }
  // Runs the due macro steps in order, moving the virtual clock to each;
  // the delays between steps.
  std::vector<uint64_t> rodar(std::size_t max_passos = 100000) {
    std::vector<uint64_t> atrasos;
    auto& relogio = m.maquina().relogio();
    for (std::size_t n = 0; n < max_passos; ++n) {
      // Other kinds of task may share the agenda, so only macro steps are picked out and the rest
      // stay untouched.
      auto it = std::find_if(c.agenda.tarefas.begin(), c.agenda.tarefas.end(),
                             [](const auto& t) { return t.tipo == controlador::TipoTarefa::passo_macro; });
      if (it == c.agenda.tarefas.end()) break;
      const auto vence = it->vence;
      // The due time is copied and the task removed before the step runs, because passo_macro
      // queues the next step in this same list and the iterator would no longer be valid.
      c.agenda.tarefas.erase(it);
      const auto agora = relogio.monotonico();
      if (agora < vence) {
        // The difference of the nanosecond parts may be negative and is signed for that reason:
        // from 1.9 s to 2.1 s it is 1,000,000,000 − 800,000,000, which is 200 ms.
        const int64_t d = static_cast<int64_t>(vence.segundos - agora.segundos) * 1'000'000'000 +
                          (static_cast<int64_t>(vence.nanos) - static_cast<int64_t>(agora.nanos));
        // The recorded delay drops any fraction of a millisecond, but the clock moves by the exact
        // amount, so no step runs early.
        atrasos.push_back(static_cast<uint64_t>(d / 1'000'000));
        relogio.avancar(std::chrono::nanoseconds(d));
      } else {
        // A step already due runs without moving the clock and is recorded as 0.
        atrasos.push_back(0);
      }
      controlador::passo_macro(c);
    }
    return atrasos;
  }
  std::string estado() const { return c.macros_atalhos.estado_macro.estado.value("estado", ""); }
  std::string log() { return m.ler(apoio::arquivo_log); }
  std::vector<EventoTecla> teclas() { return m.maquina().teclado().eventos(); }

  // Must stay declared before c: members are initialised in declaration order, and the constructor
  // builds c from this machine.
  apoio::MaquinaTemporaria m;
  controlador::Controlador c;
};

TEST_F(Runner, RecusasComAlerta) {
  c.macros_atalhos.macros = Valor::array({macro("a", {espera("x", 1000)}), macro("b", {espera("y")}),
                                          macro("off", {espera("z")}, 1, false), macro("vazia", Valor::array())});
  // One wait plus 100 repeats from r and 100 from s make 201 steps, and 100 repetitions of the
  // macro bring them to 20100.
  Valor grande = Valor::array({espera("x"), repetir("r", 1, 100), repetir("s", 1, 100)});
  c.macros_atalhos.macros.push_back(macro("grande", grande, 100));
  controlador::executar_macro(c, "nenhuma");  // unknown: nothing at all
  EXPECT_TRUE(c.agenda.alertas.empty());
  EXPECT_TRUE(c.agenda.tarefas.empty());

  // No step is driven yet, so this run stays active through both refusals below.
  controlador::executar_macro(c, "a");
  ASSERT_EQ(estado(), "running");
  struct Caso {
    std::string id, motivo;
  };
  const std::vector<Caso> casos = {
      {"a", "essa macro já está rodando"},
      {"b", "a macro \"Macro a\" ainda está rodando"},
  };
  for (const auto& caso : casos) {
    controlador::executar_macro(c, caso.id);
    ASSERT_FALSE(c.agenda.alertas.empty());
    // New alerts go to the front of the list, so the first one belongs to the refusal just made.
    const auto& al = c.agenda.alertas.front();
    EXPECT_EQ(al.id, "macro_" + caso.id);
    EXPECT_EQ(al.titulo, "Macro não executada");
    EXPECT_EQ(al.texto, "Macro " + caso.id + ": " + caso.motivo + ".");
    EXPECT_EQ(al.acao, "macros");
    EXPECT_EQ(al.rotulo, "Abrir Macros");
    EXPECT_NE(log().find("[macro] “Macro " + caso.id + "” não executada: " + caso.motivo), std::string::npos);
  }
  EXPECT_EQ(c.macros_atalhos.estado_macro.estado["id"], "a");  // the running one is untouched
  // The run is finished first, so that the refusals below can only come from the macros themselves
  // and not from another one being busy.
  rodar();
  ASSERT_EQ(estado(), "completed");
  for (const Caso& caso : std::vector<Caso>{{"off", "essa macro está desligada"},
                                            {"vazia", "essa macro não tem ações"},
                                            {"grande", "a macro ficou com mais de 5000 etapas"}}) {
    controlador::executar_macro(c, caso.id);
    EXPECT_EQ(c.agenda.alertas.front().texto, "Macro " + caso.id + ": " + caso.motivo + ".");
  }
  // A refused macro leaves the state of the previous run as it was.
  EXPECT_EQ(estado(), "completed");
}

TEST_F(Runner, TeclasSegurarESoltar) {
  // Actions 1 and 3 press and release; 2 only presses, and nothing in the macro undoes it. Action
  // 5 undoes action 4, so just Tab (9) and Alt (18) are still held when the list ends.
  c.macros_atalhos.macros = Valor::array({macro("k", {acao("1", "teclas", {{"vk", 65}, {"mods", {"ctrl", "shift"}}}),
                                                      acao("2", "segurar", {{"vk", 9}, {"mods", {"alt"}}}),
                                                      acao("3", "teclas", {{"vk", 46}, {"mods", Valor::array()}}),
                                                      acao("4", "segurar", {{"vk", 16}, {"mods", Valor::array()}}),
                                                      acao("5", "soltar", {{"vk", 16}, {"mods", Valor::array()}})})});
  controlador::executar_macro(c, "k");
  const auto atrasos = rodar();
  EXPECT_EQ(estado(), "completed");
  // Five actions take six steps, 15 ms apart: the sixth finds no action left and closes the run.
  EXPECT_EQ(atrasos, (std::vector<uint64_t>{0, 15, 15, 15, 15, 15}));
  // The fields are key code, released and extended. Modifiers go down in the order listed, then
  // the key, and all come up in reverse: 17, 16, 65 down, then 65, 16, 17 up.
  const std::vector<EventoTecla> esperado = {
      {17, false, false},
      {16, false, false},
      {65, false, false},
      {65, true, false},
      {16, true, false},
      {17, true, false},
      {18, false, false},
      {9, false, false},
      {46, false, true},
      {46, true, true},  // Delete is an extended key
      {16, false, false},
      {16, true, false},
      // The end of the run releases what segurar left down, in set order.
      {9, true, false},
      {18, true, false},
  };
  EXPECT_EQ(teclas(), esperado);
  EXPECT_TRUE(c.macros_atalhos.teclas_presas.empty());
  EXPECT_NE(log().find("[macro] “Macro k”: concluída"), std::string::npos);
}

TEST_F(Runner, EsperasELimiteDeCincoMinutos) {
  c.macros_atalhos.macros =
      Valor::array({macro("w", {espera("a", 2000), acao("b", "esperar", {{"ms", 1.5}}), espera("c", 60000)}, 10)});
  controlador::executar_macro(c, "w");
  // Stops after four steps with the fifth still queued, so the later call continues the same run.
  auto atrasos = rodar(4);
  // The first 0 is the immediate start. A wait of 1.5 ms would be recorded as 1, so the 0 after
  // 2000 shows that a fractional ms causes no wait at all.
  EXPECT_EQ(atrasos, (std::vector<uint64_t>{0, 2000, 0, 60000}));
  // 10 × 62 s is past five minutes: the step due after 300 s stops the run.
  rodar();
  // Four passes end at 248 s. The fifth begins its long wait at 250 s and wakes at 310 s, the
  // first step to fall past the limit.
  EXPECT_EQ(estado(), "error");
  EXPECT_EQ(c.macros_atalhos.estado_macro.estado["mensagem"], "passou do limite de 5 minutos");
  EXPECT_EQ(c.macros_atalhos.estado_macro.estado["acao"], nullptr);
  // Steps were still left, so the run was cut short by the limit and did not simply reach its end.
  EXPECT_LT(c.macros_atalhos.estado_macro.indice, c.macros_atalhos.estado_macro.etapas.size());
  ASSERT_FALSE(c.agenda.alertas.empty());
  EXPECT_EQ(c.agenda.alertas.front().id, "macro_erro");
  EXPECT_EQ(c.agenda.alertas.front().texto, "Macro w: passou do limite de 5 minutos.");
  EXPECT_TRUE(c.agenda.tarefas.empty());
}

TEST_F(Runner, AbrirProgramaEAtivarJanela) {
  // One real file and, next to it, a folder whose name ends in .exe, which must not pass for a
  // program.
  m.escrever("C:\\Jogos\\jogo.exe", "MZ");
  (void)m.maquina().arquivos().criar_pastas("C:\\Jogos\\pasta.exe");
  auto& janelas = m.maquina().janelas();
  plataforma::simulada::DadosJanela d;
  d.titulo = "Discord";
  // Minimised on purpose, so that activating the window also has to restore it.
  d.minimizada = true;
  d.pid = 4410;
  const auto discord = janelas.adicionar(d);
  d.titulo = "";  // untitled windows do not count
  // It shares the pid of the titled one, so choosing by process alone could pick the wrong window.
  janelas.adicionar(d);
  struct Caso {
    Valor acoes;
    std::string estado, mensagem;
  };
  // Step numbers in the messages start at 1, so a failure in the second action reads etapa 2.
  // After a failure the remaining actions do not run.
  const std::vector<Caso> casos = {
      {{acao("a", "abrir_app", {{"caminho", "C:\\Jogos\\jogo.exe"}}),
        acao("b", "ativar_janela", {{"exe", "discord.exe"}, {"nome", "Discord"}})},
       "completed",
       "concluída"},
      {{acao("a", "abrir_app", {{"caminho", "C:\\Jogos\\nada.exe"}}), espera("b")},
       "error",
       "etapa 1: programa não encontrado: C:\\Jogos\\nada.exe"},
      {{espera("z"), acao("a", "abrir_app", {{"caminho", "C:\\Jogos\\pasta.exe"}})},
       "error",
       "etapa 2: programa não encontrado: C:\\Jogos\\pasta.exe"},
      {{acao("b", "ativar_janela", {{"exe", "obs64.exe"}, {"nome", "OBS"}}), espera("c")},
       "error",
       "etapa 1: OBS não está aberto"},
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    const auto id = "m" + std::to_string(i);
    c.macros_atalhos.macros = Valor::array({macro(id, casos[i].acoes)});
    controlador::executar_macro(c, id);
    rodar();
    EXPECT_EQ(estado(), casos[i].estado) << i;
    EXPECT_EQ(c.macros_atalhos.estado_macro.estado["mensagem"], casos[i].mensagem) << i;
  }
  const auto chamadas = m.maquina().shell().chamadas();
  ASSERT_EQ(chamadas.size(), 1u);  // the failed ones started nothing
  EXPECT_EQ(chamadas[0],
            (plataforma::simulada::ChamadaShell{"", "C:\\Jogos\\jogo.exe", std::nullopt, std::nullopt, 1}));
  EXPECT_EQ(janelas.frente(), discord);
  EXPECT_FALSE(janelas.minimizada(discord));
  // No action here sends keys: this tap of Alt (18 down, then up) comes from bringing the window
  // to the front.
  EXPECT_EQ(teclas(), (std::vector<EventoTecla>{{18, false, false}, {18, true, false}}));
  EXPECT_EQ(c.agenda.alertas.front().texto, "Macro m3: etapa 1: OBS não está aberto.");
}

// A program that is there but that the system refuses to start ends the
// run as a failure at that step, logged and raised as such.
TEST_F(Runner, ProgramaQueNaoIniciaEFalha) {
  m.escrever("C:\\Jogos\\jogo.exe", "MZ");
  // All three are at or below 32, the range ShellExecute uses for failure. The file does exist, so
  // the message must differ from the one for a program not found.
  for (const int64_t resultado : {2, 5, 31}) {
    SCOPED_TRACE(resultado);
    m.maquina().shell().definir_resultado(resultado);
    c.macros_atalhos.macros =
        Valor::array({macro("m", {acao("a", "abrir_app", {{"caminho", "C:\\Jogos\\jogo.exe"}}), espera("b")})});
    controlador::executar_macro(c, "m");
    rodar();
    EXPECT_EQ(estado(), "error");
    EXPECT_EQ(c.macros_atalhos.estado_macro.estado["mensagem"],
              "etapa 1: não foi possível abrir o programa: C:\\Jogos\\jogo.exe");
    EXPECT_EQ(c.agenda.alertas.front().id, "macro_erro");
  }
  EXPECT_NE(m.ler(apoio::arquivo_log).find("[macro] \u201cMacro m\u201d: etapa 1: não foi possível abrir o programa: "),
            std::string::npos)
      << m.ler(apoio::arquivo_log);
}

// A shell that starts programs by names as well as by files (a command,
// a desktop entry), as the Linux one does.
class ShellComNomes final : public plataforma::Shell {
 public:
  // Records the name and returns 42, which is above 32 and so counts as started.
  int64_t executar(const std::string&, const std::string& arquivo, const std::optional<std::string>&,
                   const std::optional<std::string>&, int) override {
    abertos.push_back(arquivo);
    return 42;
  }
  bool iniciar_processo(const std::string&, const std::vector<std::string>&) override { return true; }
  bool programa_disponivel(const std::string& p) override { return p == "firefox-esr" || p == "pravex.desktop"; }
  std::vector<std::string> abertos;
};

TEST_F(Runner, AbrirProgramaPeloNomeQueOSistemaConhece) {
  auto shell = std::make_shared<ShellComNomes>();
  // Only the shell is replaced. The simulated disk has no file with these names, so accepting them
  // depends on programa_disponivel.
  c.sistema.shell = shell;
  c.macros_atalhos.macros = Valor::array({macro("ok", {acao("a", "abrir_app", {{"caminho", "firefox-esr"}}),
                                                       acao("b", "abrir_app", {{"caminho", "pravex.desktop"}})}),
                                          macro("erro", {acao("a", "abrir_app", {{"caminho", "desconhecido"}})})});
  controlador::executar_macro(c, "ok");
  rodar();
  EXPECT_EQ(estado(), "completed");
  EXPECT_EQ(shell->abertos, (std::vector<std::string>{"firefox-esr", "pravex.desktop"}));
  controlador::executar_macro(c, "erro");
  rodar();
  EXPECT_EQ(estado(), "error");
  EXPECT_EQ(c.macros_atalhos.estado_macro.estado["mensagem"], "etapa 1: programa não encontrado: desconhecido");
  // Still two: the unknown name was refused before the shell was asked to start it.
  EXPECT_EQ(shell->abertos.size(), 2u);
}

TEST_F(Runner, TeclasDeMidia) {
  c.macros_atalhos.macros = Valor::array(
      {macro("x", {acao("1", "midia", {{"comando", "mudo"}}), acao("2", "midia", {{"comando", "volume_menos"}}),
                   acao("3", "midia", {{"comando", "tocar_pausar"}})})});
  c.macros_atalhos.teclas_presas = {};
  controlador::executar_macro(c, "x");
  rodar();
  // Each command is one press and release of its own extended key: 173 for mudo, 174 for
  // volume_menos and 179 for tocar_pausar.
  EXPECT_EQ(teclas(), (std::vector<EventoTecla>{{173, false, true},
                                                {173, true, true},
                                                {174, false, true},
                                                {174, true, true},
                                                {179, false, true},
                                                {179, true, true}}));
}

TEST_F(Runner, EncerrarCancelaESoltaTeclas) {
  c.macros_atalhos.macros =
      Valor::array({macro("s", {acao("1", "segurar", {{"vk", 65}, {"mods", {"shift"}}}), espera("2", 5000)})});
  controlador::executar_macro(c, "s");
  // Two steps press Shift and A and begin the 5 s wait; the step after the wait stays queued when
  // the shutdown comes.
  rodar(2);
  ASSERT_EQ(c.macros_atalhos.teclas_presas, (std::set<uint32_t>{16, 65}));
  // The keys are released during this call, without waiting for the queued step, which would come
  // too late at shutdown.
  controlador::encerrar_macros_e_atalhos(c);
  EXPECT_EQ(estado(), "cancelled");
  EXPECT_EQ(c.macros_atalhos.estado_macro.estado["mensagem"], "cancelada");
  EXPECT_EQ(c.macros_atalhos.estado_macro.estado["acao"], nullptr);
  EXPECT_TRUE(c.macros_atalhos.teclas_presas.empty());
  EXPECT_NE(log().find("[macro] “Macro s”: cancelada"), std::string::npos);
  // The pending step finds the run over and ends the chain.
  rodar();
  EXPECT_EQ(estado(), "cancelled");
  EXPECT_TRUE(c.agenda.tarefas.empty());
  // A run that ended before the shutdown is not reported again.
  const auto antes = log();
  // Emptied so that the final check can only see alerts raised by the second shutdown.
  c.agenda.alertas.clear();
  c.macros_atalhos.estado_macro.estado["estado"] = "error";
  controlador::encerrar_macros_e_atalhos(c);
  EXPECT_EQ(log(), antes);
  EXPECT_TRUE(c.agenda.alertas.empty());
}

TEST(MacroDoBotao, PrimeiraHabilitadaDoBotao) {
  Valor lista =
      Valor::array({macro("off", Valor::array(), 1, false), macro("a", Valor::array()), macro("b", Valor::array())});
  // All three share button 2. The first is disabled and is passed over, and list order then
  // prefers a to b.
  lista[0]["botao"] = 2;
  lista[1]["botao"] = 2;
  lista[2]["botao"] = 2;
  EXPECT_EQ(controlador::id_da_macro(controlador::macro_do_botao(lista, 2)), "a");
  // No macro has button 1, and id_da_macro passes that absence on as nullopt.
  EXPECT_EQ(controlador::id_da_macro(controlador::macro_do_botao(lista, 1)), std::nullopt);
}

TEST(ValoresDeVolume, CanalEAlvo) {
  // Channels count from 1 in the text and from 0 in the index, so +2 gives 1. A number that is too
  // high is held to the last of the four, so 9 gives 3, and text without a number falls back to
  // the first.
  EXPECT_EQ(macros::indice_do_canal("canal:9"), 3u);
  EXPECT_EQ(macros::indice_do_canal("canal:x"), 0u);
  EXPECT_EQ(macros::indice_do_canal("canal:"), 0u);
  EXPECT_EQ(macros::indice_do_canal("canal:+2"), 1u);
  // The percentage is taken of 127, so 10 is about 13 units. An unknown current value counts as
  // the middle, 64, which gives 77; from 100 downwards the result is 87. definir ignores the
  // current value: half of 127 is 63.5, rounded to 64.
  EXPECT_EQ(macros::valor_canal("aumentar", 10, std::nullopt), 77);
  EXPECT_EQ(macros::valor_canal("diminuir", 10, 100), 87);
  EXPECT_EQ(macros::valor_canal("definir", 50, 3), 64);
  // Here the result is a fraction from 0 to 1. An unknown current value counts as 0.5, so lowering
  // it by 10 gives 0.4. Raising a full 127 by 60 would give 1.6 and is held at 1.0.
  EXPECT_DOUBLE_EQ(macros::fracao_alvo("diminuir", 10, std::nullopt), 0.4);
  EXPECT_DOUBLE_EQ(macros::fracao_alvo("definir", 100, 3), 1.0);
  EXPECT_DOUBLE_EQ(macros::fracao_alvo("aumentar", 60, 127), 1.0);
}

}  // namespace
