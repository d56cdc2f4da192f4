/*
 * Exercises the simulated MIDI ports: listing them, opening them, delivering messages to inputs,
 * recording what outputs send, and unplugging ports while handles are open. A port is connected by
 * name but opened by its current index, and an input passes messages to its callback only while
 * started. Messages arrive on a thread other than the test's, so the recorded calls are shared
 * under a mutex.
 */
#include <gtest/gtest.h>

#include <thread>

#include "plataforma/simulada/midi_simulado.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using plataforma::ErroMidi;
using plataforma::simulada::MidiSimulado;

// One callback as it was received; the thread id is kept to prove that delivery happens on another
// thread.
struct Chamada {
  uint32_t codigo;
  uint64_t p1;
  std::thread::id thread;
};

TEST(MidiSimulado, DescricaoPadraoECarregada) {
  apoio::MaquinaTemporaria m;
  // This reference is kept across the load below, which therefore has to change the same object in
  // place.
  auto& midi = *m.sistema().midi;
  ASSERT_EQ(midi.contar_entradas(), 1u);
  ASSERT_EQ(midi.contar_saidas(), 1u);
  EXPECT_EQ(midi.nome_entrada(0), std::u16string(u"PRAVEX DUO"));
  EXPECT_EQ(midi.nome_saida(0), std::u16string(u"PRAVEX DUO"));
  EXPECT_EQ(midi.nome_entrada(1), std::nullopt);

  ASSERT_TRUE(m.maquina().carregar(nlohmann::json::parse(R"({"midi": {"entradas": ["A", "Controle Mão"]}})")));
  EXPECT_EQ(midi.contar_entradas(), 2u);
  EXPECT_EQ(midi.nome_entrada(1), std::u16string(u"Controle Mão"));
  EXPECT_EQ(midi.contar_saidas(), 0u);  // replaced: an absent list is empty

  for (const char* errado : {R"({"midi": []})", R"({"midi": {"entradas": "A"}})", R"({"midi": {"saidas": [1]}})"}) {
    auto r = m.maquina().carregar(nlohmann::json::parse(errado));
    ASSERT_FALSE(r) << errado;
    // The message has to name the section at fault, so a user can find it in a larger description.
    EXPECT_NE(r.error().find("midi"), std::string::npos) << r.error();
  }
}

TEST(MidiSimulado, OProgramaUsaAsPortasReaisQuandoAMaquinaTemSistemaMidi) {
  apoio::MaquinaTemporaria m;
  plataforma::Sistema nativo = m.sistema();
  nativo.midi = nullptr;  // no sequencer here
  // A null service is filled with the machine's own ports, while a present one is passed on;
  // comparing pointers checks that it is the same object and not an equal one.
  EXPECT_EQ(m.maquina().sistema_sobre(nativo).midi.get(), &m.maquina().midi());
  nativo.midi = std::make_shared<MidiSimulado>();  // stands for the real ports
  EXPECT_EQ(m.maquina().sistema_sobre(nativo).midi, nativo.midi);
}

TEST(MidiSimulado, EntradaSoEntregaEntreIniciarEFecharNumaOutraThread) {
  MidiSimulado midi;
  midi.conectar("P");
  std::mutex trava;
  std::vector<Chamada> chamadas;
  auto e = midi.abrir_entrada(0, [&](uint32_t codigo, uint64_t p1, uint64_t) {
    std::lock_guard g(trava);
    chamadas.push_back({codigo, p1, std::this_thread::get_id()});
  });
  ASSERT_TRUE(e);
  EXPECT_EQ(midi.abrir_entrada(0, nullptr).error(), ErroMidi::em_uso);  // one handle at a time
  EXPECT_EQ(midi.entregar("P", {0x90}), 0u);                            // not started
  EXPECT_TRUE((*e)->iniciar());
  // The result counts delivered messages: 2 here, and 0 when the input is not started or the name
  // matches no port.
  EXPECT_EQ(midi.entregar("P", {0x7F14B0, 0x0015B0}), 2u);
  EXPECT_EQ(midi.entregar("Outra", {0x7F14B0}), 0u);
  EXPECT_TRUE((*e)->parar());
  EXPECT_EQ(midi.entregar("P", {0x91}), 0u);
  EXPECT_TRUE((*e)->iniciar());
  // Closing works on an input that is still started, and it is final: a second close and a new
  // start both fail.
  EXPECT_TRUE((*e)->fechar());
  EXPECT_FALSE((*e)->fechar());
  EXPECT_FALSE((*e)->iniciar());
  EXPECT_EQ(midi.entregar("P", {0x92}), 0u);

  std::lock_guard g(trava);
  // Four calls remain: open, two data messages in the order sent, and close. 0x90, 0x91 and 0x92
  // left no trace, as they came before the start, after the stop and after the close.
  ASSERT_EQ(chamadas.size(), 4u);
  EXPECT_EQ(chamadas[0].codigo, plataforma::mim_open);
  EXPECT_EQ(chamadas[1].codigo, plataforma::mim_data);
  EXPECT_EQ(chamadas[1].p1, 0x7F14B0u);
  EXPECT_NE(chamadas[1].thread, std::this_thread::get_id());
  EXPECT_EQ(chamadas[2].p1, 0x0015B0u);
  EXPECT_EQ(chamadas[3].codigo, plataforma::mim_close);
  EXPECT_TRUE(midi.abrir_entrada(0, nullptr));  // free again
}

TEST(MidiSimulado, DesconectarRenumeraEMataOsHandles) {
  MidiSimulado midi;
  midi.conectar("A");
  midi.conectar("B");
  auto sa = *midi.abrir_saida(0);
  // B has index 1 only while A is plugged in. The handle follows the port and not the index, so it
  // still receives after B moves to 0.
  auto eb = *midi.abrir_entrada(1, nullptr);
  (void)eb->iniciar();
  EXPECT_TRUE(sa->enviar_curta(0x7F7FBF));
  midi.desconectar("A");
  EXPECT_EQ(midi.contar_saidas(), 1u);
  EXPECT_EQ(midi.nome_saida(0), std::u16string(u"B"));
  EXPECT_FALSE(sa->enviar_curta(0x7F7FBF));  // unplugged: not sent
  // The record of A outlives the unplugging and holds only the message sent before it.
  EXPECT_EQ(midi.enviadas("A"), (std::vector<uint32_t>{0x7F7FBF}));
  EXPECT_EQ(midi.abrir_entrada(1, nullptr).error(), ErroMidi::nao_existe);
  EXPECT_EQ(midi.entregar("B", {0x90}), 1u);
  midi.desconectar("B");
  EXPECT_EQ(midi.entregar("B", {0x90}), 0u);
  EXPECT_TRUE(eb->fechar());  // closing still works

  midi.conectar("B");
  midi.falhar_capacidades("B", true);
  EXPECT_EQ(midi.nome_entrada(0), std::nullopt);
  // The port is still connected, so opening it fails with outro, unlike the nao_existe of a
  // missing index.
  midi.falhar_abertura("B", true);
  EXPECT_EQ(midi.abrir_saida(0).error(), ErroMidi::outro);
}

}  // namespace
