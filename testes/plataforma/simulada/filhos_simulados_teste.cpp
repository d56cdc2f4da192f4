// The simulated children's pipe ends share one program with the simulated
// MIDI ports: each must keep its own type and destructor.
#include <gtest/gtest.h>

#include "plataforma/simulada/filhos_simulados.h"
#include "plataforma/simulada/midi_simulado.h"

namespace {

TEST(FilhosSimulados, PontasDoTuboSaoDoFilhoAoLadoDasPortasMidi) {
  plataforma::simulada::MidiSimulado midi;
  midi.conectar("PRAVEX DUO");
  auto porta = midi.abrir_entrada(0, [](uint32_t, uint64_t, uint64_t) {});
  ASSERT_TRUE(porta);
  plataforma::simulada::ProcessosFilhosSimulados filhos;
  auto f = filhos.iniciar("pravex", {"--widget"}, "widget.log");
  ASSERT_TRUE(f);
  const auto filho = filhos.filhos().at(0);
  ASSERT_TRUE(f->entrada->escrever("abc", 3));
  EXPECT_EQ(filho->recebido(), "abc");
  filho->dizer("xy");
  char lido[2] = {};
  EXPECT_EQ(f->saida->ler(lido, 2), 2u);
  f->entrada.reset();
  f->saida.reset();
  // Only the child's own destructors record that the program let go.
  EXPECT_TRUE(filho->entrada_fechada());
  EXPECT_TRUE(filho->saida_fechada_pelo_programa());
  EXPECT_EQ(filho.use_count(), 3) << "the list, the process end and this test";
}

}  // namespace
