/*
 * Checks what a second start of the program does while another copy holds the named mutex. Cenario
 * plays the old copy by holding the mutex and the show and exit events, and runs the check on the
 * same simulated objects. The check sleeps on a test clock whose hook lets the old copy react
 * during the wait, so no real time passes. Each scenario then compares whether the new copy goes
 * on, which message boxes appeared and how long it slept. The last tests cover object names,
 * arguments and the events themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "nucleo/sistema/instancia.h"
#include "plataforma/simulada/ambiente_simulado.h"
#include "plataforma/simulada/objetos_simulados.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

using namespace std::chrono_literals;
using plataforma::simulada::AmbienteSimulado;
using plataforma::simulada::ObjetosSimulados;
using plataforma::simulada::RelogioVirtual;

// A virtual clock whose sleeps let the running copy act (in the test).
class RelogioTeste final : public plataforma::Relogio {
 public:
  plataforma::Instante monotonico() override { return v.monotonico(); }
  int64_t ticks_desde_1601() override { return v.ticks_desde_1601(); }
  plataforma::HoraLocal hora_local() override { return v.hora_local(); }
  // The time and the total are updated before the hook runs, so a hook can decide by dormido, as
  // the restart test does at 4 s.
  void dormir(std::chrono::nanoseconds d) override {
    v.avancar(d);
    dormido += d;
    if (ao_dormir) ao_dormir();
  }
  // Waits made here neither add to dormido nor run the hook; the tests see only sleeps.
  bool esperar(std::unique_lock<std::mutex>& t, std::condition_variable& c, std::chrono::nanoseconds p,
               const std::function<bool()>& f) override {
    return v.esperar(t, c, p, f);
  }
  RelogioVirtual v;
  std::chrono::nanoseconds dormido{0};
  std::function<void()> ao_dormir;
};

struct Caixa {
  int tipo;
  std::string texto;
};

struct Cenario {
  std::shared_ptr<RelogioTeste> relogio = std::make_shared<RelogioTeste>();
  std::shared_ptr<AmbienteSimulado> ambiente = std::make_shared<AmbienteSimulado>();
  std::shared_ptr<ObjetosSimulados> objetos = std::make_shared<ObjetosSimulados>();
  std::vector<Caixa> caixas;
  bool resposta_sim = false;
  // The running copy.
  std::unique_ptr<plataforma::Alca> mutex_antigo;
  std::shared_ptr<plataforma::EventoNomeado> sair_antigo, mostrar_antigo;

  // Each call hands out the same clock, environment and objects, so the new start meets the mutex
  // and events held by the old copy. The other parts of the system stay unset.
  plataforma::Sistema sistema() const {
    plataforma::Sistema s;
    s.relogio = relogio;
    s.ambiente = ambiente;
    s.objetos = objetos;
    return s;
  }
  // Without events the old copy holds the mutex but can't be asked to show itself or to leave.
  void copia_rodando(bool com_eventos = true) {
    mutex_antigo = objetos->segurar_mutex(std::string(sistema::nome_mutex));
    if (com_eventos) {
      sair_antigo = objetos->criar_evento(std::string(sistema::nome_evento_sair));
      mostrar_antigo = objetos->criar_evento(std::string(sistema::nome_evento_mostrar));
    }
  }
  // Records each message box and answers it with resposta_sim, which is no unless a test changes
  // it.
  sistema::Instancia verificar(std::vector<std::string> args) {
    return sistema::verificar_instancia(sistema(), args, [&](int tipo, const std::string& texto) {
      caixas.push_back({tipo, texto});
      return resposta_sim;
    });
  }
};

TEST(Instancia, SemOutraCopiaSegueESeguraOMutex) {
  Cenario c;
  auto r = c.verificar({"pravex"});
  EXPECT_TRUE(r.seguir);
  EXPECT_EQ(c.objetos->handles_mutex(std::string(sistema::nome_mutex)), 1);
  // The mutex is held only as long as the returned handle lives, so the program has to keep it
  // while it runs.
  r.mutex.reset();
  EXPECT_EQ(c.objetos->handles_mutex(std::string(sistema::nome_mutex)), 0);
  EXPECT_TRUE(c.caixas.empty());
}

TEST(Instancia, CopiaSaudavelVemParaAFrenteSemCaixa) {
  Cenario c;
  c.copia_rodando();
  // Its main tick resets the show event within the first 100 ms.
  c.relogio->ao_dormir = [&] {
    if (c.mostrar_antigo->sinalizado()) c.mostrar_antigo->reiniciar();
  };
  auto r = c.verificar({"pravex"});
  EXPECT_FALSE(r.seguir);
  EXPECT_TRUE(c.caixas.empty());
  EXPECT_EQ(c.relogio->dormido, 100ms);
  EXPECT_EQ(c.objetos->handles_mutex(std::string(sistema::nome_mutex)), 1);  // only the old copy's
}

TEST(Instancia, MinimizadoTerminaSemPedirNada) {
  Cenario c;
  c.copia_rodando();
  auto r = c.verificar({"pravex", "--minimizado"});
  EXPECT_FALSE(r.seguir);
  EXPECT_FALSE(c.mostrar_antigo->sinalizado());
  EXPECT_TRUE(c.caixas.empty());
  EXPECT_EQ(c.relogio->dormido, 0ms);
}

TEST(Instancia, CopiaTravadaPerguntaDepoisDeDoisSegundos) {
  struct Caso {
    const char* nome;
    bool sim;
    std::function<void(Cenario&)> antigo;  // what the old copy does while we sleep
    bool seguir;
    int encerramentos;
    std::vector<int> caixas;
    std::chrono::milliseconds dormido;
  };
  // The first 2000 ms go to the unanswered show request. After a yes, the old copy is asked to
  // leave and looked for at 250 ms steps: gone at the first step gives 2250. After 3000 ms it is
  // ended by force, and one more step gives 5250. If it still holds the mutex for another 3000 ms,
  // the total is 8000 and a second box, of type 3, says that it didn't close.
  const std::vector<Caso> casos = {
      {"nao", false, nullptr, false, 0, {1}, 2000ms},
      {"sim_e_a_antiga_sai",
       true,
       [](Cenario& c) {
         // The hook also runs during the show request, when the exit event isn't set yet, so the
         // old copy leaves only after being asked.
         if (c.sair_antigo->sinalizado()) c.mutex_antigo.reset();
       },
       true,
       0,
       {1},
       2250ms},
      {"sim_e_so_sai_a_forca", true, nullptr, true, 1, {1}, 5250ms},
      {"sim_e_nao_sai_nunca", true, nullptr, false, 1, {1, 3}, 8000ms},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    c.copia_rodando();
    c.resposta_sim = caso.sim;
    if (caso.antigo) c.relogio->ao_dormir = [&] { caso.antigo(c); };
    // Tied to the case by its name: renaming the case without this line would leave the old copy
    // running after the forced end.
    if (std::string(caso.nome) == "sim_e_so_sai_a_forca") c.objetos->ao_encerrar([&] { c.mutex_antigo.reset(); });
    auto r = c.verificar({"pravex"});
    EXPECT_EQ(r.seguir, caso.seguir);
    EXPECT_EQ(c.objetos->encerramentos(), caso.encerramentos);
    std::vector<int> tipos;
    for (const auto& cx : c.caixas) tipos.push_back(cx.tipo);
    EXPECT_EQ(tipos, caso.caixas);
    EXPECT_EQ(c.caixas.front().texto, sistema::texto_ja_aberto);
    if (tipos.size() > 1) {
      EXPECT_EQ(c.caixas[1].texto, sistema::texto_nao_fechou);
    }
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(c.relogio->dormido), caso.dormido);
    // The unanswered show request is withdrawn.
    EXPECT_FALSE(c.mostrar_antigo->sinalizado());
    // The exit event is set only after a yes; a no must leave the old copy undisturbed.
    EXPECT_EQ(c.sair_antigo->sinalizado(), caso.sim);
  }
}

// With no event to signal there is no answer to wait for, so the question comes without any sleep.
TEST(Instancia, CopiaSemEventosPerguntaNaHora) {
  Cenario c;
  c.copia_rodando(false);
  auto r = c.verificar({"pravex"});
  EXPECT_FALSE(r.seguir);
  ASSERT_EQ(c.caixas.size(), 1u);
  EXPECT_EQ(c.relogio->dormido, 0ms);
}

TEST(Instancia, ReiniciarEsperaAAntigaFechar) {
  Cenario c;
  c.copia_rodando();
  // Frees the mutex once 4 s have been slept, which is 16 steps of 250 ms. The restart is expected
  // to notice at that very step and go on without a question.
  c.relogio->ao_dormir = [&] {
    if (c.relogio->dormido >= 4s) c.mutex_antigo.reset();
  };
  auto r = c.verificar({"pravex", "--reiniciar"});
  EXPECT_TRUE(r.seguir);
  EXPECT_TRUE(c.caixas.empty());
  EXPECT_EQ(c.relogio->dormido, 4s);
}

TEST(Instancia, ReiniciarSemFimViraSegundaPartidaComum) {
  Cenario c;
  c.copia_rodando();
  // The switch stands first here, so its position among the arguments must not matter.
  auto r = c.verificar({"--reiniciar", "pravex"});
  EXPECT_FALSE(r.seguir);
  // 40 x 250 ms, then the 2 s show request, then the question.
  EXPECT_EQ(c.relogio->dormido, 12s);
  ASSERT_EQ(c.caixas.size(), 1u);
  EXPECT_EQ(c.caixas[0].tipo, 1);
}

// If the mutex can't be created, the check can't tell whether another copy runs, and it lets the
// program start rather than block it.
TEST(Instancia, MutexQueNaoSeCriaDeixaSeguir) {
  Cenario c;
  c.objetos->falhar_criacao(true);
  EXPECT_TRUE(c.verificar({"pravex"}).seguir);
}

TEST(Instancia, NomesDosObjetos) {
  struct Caso {
    std::optional<std::string> teste, instancia;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {std::nullopt, std::nullopt, "Local\\PRAVEX_instancia_unica"},
      {"", std::nullopt, "Local\\PRAVEX_instancia_unica"},
      {"1", "2", "Local\\PRAVEX_instancia_unica_2"},
      {std::nullopt, "2", "Local\\PRAVEX_instancia_unica"},  // outside test mode the instance is ignored
  };
  for (const auto& caso : casos) {
    AmbienteSimulado a;
    if (caso.teste) a.definir("PRAVEX_TESTE", *caso.teste);
    if (caso.instancia) a.definir("PRAVEX_INSTANCIA", *caso.instancia);
    EXPECT_EQ(sistema::nome_objeto(a, sistema::nome_mutex), caso.esperado);
  }
  AmbienteSimulado a;
  a.definir("PRAVEX_TESTE", "");
  EXPECT_TRUE(sistema::teste_sem_instancia(a));
  // Naming an instance turns the answer around, because the objects then get names of their own.
  a.definir("PRAVEX_INSTANCIA", "x");
  EXPECT_FALSE(sistema::teste_sem_instancia(a));
}

// The whole argument has to match, including case; a value after =, a single hyphen or text in
// front makes it something else.
TEST(Instancia, ChavesSoComoArgumentoInteiro) {
  const std::vector<std::pair<std::vector<std::string>, bool>> casos = {
      {{"pravex", "--sair"}, true},    {{"--sair"}, true},           {{"pravex", "--SAIR"}, false},
      {{"pravex", "--sair=1"}, false}, {{"pravex", "-sair"}, false}, {{"pravex", "x--sair"}, false},
  };
  for (const auto& [args, esperado] : casos) EXPECT_EQ(sistema::tem_argumento(args, "--sair"), esperado);
}

TEST(Instancia, EventosDeixadosSinalizadosSaoReiniciados) {
  Cenario c;
  // Kept alive so that the event still exists, with its signal, when criar_eventos() opens the
  // same name. Without the reset, that leftover signal would look like a fresh request to exit.
  auto velho = c.objetos->criar_evento(std::string(sistema::nome_evento_sair));
  velho->sinalizar();
  auto e = sistema::criar_eventos(c.sistema());
  ASSERT_TRUE(e.sair && e.mostrar);
  EXPECT_FALSE(e.sair->sinalizado());
  // The request goes through a new Sistema and still reaches the event created above, because both
  // find it by name in the shared objects. The show event must stay untouched.
  sistema::pedir_saida(c.sistema());
  EXPECT_TRUE(e.sair->sinalizado());
  EXPECT_FALSE(e.mostrar->sinalizado());
}

}  // namespace
