/*
 * Exercises the small building blocks: channels between threads, the run-time borrow check of a
 * cell, rounding and saturation, UTF-8 helpers and random ids. The channel tests end senders or
 * receivers by moving them into a block that closes at once, because the other side learns of the
 * end from their destruction.
 */
#include <gtest/gtest.h>

#include <thread>

#include "nucleo/comum/canal.h"
#include "nucleo/comum/celula.h"
#include "nucleo/comum/ids.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

TEST(Canal, VariosEmissoresEFim) {
  auto [tx, rx] = comum::canal<int>();
  std::vector<std::thread> ts;
  // Each thread owns a copy of the sender, and the copy dies with the thread.
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([tx = tx, t] {
      for (int i = 0; i < 100; ++i) tx.enviar(t * 1000 + i);
    });
  for (auto& t : ts) t.join();
  { auto descarte = std::move(tx); }
  // receber gives an empty optional only when the queue is drained and no sender is left, so with
  // tx still alive this loop would never end. The 0 sent by the first thread doesn't stop it.
  int n = 0;
  while (rx.receber()) ++n;
  EXPECT_EQ(n, 400);
}

TEST(Canal, EnvioFalhaSemReceptor) {
  auto [tx, rx] = comum::canal<int>();
  EXPECT_TRUE(tx.enviar(1));
  { auto fim = std::move(rx); }
  EXPECT_FALSE(tx.enviar(2));
}

TEST(Canal, PrazoNoRelogioVirtual) {
  plataforma::simulada::RelogioVirtual relogio;
  auto [tx, rx] = comum::canal<int>();
  std::thread avanca([&] {
    // Real time, to let the receiver start waiting first: its 5 s run from the virtual time of the
    // call, and nothing advances the clock again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    relogio.avancar(std::chrono::seconds(5));
  });
  EXPECT_FALSE(rx.receber_por(relogio, std::chrono::seconds(5)).has_value());
  avanca.join();
  tx.enviar(7);
  EXPECT_EQ(rx.receber_por(relogio, std::chrono::seconds(5)), 7);
  // A channel whose only sender is gone answers at once.
  auto [tx2, rx2] = comum::canal<int>();
  { auto fim = std::move(tx2); }
  EXPECT_FALSE(rx2.receber_por(relogio, std::chrono::hours(1)).has_value());
}

// A weak sender reaches the receiver while a real sender lives, but does not
// keep the channel open: with only it left the receiver sees the end.
TEST(Canal, EmissorFracoNaoMantemOCanal) {
  auto [tx, rx] = comum::canal<int>();
  const comum::EmissorFraco<int> fraco(tx);
  EXPECT_TRUE(fraco.enviar(1));
  EXPECT_EQ(rx.tentar_receber(), 1);
  { auto descarte = std::move(tx); }
  EXPECT_TRUE(rx.sem_emissores());
  EXPECT_FALSE(fraco.enviar(2));
  EXPECT_EQ(rx.receber(), std::nullopt);
  // A default-built weak sender belongs to no channel.
  EXPECT_FALSE(comum::EmissorFraco<int>().enviar(3));
}

TEST(Celula, EmprestimosEmConflito) {
  comum::Celula<int> c(3);
  {
    // Shared borrows may coexist, a mutable one excludes all others. Each ends with its block,
    // which frees the cell for the next.
    auto a = c.emprestar();
    auto b = c.emprestar();
    EXPECT_EQ(*a + *b, 6);
    EXPECT_THROW(c.emprestar_mut(), std::logic_error);
  }
  {
    auto m = c.emprestar_mut();
    *m = 4;
    EXPECT_THROW(c.emprestar(), std::logic_error);
  }
  EXPECT_EQ(*c.emprestar(), 4);
}

TEST(Numeros, ArredondamentoESaturacao) {
  EXPECT_EQ(numeros::arredondar(2.5), 3.0);
  EXPECT_EQ(numeros::arredondar(-2.5), -3.0);
  EXPECT_EQ(numeros::arredondar_par(2.5), 2.0);
  EXPECT_EQ(numeros::arredondar_par(3.5), 4.0);
  EXPECT_EQ(numeros::saturar<uint8_t>(300.0), 255);
  EXPECT_EQ(numeros::saturar<uint8_t>(-1.0), 0);
  // A plain cast of NaN or an out-of-range double to an integer is undefined in C++; here NaN
  // gives 0 and the rest the nearest limit.
  EXPECT_EQ(numeros::saturar<int32_t>(std::nan("")), 0);
  EXPECT_EQ(numeros::saturar<int32_t>(-7.9), -7);
  EXPECT_EQ(numeros::saturar<int64_t>(1e300), INT64_MAX);
  EXPECT_LT(numeros::chave_total(-1.0), numeros::chave_total(0.0));
  // With < alone the two zeros are equal and NaN has no place; the key orders -0.0 before 0.0 and
  // NaN after infinity.
  EXPECT_LT(numeros::chave_total(-0.0), numeros::chave_total(0.0));
  EXPECT_LT(numeros::chave_total(1e308), numeros::chave_total(INFINITY));
  EXPECT_LT(numeros::chave_total(INFINITY), numeros::chave_total(std::nan("")));
}

TEST(Numeros, SomaSaturada) {
  struct Caso {
    int64_t a, b, soma;
  };
  const Caso casos[] = {
      {2, 3, 5},
      {-2, -3, -5},
      {INT64_MAX, -1, INT64_MAX - 1},
      {INT64_MAX, 1, INT64_MAX},
      {INT64_MAX - 5, INT64_MAX, INT64_MAX},
      {INT64_MIN, -1, INT64_MIN},
      {INT64_MIN, INT64_MAX, -1},
  };
  for (const auto& c : casos) EXPECT_EQ(numeros::somar_saturado(c.a, c.b), c.soma) << c.a << " + " << c.b;
  EXPECT_EQ(numeros::somar_saturado<int32_t>(INT32_MAX, 1), INT32_MAX);
  // A saturated NaN or infinite time step then added stays defined.
  EXPECT_EQ(numeros::somar_saturado(int64_t{100}, numeros::arredondar_para<int64_t>(std::nan(""))), 100);
  EXPECT_EQ(numeros::somar_saturado(int64_t{100}, numeros::arredondar_para<int64_t>(INFINITY)), INT64_MAX);
}

TEST(Utf, ContagemEMaiusculas) {
  EXPECT_EQ(utf::contar_caracteres("Olá 世界"), 6u);
  // The emoji is a surrogate pair, so 1 + 2 units.
  EXPECT_EQ(utf::contar_utf16("a😀"), 3u);
  EXPECT_EQ(utf::maiusculas("straße"), "STRASSE");
  EXPECT_EQ(utf::minusculas("ÇÃO"), "ção");
  EXPECT_EQ(utf::prefixo_caracteres("ção!", 2), "çã");
  EXPECT_EQ(utf::de_utf16(utf::para_utf16("ação 😀")), "ação 😀");
  EXPECT_FALSE(utf::valido("\xff"));
}

TEST(Ids, HexMinusculo) {
  const auto a = comum::canal<int>();
  (void)a;
  const auto id = ids::hex_aleatorio(8);
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(id, ids::hex_aleatorio(8));
}

}  // namespace
