/*
 * Checks the controller's time arithmetic: delays added to an instant of seconds and nanoseconds,
 * the due times that tasks get from them, and the two clocks read as seconds. Tests that need a
 * clock set or advance the virtual one, so the expected figures do not depend on real time.
 */
#include <gtest/gtest.h>

#include "nucleo/controlador/tempo.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using controlador::TipoTarefa;
using plataforma::Instante;

TEST(Tarefas, VencimentoComTransporteDosNanos) {
  struct Caso {
    Instante inicio;
    uint64_t atraso_ms;
    Instante vence;
  };
  constexpr uint64_t maximo = UINT64_MAX;
  // In the second row 1999 ms is 1 s and 999'000'000 ns. The nanoseconds add up to 1'998'999'999,
  // so one second carries over: 5 + 1 + 1 = 7, with 998'999'999 left. The last row adds no carry
  // and therefore still fits at the top of the range.
  const Caso casos[] = {
      {{10, 0}, 0, {10, 0}},
      {{5, 999'999'999}, 1999, {7, 998'999'999}},
      {{0, 500'000'000}, 500, {1, 0}},  // exactly 10^9 nanoseconds carries
      {{1, 1}, 999, {1, 999'000'001}},
      {{3, 0}, 10'800'000, {10'803, 0}},
      // Past the clock's range: "never" instead of wrapping round.
      {{maximo - 1, 0}, maximo, {maximo, 999'999'999}},
      {{maximo, 500'000'000}, 500, {maximo, 999'999'999}},
      {{maximo, 1}, 998, {maximo, 998'000'001}},
  };
  for (const auto& c : casos) {
    const auto r = controlador::somar_ms(c.inicio, c.atraso_ms);
    EXPECT_EQ(r.segundos, c.vence.segundos) << c.inicio.segundos << "+" << c.atraso_ms;
    EXPECT_EQ(r.nanos, c.vence.nanos) << c.inicio.segundos << "+" << c.atraso_ms;
  }
}

TEST(Tarefas, AgendarSoAcrescenta) {
  apoio::MaquinaTemporaria m;
  auto c = std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador);
  // Set before scheduling, because a task's due time is worked out from the clock at that moment.
  m.maquina().relogio().definir_monotonico({5, 999'999'999});
  controlador::agendar(c, 1999, TipoTarefa::manutencao);
  controlador::agendar(c, 0, TipoTarefa::mudo_master, 2);
  controlador::agendar(c, 0, TipoTarefa::mudo_master, 2);  // not merged
  // Asserted before the tasks are indexed. Two equal tasks make two entries, kept in the order
  // they were added.
  ASSERT_EQ(c.agenda.tarefas.size(), 3u);
  EXPECT_EQ(c.agenda.tarefas[0], (controlador::Tarefa{{7, 998'999'999}, TipoTarefa::manutencao, 0}));
  EXPECT_EQ(c.agenda.tarefas[1], (controlador::Tarefa{{5, 999'999'999}, TipoTarefa::mudo_master, 2}));
  EXPECT_EQ(c.agenda.tarefas[2], c.agenda.tarefas[1]);
  // A delay of 0 is due at the very next tick's "now".
  EXPECT_LE(c.agenda.tarefas[1].vence, m.maquina().relogio().monotonico());
}

TEST(Relogios, ParedeDesde1970) {
  constexpr int64_t em_1970 = 116'444'736'000'000'000;
  // Ticks last 100 ns, ten million to a second, so 15'000'000 past the 1970 mark is 1.5 s.
  // Anything before the mark gives 0 and not a negative time.
  const std::pair<int64_t, double> casos[] = {
      {0, 0.0},
      {em_1970 - 1, 0.0},
      {em_1970, 0.0},
      {em_1970 + 15'000'000, 1.5},
      {em_1970 + 123, 0.0000123},
      {em_1970 + 17'000'000'000'000'000, 1'700'000'000.0},
  };
  apoio::MaquinaTemporaria m;
  for (const auto& [ticks, segundos] : casos) {
    m.maquina().relogio().definir_ticks_1601(ticks);
    EXPECT_DOUBLE_EQ(controlador::agora_relogio(m.maquina().relogio()), segundos) << ticks;
  }
}

TEST(Relogios, MonotonicoCresceDesdeZero) {
  apoio::MaquinaTemporaria m;
  auto& r = m.maquina().relogio();
  EXPECT_EQ(controlador::agora_mono(r), 0.0);
  r.avancar(std::chrono::milliseconds(1250));
  EXPECT_DOUBLE_EQ(controlador::agora_mono(r), 1.25);
  // A single nanosecond has to remain visible after the conversion to a double.
  r.avancar(std::chrono::nanoseconds(1));
  EXPECT_GT(controlador::agora_mono(r), 1.25);
}

}  // namespace
