// The worker's search for the display's port, over the simulated ports.
#include <gtest/gtest.h>

#include "apoio_display.h"
#include "nucleo/json/valores.h"

namespace {

using namespace std::chrono_literals;
using plataforma::IdUsb;
using plataforma::simulada::PortaSimulada;

// With `porta` left at "auto", ports with the first two ids are opened as candidates; one with the
// third id is passed over, like COM2 in the tests below.
constexpr IdUsb cp2102{0x10C4, 0xEA60};
constexpr IdUsb ch340{0x1A86, 0x7523};
constexpr IdUsb desconhecido{0x1234, 0x5678};

const std::string nenhum = "Nenhum ESP32 encontrado. Ligue o cabo USB (ou escolha a porta ao lado).";
// `p` may be several ports joined by ", ". This text closes a search that opened them and got no
// greeting; the next one belongs to a search that skipped them because they were silent before.
std::string nao_respondeu(const std::string& p) {
  return p + " não respondeu. O firmware PravexDisplayUSB está gravado?";
}
std::string tentadas_antes(const std::string& p) {
  return p +
         " não respondeu. Grave o firmware PravexDisplayUSB e desligue e ligue o “Display USB” (ou reconecte o cabo).";
}

class BuscaDisplay : public ::testing::Test {
 protected:
  plataforma::simulada::SerialSimulada& serial() { return m.maquina().serial(); }
  // Returns a copy taken under the state's lock, because the worker thread changes the set while
  // the test compares it.
  std::set<std::string> sem_resposta() {
    std::lock_guard g(w.estado->trava);
    return w.estado->portas_tentadas;
  }
  // Virtual time moves until `detalhe` has been published `vezes` times.
  bool ate_publicar(const std::string& detalhe, int vezes = 1) {
    // Counts over the whole history rather than the current status, so a text that has already
    // been replaced still counts. Entries that name a port are left out.
    return w.esperar_que(
        [&] {
          int n = 0;
          for (const auto& s : w.historico()) n += s["detalhe"] == detalhe && s["porta"] == "";
          return n >= vezes;
        },
        20ms);
  }

  apoio::MaquinaTemporaria m;
  // Declared after `m` and so destroyed first: its destructor joins the thread while the machine
  // the worker uses still exists.
  apoio::TrabalhadorDisplay w{m};
};

TEST_F(BuscaDisplay, SemPortaCandidataInformaEProcuraDeNovo) {
  struct Caso {
    const char* porta;
    std::vector<PortaSimulada> portas;
    std::string detalhe;
  };
  const std::vector<Caso> casos{
      {"auto", {}, nenhum},
      {"auto", {{"COM1", std::nullopt}, {"COM2", desconhecido}}, nenhum},
      {"com9 ", {{"COM3", cp2102}}, "COM9 não está disponível."},
  };
  for (const auto& c : casos) {
    // Each case gets its own machine and worker, so ports and history from one cannot leak into
    // the next. The fixture's `w` is never started here, and stopping it does nothing.
    apoio::MaquinaTemporaria maquina;
    apoio::TrabalhadorDisplay t{maquina};
    for (const auto& p : c.portas) maquina.maquina().serial().definir_porta(p);
    t.iniciar(json::Valor{{"porta", c.porta}});
    // The search repeats every 2.5 s, telling the same thing, opening nothing.
    ASSERT_TRUE(t.esperar_que([&] { return t.detalhes().size() >= 1; }));
    const auto n = t.historico().size();
    maquina.maquina().relogio().avancar(2500ms);
    t.parar();
    // detalhes() folds consecutive repeats, so searching again adds no entry. The empty text at
    // the end comes from the stop, which clears `detalhe`.
    EXPECT_EQ(t.detalhes(), (std::vector<std::string>{c.detalhe, ""})) << c.porta;
    EXPECT_GE(t.historico().size(), n + 1);
    EXPECT_EQ(t.campo("status"), "desligado");
    EXPECT_TRUE(maquina.maquina().serial().aberturas().empty());
  }
}

// Byte order puts COM10 before COM3, since '1' sorts below '3'; a numeric order would open them
// the other way round.
TEST_F(BuscaDisplay, CandidatosEmOrdemDeBytesEPortasSemRespostaPuladas) {
  serial().definir_porta({"COM3", cp2102});
  serial().definir_porta({"COM10", ch340});
  serial().definir_porta({"COM2", desconhecido});
  w.iniciar(json::Valor::object());
  ASSERT_TRUE(ate_publicar(nao_respondeu("COM10, COM3")));
  EXPECT_EQ(serial().aberturas(), (std::vector<std::string>{"COM10", "COM3"}));
  EXPECT_EQ(w.detalhes(),
            (std::vector<std::string>{"Conectando em COM10…", "Conectando em COM3…", nao_respondeu("COM10, COM3")}));
  EXPECT_EQ(sem_resposta(), (std::set<std::string>{"COM10", "COM3"}));
  // Each asked at most seven times (0.5 s apart over 3.5 s), then given up
  // on; only greeting requests went out.
  for (const char* p : {"COM10", "COM3"}) {
    // A request is 13 bytes long, so a total of n * 13 leaves no room for anything else: three
    // requests make exactly 39 bytes.
    const auto r = serial().recebido(p);
    std::size_t n = 0;
    for (auto i = r.find("{\"t\":\"quem\"}\n"); i != std::string::npos; i = r.find("{\"t\":\"quem\"}\n", i + 1)) ++n;
    EXPECT_GE(n, 1u) << p;
    EXPECT_LE(n, 7u) << p;
    EXPECT_EQ(r.size(), n * 13) << p;
  }
  EXPECT_EQ(serial().ultimos_parametros()->baud, 921600u);

  // Later searches skip them without opening anything ...
  ASSERT_TRUE(ate_publicar(tentadas_antes("COM10, COM3")));
  // 5 s of virtual time covers two waits of 2.5 s. The real sleep after it gives the worker's
  // thread a chance to wake and search, otherwise the unchanged count would prove nothing.
  m.maquina().relogio().avancar(5000ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(serial().aberturas().size(), 2u);
  // ... until one of them is unplugged and plugged in again.
  serial().remover_porta("COM3");
  // A search has to notice the absence before the port returns. Plugged back in sooner, COM3 could
  // still be in the silent set and be skipped.
  ASSERT_TRUE(w.esperar_que([&] { return sem_resposta() == std::set<std::string>{"COM10"}; }, 20ms));
  serial().definir_porta({"COM3", cp2102, false, false, true});
  ASSERT_TRUE(w.esperar_que([&] { return w.campo("status") == "conectado"; }, 20ms));
  EXPECT_EQ(w.campo("porta"), "COM3");
  EXPECT_EQ(serial().aberturas().back(), "COM3");
}

TEST_F(BuscaDisplay, PortaOcupadaPorOutroPrograma) {
  // The flags after the id mean, in order, in use by another program, refusing to open, and a
  // simulated display that answers.
  serial().definir_porta({"COM4", cp2102, true});
  serial().definir_porta({"COM5", cp2102});
  serial().definir_porta({"COM6", cp2102, false, true});  // refuses to open for another reason
  w.iniciar(json::Valor::object());
  const std::string ocupada = "COM4 está em uso por outro programa. Feche o Monitor Serial do Arduino IDE.";
  // The busy COM4 decides the final status, even though COM5 stayed silent and COM6 refused to
  // open.
  ASSERT_TRUE(w.esperar_que([&] { return w.status()["detalhe"] == ocupada; }, 20ms));
  EXPECT_EQ(w.campo("status"), "em_uso");
  // An open failure never marks a port as silent; a silent port is marked.
  EXPECT_EQ(sem_resposta(), (std::set<std::string>{"COM5"}));
}

TEST_F(BuscaDisplay, PortaLembradaEhAUnicaCandidataEnquantoPresente) {
  serial().definir_porta({"COM7", cp2102});                      // something else answers nothing there
  serial().definir_porta({"COM1", cp2102, false, false, true});  // a display the search may not look at
  w.iniciar(json::Valor::object(), "COM7");
  // Three publications show that the remembered port is opened again in later searches: its
  // silence is not recorded, so it is not skipped like an ordinary candidate.
  ASSERT_TRUE(ate_publicar(nao_respondeu("COM7"), 3));
  EXPECT_TRUE(sem_resposta().empty());
  for (const auto& p : serial().aberturas()) EXPECT_EQ(p, "COM7");
  EXPECT_FALSE(w.publicou_detalhe(tentadas_antes("COM7")));
  // Once it is gone the other candidates are searched.
  serial().remover_porta("COM7");
  ASSERT_TRUE(w.esperar_que([&] { return w.campo("status") == "conectado"; }, 20ms));
  EXPECT_EQ(w.campo("porta"), "COM1");
  // Taken only after campo(), which locks the same mutex itself.
  std::lock_guard g(w.estado->trava);
  EXPECT_EQ(w.estado->porta_lembrada, "COM1");
}

TEST_F(BuscaDisplay, DisplaySimuladoConectaEPararVoltaADesligado) {
  serial().definir_porta({"COM3", cp2102, false, false, true});
  w.definir_resposta_estado(json::Valor{{"pc", "PC-SIMULADO"}});
  w.iniciar(json::Valor{{"brilho", 50}});
  ASSERT_TRUE(w.esperar_que([&] { return w.campo("status") == "conectado"; }));
  EXPECT_EQ(w.status()["versao"], "simulado");
  ASSERT_TRUE(w.esperar_que([&] { return serial().recebido("COM3").find("capa") != std::string::npos; }, 10ms));
  const auto r = serial().recebido("COM3");
  EXPECT_EQ(r.substr(0, 13), "{\"t\":\"quem\"}\n");
  EXPECT_NE(r.find("{\"apagar\":0,\"brilho\":50,\"foco\":3,\"girar\":false,\"t\":\"cfg\",\"tela\":\"auto\"}\n"),
            std::string::npos);
  // Both lines are looked for as one string, which proves that the cover follows its state
  // directly. Its id is 0 because the state has no media.
  EXPECT_NE(r.find("{\"d\":{\"canais\":[],\"controle\":\"\",\"midia\":null,\"pc\":\"PC-SIMULADO\"},\"t\":\"estado\"}\n"
                   "{\"id\":0,\"t\":\"capa\"}\n"),
            std::string::npos);
  w.parar();
  // Stopping resets the connection's members, but the version the display last announced stays.
  EXPECT_EQ(json::compacto(w.status()),
            R"({"blk":false,"detalhe":"","porta":"","reinicio":"","status":"desligado","taxa":0,"versao":"simulado"})");
}

TEST_F(BuscaDisplay, ParadaAcordaAEsperaEntreBuscas) {
  w.iniciar(json::Valor::object());
  ASSERT_TRUE(w.esperar_que([&] { return w.publicou_detalhe(nenhum); }));
  // Virtual time stands still: only the wake-up can end the 2.5 s wait.
  display::pedir_parada(*w.estado);
  // Waiting without a step keeps the clock still. parar() would not do here, because it advances
  // time by 20 ms at a time and could end the wait by itself.
  ASSERT_TRUE(w.esperar_que([&] { return w.terminou(); }));
  EXPECT_EQ(w.campo("status"), "desligado");
}

TEST(StatusDisplay, PublicarAvisaSoQuandoMuda) {
  display::EstadoDisplay e;
  int avisos = 0;
  const auto avisar = [&] { ++avisos; };
  display::publicar_status(e, avisar, {{"status", "procurando"}, {"taxa", 0}});
  display::publicar_status(e, avisar, {{"status", "procurando"}, {"taxa", 0}});
  // The repeated call before this gave no notice; this one adds a member, which makes two. Members
  // not passed keep their values, so `status` is still "procurando".
  display::publicar_status(e, avisar, {{"novo", true}});
  EXPECT_EQ(avisos, 2);
  EXPECT_EQ(
      json::compacto(e.status),
      R"({"blk":false,"detalhe":"","novo":true,"porta":"","reinicio":"","status":"procurando","taxa":0,"versao":""})");
}

TEST(StatusDisplay, ProximaPorta) {
  const std::vector<std::string> c{"COM1", "COM2", "COM3"};
  // The result is an index into the list, searched from the second argument. COM1 is silent, so 0
  // moves on to 1, unless COM1 is also the remembered port, which is tried regardless. The search
  // does not wrap: from 2 with COM3 silent there is no result, nor is there one from a start past
  // the end.
  EXPECT_EQ(display::proxima_porta(c, 0, {"COM1"}, ""), 1u);
  EXPECT_EQ(display::proxima_porta(c, 0, {"COM1"}, "COM1"), 0u);
  EXPECT_EQ(display::proxima_porta(c, 2, {"COM3"}, "COM1"), std::nullopt);
  EXPECT_EQ(display::proxima_porta(c, 5, {}, ""), std::nullopt);
}

}  // namespace
