#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apoio_midi.h"
#include "nucleo/midi/encaminhador.h"
#include "testes/apoio/esperar.h"

namespace {

using mensagens::EventoMidi;

// The MIDI input channel of an apoio::LinkMidi joined to a controller queue
// by the forwarder, as start-up wires them.
struct Cadeia {
  apoio::LinkMidi link;
  comum::Receptor<EventoMidi> fila;
  std::atomic<int> despertares{0};
  std::thread encaminhador;

  Cadeia() {
    auto [tx, rx] = comum::canal<EventoMidi>();
    fila = std::move(rx);
    midi::EncaminhadorMidi pontas{std::move(link.recebidos), std::move(tx)};
    encaminhador = std::thread(midi::encaminhar_eventos, std::move(pontas), [this] { ++despertares; });
  }
  ~Cadeia() {
    // Dropping every sender of the input channel ends the forwarder.
    link.conexao.reset();
    link.instancia.reset();
    link.envio = {};
    if (encaminhador.joinable()) encaminhador.join();
  }
};

TEST(Encaminhador, RajadaDaPortaChegaInteiraEmOrdemComUmDespertarPorItem) {
  Cadeia c;
  c.link.portas->conectar("PRAVEX DUO");
  c.link.passo();
  std::vector<uint32_t> mensagens;
  for (uint32_t i = 0; i < 100; ++i) mensagens.push_back(0xB0 | (20 + i % 4) << 8 | (i % 128) << 16);
  ASSERT_EQ(c.link.portas->entregar("PRAVEX DUO", mensagens), 100u);

  ASSERT_TRUE(apoio::ate([&] { return c.despertares.load() == 101; }));
  std::vector<uint32_t> recebidas;
  while (auto e = c.fila.tentar_receber()) recebidas.push_back(e->palavra);
  ASSERT_EQ(recebidas.size(), 101u);
  EXPECT_EQ(recebidas[0], 1u);  // the ports were opened before any message
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(recebidas[i + 1], mensagens[i] << 8) << i;
    const EventoMidi e{recebidas[i + 1]};
    EXPECT_FALSE(e.conectado());
    EXPECT_EQ(e.status(), 0xB0);
    EXPECT_EQ(e.dado1(), 20 + i % 4);
    EXPECT_EQ(e.dado2(), i % 128);
  }
}

TEST(Encaminhador, TerminaQuandoOsEmissoresSomemDepoisDeEntregarOResto) {
  auto [tx_entrada, rx_entrada] = comum::canal<EventoMidi>();
  auto [tx_fila, rx_fila] = comum::canal<EventoMidi>();
  for (uint32_t i = 1; i <= 3; ++i) tx_entrada.enviar(EventoMidi{i << 8});
  { auto fim = std::move(tx_entrada); }
  int despertares = 0;
  midi::encaminhar_eventos({std::move(rx_entrada), std::move(tx_fila)}, [&] { ++despertares; });  // returns
  EXPECT_EQ(despertares, 3);
  for (uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(rx_fila.tentar_receber(), (EventoMidi{i << 8}));
  EXPECT_TRUE(rx_fila.sem_emissores());  // the queue's sender was dropped
}

TEST(Encaminhador, TerminaNoProximoItemQuandoAFilaDoControladorSumiu) {
  auto [tx_entrada, rx_entrada] = comum::canal<EventoMidi>();
  auto [tx_fila, rx_fila] = comum::canal<EventoMidi>();
  std::atomic<int> despertares{0};
  std::thread t(midi::encaminhar_eventos, midi::EncaminhadorMidi{std::move(rx_entrada), std::move(tx_fila)},
                [&] { ++despertares; });
  tx_entrada.enviar(EventoMidi{0x100});
  ASSERT_TRUE(apoio::ate([&] { return despertares.load() == 1; }));
  rx_fila.fechar();
  tx_entrada.enviar(EventoMidi{0x200});
  t.join();  // ends while tx_entrada still exists
  EXPECT_EQ(despertares.load(), 1);
  EXPECT_FALSE(tx_entrada.enviar(EventoMidi{0x300}));  // its receiving end was dropped
}

}  // namespace

namespace {

// The device thread, the forwarder and the controller's queue as the program
// runs them, over the simulated ports: plug, messages, unplug, plug again.
TEST(CadeiaMidi, DaPortaAFilaDoControladorComCaboPuxadoEReligado) {
  Cadeia c;
  auto despertar = std::make_shared<midi::DespertarMidi>();
  plataforma::Sistema sistema;
  sistema.midi = c.link.portas;
  std::thread dispositivo(midi::thread_dispositivo, sistema, c.link.envio, "TinyUSB", despertar, c.link.conexao,
                          c.link.instancia);
  // A failed assertion must still end the thread, or its destructor aborts the run.
  struct Juntar {
    std::shared_ptr<midi::DespertarMidi> d;
    std::thread& t;
    ~Juntar() {
      midi::parar(*d);
      if (t.joinable()) t.join();
    }
  } juntar{despertar, dispositivo};
  std::vector<uint32_t> recebidas;
  auto esperar_itens = [&](std::size_t n) {
    return apoio::ate([&] {
      while (auto e = c.fila.tentar_receber()) recebidas.push_back(e->palavra);
      return recebidas.size() >= n;
    });
  };

  c.link.portas->conectar("PRAVEX TRIO");
  midi::despertar(*despertar);
  ASSERT_TRUE(esperar_itens(1));
  // The connection is announced just before the port's input starts, so a
  // message sent in between is refused: delivery is retried until taken.
  ASSERT_TRUE(apoio::ate([&] { return c.link.portas->entregar("PRAVEX TRIO", {0x0014B0}) == 1u; }));
  ASSERT_TRUE(esperar_itens(2));

  c.link.portas->desconectar("PRAVEX TRIO");
  midi::despertar(*despertar);
  ASSERT_TRUE(apoio::ate([&] { return !midi::conectado(*c.link.conexao); }));
  ASSERT_TRUE(apoio::ate([&] { return !c.link.portas->entrada_aberta("PRAVEX TRIO"); }));

  c.link.portas->conectar("PRAVEX TRIO");
  midi::despertar(*despertar);
  ASSERT_TRUE(esperar_itens(3));
  ASSERT_TRUE(apoio::ate([&] { return c.link.portas->entregar("PRAVEX TRIO", {0x7F15B0}) == 1u; }));
  ASSERT_TRUE(esperar_itens(4));
  EXPECT_EQ(recebidas, (std::vector<uint32_t>{1, 0x0014B000, 1, 0x7F15B000}));
  EXPECT_TRUE(apoio::ate([&] { return c.despertares.load() == 4; }));
}

}  // namespace
