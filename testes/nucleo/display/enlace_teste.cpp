// The display worker over a real pty with a fake display firmware on the
// other end: the greeting, the settings, the state's pace, the cover by its
// number, misbehaving devices, silence and unplugging. Virtual time drives
// every rule of seconds; only the pty's reads wait in real time.
#include <gtest/gtest.h>

#include "apoio_display.h"
#include "firmware_falso.h"
#include "plataforma/linux/serial_linux.h"

namespace {

using namespace std::chrono_literals;
using json::Valor;

constexpr plataforma::IdUsb cp2102{0x10C4, 0xEA60};

class EnlaceDisplay : public ::testing::Test {
 protected:
  void iniciar(const Valor& config = Valor::object()) {
    auto s = m.sistema();
    s.serial = std::make_shared<plataforma::nativo::SerialLinux>(
        std::vector<plataforma::nativo::SerialLinux::Entrada>{{"COM7", fw.caminho(), cp2102}});
    w.iniciar(config, "", s);
  }
  bool conectado() { return w.campo("status") == "conectado"; }
  // Virtual time moves in 10 ms steps until `n` states more have gone out.
  bool estados_a_mais(std::size_t n) {
    const auto alvo = fw.contar("estado") + n;
    return w.esperar_que([&] { return fw.contar("estado") >= alvo; }, 10ms);
  }
  std::string log() { return m.ler(apoio::arquivo_log); }

  apoio::MaquinaTemporaria m;
  apoio::FirmwareFalso fw;
  apoio::TrabalhadorDisplay w{m};
};

Valor estado_com_capa(int capa) { return Valor{{"pc", "PC"}, {"midia", {{"titulo", "Música"}, {"capa_id", capa}}}}; }

TEST_F(EnlaceDisplay, SaudacaoConfiguracaoEstadoNoRitmoECapaPorNumero) {
  w.definir_resposta_estado(estado_com_capa(0));
  iniciar(Valor{{"girar", true}, {"brilho", 40}});
  ASSERT_TRUE(w.esperar_que([&] { return conectado() && fw.contar("capa") == 1; }));
  EXPECT_EQ(w.campo("porta"), "COM7");
  EXPECT_EQ(w.status()["versao"], "2.1");
  EXPECT_EQ(w.status()["blk"], true);
  {
    // The port the display answered on is remembered, for `ultima`.
    std::lock_guard g(w.estado->trava);
    EXPECT_EQ(w.estado->porta_lembrada, "COM7");
  }
  // Greeting request, settings, then a state with its cover.
  const auto r = fw.recebidos();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(json::compacto(r[0]), R"({"t":"quem"})");
  EXPECT_EQ(json::compacto(r[1]), R"({"apagar":0,"brilho":40,"foco":3,"girar":true,"t":"cfg","tela":"auto"})");
  EXPECT_EQ(
      json::compacto(r[2]),
      R"({"d":{"canais":[],"controle":"","midia":{"alvo":null,"app":null,"artista":null,"bandas":null,)"
      R"("capa_id":0,"dur":null,"nivel":null,"pos":null,"titulo":"Música","tocando":null},"pc":"PC"},"t":"estado"})");
  EXPECT_EQ(json::compacto(r[3]), R"({"id":0,"t":"capa"})");

  // While virtual time stands still nothing more is asked.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(w.pedidos_estado.load(), 1);
  EXPECT_EQ(fw.contar("estado"), 1u);

  // Moving on, states come at least 50 ms apart; the cover goes out again
  // only when its number changes, and is asked for only when it is not 0.
  w.definir_resposta_capa(Valor{{"capa_id", 5}, {"w", 100}, {"h", 100}, {"pal", "AAAA"}, {"d", "BBBB"}});
  w.definir_resposta_estado(estado_com_capa(5));
  ASSERT_TRUE(w.esperar_que([&] { return fw.contar("capa") == 2; }, 10ms));
  EXPECT_EQ(json::compacto(fw.do_tipo("capa").back()),
            R"({"d":"BBBB","h":100,"id":5,"pal":"AAAA","t":"capa","w":100})");
  ASSERT_TRUE(estados_a_mais(5));
  EXPECT_EQ(fw.contar("capa"), 2u);
  EXPECT_EQ(w.pedidos_capa.load(), 1);
  w.definir_resposta_estado(estado_com_capa(0));
  ASSERT_TRUE(w.esperar_que([&] { return fw.contar("capa") == 3; }, 10ms));
  EXPECT_EQ(json::compacto(fw.do_tipo("capa").back()), R"({"id":0,"t":"capa"})");
  ASSERT_TRUE(estados_a_mais(5));
  EXPECT_EQ(fw.contar("capa"), 3u);
  EXPECT_EQ(w.pedidos_capa.load(), 1);
  EXPECT_EQ(fw.contar("cfg"), 1u);

  // The rate over about a second: never more than 20 states a second (and
  // the one at the window's start).
  ASSERT_TRUE(w.esperar_que([&] { return w.status()["taxa"].get<uint64_t>() > 0; }, 10ms));
  EXPECT_LE(w.status()["taxa"].get<uint64_t>(), 21u);
}

TEST_F(EnlaceDisplay, EstadosNuncaMaisPertoQue50ms) {
  iniciar();
  ASSERT_TRUE(w.esperar_que([&] { return conectado(); }));
  const auto inicio = m.maquina().relogio().nanos();
  ASSERT_TRUE(w.esperar_que([&] { return m.maquina().relogio().nanos() - inicio >= 1'000'000'000; }, 5ms));
  const auto vistos = fw.contar("estado");
  const int64_t duracao = m.maquina().relogio().nanos() - inicio;
  // At most one state per 50 ms of virtual time, whatever the scheduling.
  EXPECT_LE(static_cast<int64_t>(vistos), duracao / 50'000'000 + 2);
  EXPECT_GE(vistos, 3u);
}

TEST_F(EnlaceDisplay, LixoNaSaudacaoNaoConecta) {
  fw.responder_com(std::string("\xFF\xFE\x00 lixo\n[1]\nola\n", 17) + std::string(70000, 'x') +
                   "\n{\"t\":\"ola\",\"app\":\"outro\"}\n{\"t\":\"ola\"\n");
  iniciar();
  const std::string f = "COM7 não respondeu. O firmware PravexDisplayUSB está gravado?";
  ASSERT_TRUE(w.esperar_que([&] { return w.status()["detalhe"] == f; }, 20ms));
  EXPECT_EQ(w.status()["versao"], "");
  std::lock_guard g(w.estado->trava);
  EXPECT_EQ(w.estado->portas_tentadas, (std::set<std::string>{"COM7"}));
}

TEST_F(EnlaceDisplay, ReinicioAnunciadoELixoComOLinkDePe) {
  iniciar();
  ASSERT_TRUE(w.esperar_que([&] { return conectado() && fw.contar("capa") == 1; }));
  fw.enviar(std::string("\xFF\xFE garbage\n[1]\n{\"t\":\"estado\"}\n") + std::string(70000, 'x') + "\n" +
            "{\"t\":\"ola\",\"app\":\"qualquer\",\"b\":1,\"rr\":9,\"v\":\"2.2\"}\n");
  ASSERT_TRUE(w.esperar_que([&] { return fw.contar("cfg") == 2 && fw.contar("capa") == 2; }, 10ms));
  EXPECT_TRUE(conectado());
  EXPECT_EQ(w.status()["reinicio"], "queda de energia (brownout)");
  EXPECT_EQ(w.status()["versao"], "2.2");
  EXPECT_NE(log().find("[display] ESP32 iniciou (motivo 9: queda de energia (brownout))"), std::string::npos);

  // A greeting with b false changes nothing; with b and no reason it logs
  // "None"/"ligou" and keeps the last reason.
  fw.enviar("{\"t\":\"ola\",\"b\":false,\"rr\":4}\n{\"t\":\"ola\",\"b\":1}\n");
  ASSERT_TRUE(w.esperar_que([&] { return fw.contar("cfg") == 3; }, 10ms));
  EXPECT_NE(log().find("[display] ESP32 iniciou (motivo None: ligou)"), std::string::npos);
  EXPECT_EQ(log().find("motivo 4"), std::string::npos);
  EXPECT_EQ(w.status()["reinicio"], "queda de energia (brownout)");

  // The controller not answering only shows in `detalhe`.
  w.definir_resposta_estado(std::unexpected(std::string("O PRAVEX não respondeu a tempo.")));
  ASSERT_TRUE(w.esperar_que([&] { return w.status()["detalhe"] == "O PRAVEX não respondeu a tempo."; }, 10ms));
  EXPECT_TRUE(conectado());
  w.definir_resposta_estado(Valor::object());
  ASSERT_TRUE(w.esperar_que([&] { return w.status()["detalhe"] == ""; }, 10ms));
  EXPECT_TRUE(conectado());
}

TEST_F(EnlaceDisplay, SilencioDerrubaEODisplayVoltaNaPortaLembrada) {
  iniciar();
  ASSERT_TRUE(w.esperar_que([&] { return conectado(); }));
  fw.responder_com("");
  const std::string perdido = "O display foi desconectado ou parou de responder.";
  ASSERT_TRUE(w.esperar_que([&] { return w.status()["detalhe"] == perdido || w.publicou_detalhe(perdido); }, 20ms));
  ASSERT_TRUE(w.esperar_que(
      [&] { return log().find("[display] O display não respondeu por 8 segundos.") != std::string::npos; }));
  // Greeting requests kept going out every 2 s meanwhile.
  EXPECT_GE(fw.contar("quem"), 4u);
  fw.responder_com("{\"t\":\"ola\",\"app\":\"pravex-display\",\"v\":\"2.3\"}\n");
  ASSERT_TRUE(w.esperar_que([&] { return conectado() && w.status()["versao"] == "2.3"; }, 20ms));
  EXPECT_EQ(w.campo("porta"), "COM7");
  std::lock_guard g(w.estado->trava);
  EXPECT_TRUE(w.estado->portas_tentadas.empty());
}

TEST_F(EnlaceDisplay, CaboPuxado) {
  iniciar();
  ASSERT_TRUE(w.esperar_que([&] { return conectado() && fw.contar("capa") == 1; }));
  fw.desligar();
  // No virtual time moves: the worker finds out from the port itself, then
  // sleeps 1 s before searching, and is stopped before it searches again.
  const std::string perdido = "O display foi desconectado ou parou de responder.";
  ASSERT_TRUE(w.esperar_que([&] { return w.status()["detalhe"] == perdido; }));
  EXPECT_EQ(w.campo("status"), "procurando");
  EXPECT_EQ(w.campo("porta"), "");
  EXPECT_EQ(w.status()["taxa"], 0);
  ASSERT_TRUE(w.esperar_que([&] { return log().find("[display] Falha ao ler da porta.") != std::string::npos; }));
  w.parar();
  EXPECT_EQ(w.campo("status"), "desligado");
  EXPECT_EQ(w.status()["versao"], "2.1");  // kept across disconnections
}

}  // namespace
