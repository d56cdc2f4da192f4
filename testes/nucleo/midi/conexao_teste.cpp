/*
 * Checks how a controller connection is named, pinged, dropped and closed, all over simulated MIDI
 * ports. A test plugs ports into a LinkMidi, runs one device pass to open them, calls the function
 * and then reads back the connection and the ports' record of what was done. The connection and
 * the phone state are shared between threads, so their fields are touched under their locks. Pings
 * and reconnect closings finish on other threads, so those tests poll for the effect before
 * comparing.
 */
#include <gtest/gtest.h>

#include "apoio_midi.h"
#include "nucleo/midi/conexao.h"
#include "nucleo/mobile/ponte.h"
#include "testes/apoio/esperar.h"

namespace {

using apoio::LinkMidi;

// A match needs a boundary on both sides, and the start or end of the text counts as one. In
// "PRAVEX 2TRIO" the digit joins from the left, in "PRAVEX TRIOS" the S joins from the right, so
// neither holds the word.
TEST(ContemPalavra, PalavrasInteirasSeparadasPorTudoQueNaoELetraDigitoOuSublinhado) {
  struct Caso {
    const char* texto;
    const char* palavra;
    bool esperado;
  } casos[] = {
      {"PRAVEX TRIO", "TRIO", true},
      {"PRAVEX-TRIO", "TRIO", true},
      {"TRIO", "TRIO", true},
      {"PRAVEX TRIO:PRAVEX TRIO MIDI 1 24:0", "TRIO", true},
      {"(TRIO)", "TRIO", true},
      {"PRAVEX_TRIO", "TRIO", false},  // the underscore joins
      {"PRAVEX TRIOS", "TRIO", false},
      {"PRAVEX TRIO2", "TRIO", false},
      {"PRAVEX 2TRIO", "TRIO", false},
      {"PRAVEX trio", "TRIO", false},        // case-sensitive
      {"ÉTRIO", "TRIO", false},              // a letter outside ASCII joins too
      {"PRAVEX\xC2\xA0TRIO", "TRIO", true},  // no-break space separates
      {"A  B", "B", true},
      {"", "TRIO", false},
      {"--", "TRIO", false},
      {"PRAVEX \xFF"
       "TRIO",
       "TRIO", true},  // a bad byte separates
  };
  for (const auto& c : casos)
    EXPECT_EQ(midi::contem_palavra(c.texto, c.palavra), c.esperado) << c.texto << " / " << c.palavra;
}

// The model comes from whole words in the port name, without regard to case: "pravex-trio" gives
// PRAVEX TRIO, although contem_palavra itself is case-sensitive. A connected port with neither
// word falls back to PRAVEX SOLO, as "PRAVEX DUO2" and the empty name do.
TEST(ModeloControle, PeloNomeDaPortaConectada) {
  struct Caso {
    const char* porta;
    const char* modelo;
  } casos[] = {
      {"PRAVEX TRIO", "PRAVEX TRIO"},     {"pravex-trio", "PRAVEX TRIO"},
      {"PRAVEX DUO TRIO", "PRAVEX TRIO"},  // TRIO is tested first
      {"PRAVEX DUO", "PRAVEX DUO"},       {"Pravex Duo:Pravex Duo MIDI 1 20:0", "PRAVEX DUO"},
      {"PRAVEX_TRIO", "PRAVEX SOLO"},     {"PRAVEX TRIOS", "PRAVEX SOLO"},
      {"PRAVEX DUO2", "PRAVEX SOLO"},     {"PRAVEX", "PRAVEX SOLO"},
      {"TinyUSB MIDI", "PRAVEX SOLO"},    {"", "PRAVEX SOLO"},
  };
  for (const auto& c : casos) {
    LinkMidi l;
    l.portas->conectar(c.porta);
    l.dispositivo = "";  // the first port, whatever its name
    l.passo();
    // With no connection the answer would depend on the phone alone, so the row stops here instead
    // of testing the wrong branch.
    ASSERT_TRUE(midi::conectado(*l.conexao)) << c.porta;
    mobile::PonteCelular ponte;
    ponte.estado = std::make_shared<mobile::EstadoPonte>();
    EXPECT_EQ(midi::modelo_controle(*l.conexao, ponte), std::optional<std::string>(c.modelo)) << c.porta;
    {
      // The guard ends with this block, so the lock is free again before modelo_controle gets the
      // same state.
      std::lock_guard g(ponte.estado->trava);
      ponte.estado->celular_conectado = "192.168.0.7:50000";
    }
    // A connected controller wins over a connected phone: filling in the phone's address leaves
    // the answer unchanged.
    EXPECT_EQ(midi::modelo_controle(*l.conexao, ponte), std::optional<std::string>(c.modelo)) << c.porta;
  }
}

TEST(ModeloControle, SemControleOCelularConectadoOuNada) {
  midi::ConexaoMidi conexao;
  mobile::PonteCelular ponte;
  ponte.estado = std::make_shared<mobile::EstadoPonte>();
  EXPECT_EQ(midi::modelo_controle(conexao, ponte), std::nullopt);
  {
    std::lock_guard g(ponte.estado->trava);
    ponte.estado->celular_conectado = "[fe80::1]:50000";
  }
  EXPECT_EQ(midi::modelo_controle(conexao, ponte), std::optional<std::string>("PRAVEX Pocket"));
  // A name left behind without an input handle does not count as connected.
  {
    std::lock_guard g(conexao.trava);
    conexao.nome_porta = "PRAVEX TRIO";
    conexao.conectado = true;
  }
  EXPECT_FALSE(midi::conectado(conexao));
  EXPECT_EQ(midi::modelo_controle(conexao, ponte), std::optional<std::string>("PRAVEX Pocket"));
}

TEST(EnviarPing, SoComSaidaAbertaVaiNumaThreadCurta) {
  LinkMidi l;
  // Only the input side is plugged in, so the pass connects without an output.
  l.portas->conectar_entrada("PRAVEX SOLO");
  l.passo();
  ASSERT_TRUE(midi::conectado(*l.conexao));
  ASSERT_FALSE(l.tem_saida());
  midi::enviar_ping(*l.conexao);  // no output: nothing, no thread
  EXPECT_TRUE(l.portas->enviadas("PRAVEX SOLO").empty());

  LinkMidi c;
  c.portas->conectar("PRAVEX SOLO");
  midi::enviar_ping(*c.conexao);  // not connected yet
  c.passo();
  ASSERT_TRUE(c.tem_saida());
  midi::enviar_ping(*c.conexao);
  midi::enviar_ping(*c.conexao);
  // Two words for two pings: the call made before the pass left nothing behind to be sent later.
  ASSERT_TRUE(apoio::ate([&] { return c.portas->enviadas("PRAVEX SOLO").size() == 2; }));
  // The lowest byte is the status, 0xBF, followed by the data bytes 0x7F and 0x7F.
  EXPECT_EQ(c.portas->enviadas("PRAVEX SOLO"), (std::vector<uint32_t>{0x7F7FBF, 0x7F7FBF}));
}

TEST(Reconectar, DesconectaNaHoraEFechaAsPortasEmOrdemNumaThreadCurta) {
  LinkMidi l;
  l.portas->conectar("PRAVEX DUO");
  l.passo();
  ASSERT_TRUE(midi::conectado(*l.conexao));
  // The record already holds the entries from opening, so its length is kept and only what follows
  // is compared.
  const auto antes = l.portas->registro().size();

  midi::reconectar(*l.conexao);
  // The state is cleared before reconectar returns, while the handles may still be open on the
  // other thread.
  EXPECT_FALSE(midi::conectado(*l.conexao));
  EXPECT_EQ(l.nome(), "");
  EXPECT_FALSE(l.tem_saida());
  {
    std::lock_guard g(l.conexao->trava);
    EXPECT_FALSE(l.conexao->conectado);
  }
  // The output closes last, so waiting for it also covers the input's steps.
  ASSERT_TRUE(apoio::ate([&] { return !l.portas->saida_aberta("PRAVEX DUO"); }));
  const auto reg = l.portas->registro();
  EXPECT_EQ(std::vector<std::string>(reg.begin() + static_cast<long>(antes), reg.end()),
            (std::vector<std::string>{"entrada PRAVEX DUO: parar", "entrada PRAVEX DUO: reiniciar",
                                      "entrada PRAVEX DUO: fechar", "saida PRAVEX DUO: reiniciar",
                                      "saida PRAVEX DUO: fechar"}));
  EXPECT_FALSE(l.portas->entrada_aberta("PRAVEX DUO"));

  // Already disconnected: nothing to close.
  midi::reconectar(*l.conexao);
  EXPECT_EQ(l.portas->registro().size(), reg.size());
}

// Either handle may be null and its steps are then skipped; the other is closed just the same.
// Only the input has a stop step, which comes before its reset and close.
TEST(FecharPortas, EntradaParadaReiniciadaEFechadaAntesDaSaida) {
  struct Caso {
    bool entrada, saida;
    std::vector<std::string> registro;
  } casos[] = {
      {true,
       true,
       {"entrada P: parar", "entrada P: reiniciar", "entrada P: fechar", "saida P: reiniciar", "saida P: fechar"}},
      {true, false, {"entrada P: parar", "entrada P: reiniciar", "entrada P: fechar"}},
      {false, true, {"saida P: reiniciar", "saida P: fechar"}},
      {false, false, {}},
  };
  for (const auto& c : casos) {
    plataforma::simulada::MidiSimulado portas;
    portas.conectar("P");
    std::shared_ptr<plataforma::EntradaMidi> e;
    std::shared_ptr<plataforma::SaidaMidi> s;
    // P is the only port plugged in, so it has id 0 among the inputs and among the outputs.
    if (c.entrada) e = *portas.abrir_entrada(0, nullptr);
    if (c.saida) s = *portas.abrir_saida(0);
    const auto antes = portas.registro().size();
    midi::fechar_portas(e, s);
    const auto reg = portas.registro();
    EXPECT_EQ(std::vector<std::string>(reg.begin() + static_cast<long>(antes), reg.end()), c.registro);
    EXPECT_FALSE(portas.entrada_aberta("P"));
    EXPECT_FALSE(portas.saida_aberta("P"));
  }
}

}  // namespace
