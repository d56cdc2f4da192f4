/*
 * Checks the path from a listed port to an open connection: reading names, choosing a port,
 * filtering driver callbacks, and the repeated device pass that opens, watches and reopens. Each
 * pass acts on the state the last one left. Unconnected, it tries to open a matching input and
 * output and posts the word 1; connected, it only looks whether a matching port is present.
 * Messages reach the same channel through the callback, shifted by 8 bits, so the tests read
 * announcements and messages in one sequence.
 */
#include <gtest/gtest.h>

#include <thread>

#include "apoio_midi.h"
#include "nucleo/midi/dispositivo.h"
#include "nucleo/plataforma/midi.h"
#include "testes/apoio/esperar.h"

namespace {

using apoio::LinkMidi;
using midi::PortaMidi;

// The field is UTF-16 of fixed size and the result is UTF-8. Rows with embedded NULs pass an
// explicit length, since a plain literal would be cut at the first one before nome_porta saw it:
// 13 is the ten characters of "PRAVEX DUO" plus three NULs. An unpaired surrogate becomes U+FFFD,
// the bytes EF BF BD.
TEST(NomePorta, AteOPrimeiroNulComUtf16InvalidoTrocado) {
  struct Caso {
    std::u16string campo;
    std::string nome;
  } casos[] = {
      {std::u16string(u"PRAVEX DUO\0\0\0", 13), "PRAVEX DUO"},
      {std::u16string(u"AB\0CD", 5), "AB"},
      {u"0123456789012345678901234567890X", "0123456789012345678901234567890X"},  // no NUL: all 32
      {u"Controle Mão", "Controle Mão"},
      {std::u16string(u"X\xD800Y"), "X\xEF\xBF\xBDY"},  // unpaired surrogate
      {std::u16string(u"\xDC00", 1), "\xEF\xBF\xBD"},
      {std::u16string(u"\0\0", 2), ""},
      {u"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(midi::nome_porta(c.campo), c.nome) << c.nome;
}

// List order decides, not how well a name fits. Asking for "trio" stops at port 2, because "PRAVEX
// DUO" holds the product word and comes before "Pravex Trio". The device name has no priority over
// the product word.
TEST(EscolherPorta, PrimeiraQueContemONomeOuAPalavraDoProduto) {
  const std::vector<PortaMidi> lista = {
      {0, "Teclado USB"}, {1, "Minha TinyUSB MIDI"}, {2, "PRAVEX DUO"}, {3, "Pravex Trio"}, {4, "ÇONTROLE Ñ"}};
  struct Caso {
    const char* dispositivo;
    std::optional<PortaMidi> esperado;
  } casos[] = {
      {"TinyUSB", PortaMidi{1, "Minha TinyUSB MIDI"}},
      {"tinyusb", PortaMidi{1, "Minha TinyUSB MIDI"}},  // case does not count
      {"TINYUSB MIDI", PortaMidi{1, "Minha TinyUSB MIDI"}},
      {"Outro", PortaMidi{2, "PRAVEX DUO"}},  // the product word; the name as listed
      {"trio", PortaMidi{2, "PRAVEX DUO"}},   // the earlier port holds the product word
      {"teclado", PortaMidi{0, "Teclado USB"}},
      {"", PortaMidi{0, "Teclado USB"}},  // empty: the first port
  };
  for (const auto& c : casos) {
    EXPECT_EQ(midi::escolher_porta(lista, c.dispositivo), c.esperado) << c.dispositivo;
  }
  // Full Unicode lower-casing on both sides.
  EXPECT_EQ(midi::escolher_porta({{0, "Teclado"}, {1, "ÇONTROLE ÑANDU"}}, "çontrole ñ"),
            (PortaMidi{1, "ÇONTROLE ÑANDU"}));
  // Lower-casing gives "strasse" and leaves the ß alone, so the two differ; case folding would
  // have turned ß into "ss" and matched.
  EXPECT_EQ(midi::escolher_porta({{0, "STRASSE"}}, "straße"), std::nullopt);  // lower-casing, not folding
  EXPECT_EQ(midi::escolher_porta({{7, "Teclado"}, {9, "Outro"}}, "TinyUSB"), std::nullopt);
  // An empty device name accepts any port, but there must be one to accept.
  EXPECT_EQ(midi::escolher_porta({}, ""), std::nullopt);
}

// A port that fails its query leaves a gap and the others keep their ids: C stays 2 with B left
// out. A renumbered list would make a later open by id hit the wrong port. Inputs and outputs are
// numbered apart, so S is output 0.
TEST(ListarPortas, EmOrdemDeIdSemAsQueFalhamNaConsulta) {
  plataforma::simulada::MidiSimulado portas;
  portas.conectar_entrada("A");
  portas.conectar_entrada("B");
  portas.conectar_entrada("C");
  portas.conectar_saida("S");
  portas.falhar_capacidades("B", true);
  EXPECT_EQ(midi::listar_entradas(portas), (std::vector<PortaMidi>{{0, "A"}, {2, "C"}}));
  EXPECT_EQ(midi::listar_saidas(portas), (std::vector<PortaMidi>{{0, "S"}}));
}

// Only data messages are posted. The shift leaves the low byte zero, so no message can equal the
// word 1 that announces a connection. For 0x123456789 the shift gives 0x12345678900, and the low
// 32 bits are 0x45678900.
TEST(CallbackEntrada, SoDadosDeslocados8BitsCortadosA32) {
  auto [tx, rx] = comum::canal<mensagens::EventoMidi>();
  struct Caso {
    uint32_t codigo;
    uint64_t p1;
    std::optional<uint32_t> item;
  } casos[] = {
      {plataforma::mim_data, 0x7F14B0, 0x7F14B000},       {plataforma::mim_data, 0x00FE, 0xFE00},
      {plataforma::mim_data, 0x1'2345'6789, 0x45678900},  // cut to 32 bits
      {plataforma::mim_open, 0x7F14B0, std::nullopt},     {plataforma::mim_close, 0x7F14B0, std::nullopt},
      {plataforma::mim_longdata, 0x7F14B0, std::nullopt}, {plataforma::mim_error, 0x7F14B0, std::nullopt},
  };
  for (const auto& c : casos) {
    // The instance pointer is the address of the channel's sender, so the sender must outlive
    // every callback.
    midi::callback_entrada(&tx, c.codigo, c.p1, 0);
    auto r = rx.tentar_receber();
    EXPECT_EQ(r ? std::optional<uint32_t>(r->palavra) : std::nullopt, c.item) << std::hex << c.codigo << " " << c.p1;
  }
  midi::callback_entrada(nullptr, plataforma::mim_data, 0x7F14B0, 0);  // no instance: nothing, no crash
  EXPECT_FALSE(rx.tentar_receber());
}

// The input is started last, after the word 1 is posted, so no message can come ahead of the
// announcement. "Teclado" is listed first but matches nothing and is left alone.
TEST(PassoDispositivo, AbreEntradaESaidaAnunciaAntesDeIniciarEEntregaDeslocado) {
  LinkMidi l;
  l.portas->conectar_entrada("Teclado");
  l.portas->conectar("PRAVEX DUO");
  l.passo();
  ASSERT_TRUE(midi::conectado(*l.conexao));
  EXPECT_EQ(l.nome(), "PRAVEX DUO");
  EXPECT_TRUE(l.tem_saida());
  EXPECT_EQ(l.portas->registro(), (std::vector<std::string>{"entrada PRAVEX DUO: abrir", "saida PRAVEX DUO: abrir",
                                                            "entrada PRAVEX DUO: iniciar"}));
  EXPECT_EQ(l.portas->entregar("PRAVEX DUO", {0x7F14B0, 0x0015B3}), 2u);
  // The announcement comes first, then each message shifted: 0x7F14B0 becomes 0x7F14B000.
  EXPECT_EQ(l.palavras(), (std::vector<uint32_t>{1, 0x7F14B000, 0x0015B300}));

  // Connected: a pass only checks presence.
  l.passo();
  l.passo();
  // Still the three entries from the first pass: nothing was reopened or closed, and no second
  // announcement was posted.
  EXPECT_EQ(l.portas->registro().size(), 3u);
  EXPECT_TRUE(l.palavras().empty());
}

// Input and output are picked from their own lists without being paired. Inputs list A first,
// outputs list B before A, so the connection ends up with input A and output B.
TEST(PassoDispositivo, DuasEntradasIguaisAbreAMenorESaidaEscolhidaPorConta) {
  LinkMidi l;
  l.portas->conectar_entrada("PRAVEX SOLO A");
  l.portas->conectar_entrada("PRAVEX SOLO B");
  l.portas->conectar_saida("Sintetizador");
  l.portas->conectar_saida("PRAVEX SOLO B");
  l.portas->conectar_saida("PRAVEX SOLO A");
  l.passo();
  EXPECT_EQ(l.nome(), "PRAVEX SOLO A");
  EXPECT_TRUE(l.portas->entrada_aberta("PRAVEX SOLO A"));
  EXPECT_FALSE(l.portas->entrada_aberta("PRAVEX SOLO B"));
  EXPECT_TRUE(l.portas->saida_aberta("PRAVEX SOLO B"));  // the first matching output
  EXPECT_FALSE(l.portas->saida_aberta("Sintetizador"));
}

TEST(PassoDispositivo, FalhasDeAberturaESemPorta) {
  // No matching port: nothing.
  {
    LinkMidi l;
    l.portas->conectar("Teclado");
    l.passo();
    EXPECT_FALSE(midi::conectado(*l.conexao));
    EXPECT_TRUE(l.portas->registro().empty());
    EXPECT_TRUE(l.palavras().empty());
  }
  // The input does not open: nothing stored, nothing posted; the next pass retries.
  {
    LinkMidi l;
    l.portas->conectar("PRAVEX DUO");
    // The port stays listed and only its opening fails, which separates this case from the one
    // with no matching port.
    l.portas->falhar_abertura("PRAVEX DUO", true);
    l.passo();
    EXPECT_FALSE(midi::conectado(*l.conexao));
    EXPECT_TRUE(l.palavras().empty());
    l.portas->falhar_abertura("PRAVEX DUO", false);
    l.passo();
    EXPECT_TRUE(midi::conectado(*l.conexao));
    EXPECT_EQ(l.palavras(), (std::vector<uint32_t>{1}));
  }
  // The output is held by another program, or none matches: connected without output.
  for (bool saida_ocupada : {true, false}) {
    LinkMidi l;
    l.portas->conectar_saida("Sintetizador");
    l.portas->conectar_entrada("PRAVEX DUO");
    // Declared outside the if so that the handle lives through the pass; released earlier, the
    // output would be free and the pass would open it.
    std::shared_ptr<plataforma::SaidaMidi> outro_programa;
    if (saida_ocupada) {
      l.portas->conectar_saida("PRAVEX DUO");
      // "Sintetizador" was plugged in first and is output 0, so "PRAVEX DUO" is output 1.
      outro_programa = *l.portas->abrir_saida(1);
    }
    l.passo();
    EXPECT_TRUE(midi::conectado(*l.conexao)) << saida_ocupada;
    EXPECT_FALSE(l.tem_saida()) << saida_ocupada;
    EXPECT_EQ(l.palavras(), (std::vector<uint32_t>{1}));
  }
}

// Unplugging is not signalled: the connection goes on looking alive until a pass finds no matching
// port. That pass clears the state and leaves the closing to another thread, and a later pass
// connects anew.
TEST(PassoDispositivo, CaboPuxadoVistoNoProximoPassoEReligado) {
  LinkMidi l;
  l.portas->conectar("PRAVEX TRIO");
  l.passo();
  ASSERT_TRUE(midi::conectado(*l.conexao));
  EXPECT_EQ(l.palavras(), (std::vector<uint32_t>{1}));

  l.portas->desconectar("PRAVEX TRIO");
  EXPECT_EQ(l.portas->entregar("PRAVEX TRIO", {0x7F14B0}), 0u);
  EXPECT_TRUE(midi::conectado(*l.conexao));  // nobody looked yet
  l.passo();
  EXPECT_FALSE(midi::conectado(*l.conexao));
  EXPECT_EQ(l.nome(), "");
  // The old handles are closed on their own thread.
  ASSERT_TRUE(apoio::ate([&] {
    // The output's close is the last step of the sequence, so seeing it at the end means that both
    // old handles are done.
    const auto r = l.portas->registro();
    return !r.empty() && r.back() == "saida PRAVEX TRIO: fechar";
  }));
  l.passo();  // still unplugged
  EXPECT_FALSE(midi::conectado(*l.conexao));

  l.portas->conectar("PRAVEX TRIO");
  l.passo();
  ASSERT_TRUE(midi::conectado(*l.conexao));
  EXPECT_EQ(l.portas->entregar("PRAVEX TRIO", {0x0016B0}), 1u);
  // Reading the words also removes them, and the first 1 was taken above. This 1 is therefore the
  // second announcement, ahead of the message from the new connection.
  EXPECT_EQ(l.palavras(), (std::vector<uint32_t>{1, 0x0016B000}));
}

// The presence check is met by any matching port, not just the one that was opened. With TRIO in
// place of DUO the pass sees no loss, so the old connection and its name stay and TRIO is not
// opened.
TEST(PassoDispositivo, PortaTrocadaPorOutraQueServeMantemAAberta) {
  LinkMidi l;
  l.portas->conectar("PRAVEX DUO");
  l.passo();
  l.portas->desconectar("PRAVEX DUO");
  l.portas->conectar("PRAVEX TRIO");
  l.passo();
  EXPECT_TRUE(midi::conectado(*l.conexao));
  EXPECT_EQ(l.nome(), "PRAVEX DUO");
  EXPECT_FALSE(l.portas->entrada_aberta("PRAVEX TRIO"));
}

TEST(PassoDispositivo, ReconexaoPedidaReabreQuandoAPortaAntigaFechou) {
  LinkMidi l;
  l.portas->conectar("PRAVEX DUO");
  l.passo();
  midi::reconectar(*l.conexao);  // the controller's unanswered poll
  // A port cannot be opened while its old handle is still open, so the pass has to wait for the
  // closing thread.
  ASSERT_TRUE(apoio::ate([&] { return !l.portas->saida_aberta("PRAVEX DUO"); }));
  l.passo();
  EXPECT_TRUE(midi::conectado(*l.conexao));
  EXPECT_TRUE(l.tem_saida());
  // Nothing was read in between, so both announcements are still queued, one for each opening.
  EXPECT_EQ(l.palavras(), (std::vector<uint32_t>{1, 1}));
}

// An input that is still held makes the pass give up without storing or posting anything, and the
// next pass starts over. This is what lets closing run on its own thread without the device pass
// waiting for it.
TEST(PassoDispositivo, PortaAindaFechandoFicaParaOProximoPasso) {
  LinkMidi l;
  l.portas->conectar("PRAVEX DUO");
  auto antiga = *l.portas->abrir_entrada(0, nullptr);  // the old handle, not yet closed
  l.passo();
  EXPECT_FALSE(midi::conectado(*l.conexao));
  EXPECT_TRUE(l.palavras().empty());
  (void)antiga->fechar();
  l.passo();
  EXPECT_TRUE(midi::conectado(*l.conexao));
}

TEST(ThreadDispositivo, UmPassoPorDespertarAteParar) {
  LinkMidi l;
  auto despertar = std::make_shared<midi::DespertarMidi>();
  plataforma::Sistema sistema;
  sistema.midi = l.portas;
  // The empty device name makes the thread take the first port, whatever it is called.
  std::thread t(midi::thread_dispositivo, sistema, l.envio, "", despertar, l.conexao, l.instancia);

  l.portas->conectar("Qualquer");
  // The port is plugged in before the wake-ups, so a pass they cause can find it. However the two
  // are served, a pass after the connection announces nothing more.
  midi::despertar(*despertar);
  midi::despertar(*despertar);
  ASSERT_TRUE(apoio::ate([&] { return midi::conectado(*l.conexao); }));
  EXPECT_EQ(l.nome(), "Qualquer");

  // The thread loops until told to stop, so the join below would hang without this.
  midi::parar(*despertar);
  t.join();
  // Read after the join, when the thread can post nothing more, so a single 1 proves a single
  // connection.
  EXPECT_EQ(l.palavras(), (std::vector<uint32_t>{1}));
}

}  // namespace
