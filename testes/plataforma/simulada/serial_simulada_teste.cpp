/*
 * Tests the simulated serial ports first as a list read from a machine description, then as an
 * open port with a built-in display that answers requests. Bytes written to the port are kept for
 * inspection, replies come back through reads, and a read with nothing waiting ends by the virtual
 * clock. Removing the port cuts off the handle that is still open.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "nucleo/comum/ids.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/simulada/maquina.h"
#include "plataforma/simulada/serial_simulada.h"

namespace {

using namespace std::chrono_literals;
using plataforma::IdUsb;

// A view without a copy, so the text must outlive the span; the literals passed here last for the
// whole program.
std::span<const uint8_t> bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(SerialSimulada, DescricaoDasPortas) {
  const auto raiz = std::filesystem::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6));
  struct Caso {
    const char* serial;
    bool aceita;
  };
  // A port needs a name, and vid and pid must come together or both be absent. They are
  // hexadecimal text of at most 16 bits in either case: "ea60" is accepted, while "10000" is
  // 65536, one past FFFF.
  const Caso casos[] = {
      {R"({"portas":[{"nome":"COM3","vid":"10C4","pid":"ea60","display":true},{"nome":"COM4","ocupada":true}]})", true},
      {R"({})", true},
      {R"([])", false},
      {R"({"portas":{}})", false},
      {R"({"portas":[{"vid":"10C4","pid":"EA60"}]})", false},
      {R"({"portas":[{"nome":"COM3","vid":"10C4"}]})", false},
      {R"({"portas":[{"nome":"COM3","vid":"XYZ","pid":"EA60"}]})", false},
      {R"({"portas":[{"nome":"COM3","vid":"10000","pid":"EA60"}]})", false},
      {R"({"portas":[{"nome":"COM3","ocupada":"sim"}]})", false},
  };
  for (const auto& c : casos) {
    plataforma::simulada::Maquina m(raiz);
    // The inner braces hold a string and a value, which the JSON library reads as one key and its
    // value, so this builds an object and not an array.
    const auto r = m.carregar(nlohmann::json{{"serial", nlohmann::json::parse(c.serial)}});
    EXPECT_EQ(r.has_value(), c.aceita) << c.serial;
  }
  plataforma::simulada::Maquina m(raiz);
  ASSERT_TRUE(m.carregar(nlohmann::json::parse(
      R"({"serial":{"portas":[{"nome":"COM3","vid":"10C4","pid":"ea60","display":true},{"nome":"COM4","ocupada":true}]}})")));
  // An occupied port is still listed, and one without USB ids carries no value for them.
  EXPECT_EQ(m.serial().portas(),
            (std::vector<plataforma::PortaPresente>{{"COM3", IdUsb{0x10C4, 0xEA60}}, {"COM4", std::nullopt}}));
  // Described ports stand in for the real ones when the program runs on Linux.
  auto nativo = plataforma::nativo::criar_sistema_local();
  EXPECT_EQ(m.sistema_sobre(nativo).serial->portas().size(), 2u);
  plataforma::simulada::Maquina sem_portas(raiz);
  // With no ports described, the real serial service is passed through as the same object.
  EXPECT_EQ(sem_portas.sistema_sobre(nativo).serial, nativo.serial);
  std::filesystem::remove_all(raiz);
}

TEST(SerialSimulada, DisplayEmbutidoECaboPuxado) {
  auto relogio = std::make_shared<plataforma::simulada::RelogioVirtual>();
  plataforma::simulada::SerialSimulada s(relogio);
  s.definir_porta({"COM3", IdUsb{0x10C4, 0xEA60}, false, false, true});
  auto p = s.abrir("COM3", {});
  ASSERT_TRUE(p);
  // A request split over two writes gets one greeting.
  ASSERT_EQ((*p)->escrever(bytes("{\"t\":")), 5u);
  ASSERT_EQ((*p)->escrever(bytes("\"quem\"}\n{\"t\":\"cfg\"}\n")), 20u);
  std::vector<uint8_t> d(8192);
  // The reply is much shorter than the buffer, so only the first *n bytes count. The cfg line is
  // recorded below but adds nothing to this reply.
  const auto n = (*p)->ler(d);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(*n)),
            "{\"app\":\"pravex-display\",\"t\":\"ola\",\"v\":\"simulado\"}\n");
  EXPECT_EQ(s.recebido("COM3"), "{\"t\":\"quem\"}\n{\"t\":\"cfg\"}\n");
  // Nothing waiting: the read times out on the virtual clock.
  relogio->definir_dormir_avanca(false);
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    relogio->avancar(50ms);
  });
  // A timeout is a successful read of 0 bytes, which differs from the error expected once the port
  // is removed.
  EXPECT_EQ((*p)->ler(d), 0u);
  // A std::thread destroyed while still joinable ends the program, so it is joined before the test
  // goes on.
  t.join();
  s.remover_porta("COM3");
  EXPECT_FALSE((*p)->ler(d));
  EXPECT_FALSE((*p)->escrever(bytes("x")));
  EXPECT_TRUE(s.portas().empty());
  EXPECT_FALSE(s.abrir("COM3", {}));
}

}  // namespace
