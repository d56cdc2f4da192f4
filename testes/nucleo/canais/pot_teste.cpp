/*
 * Checks how a physical pot takes over a channel's value without making it jump. The table-driven
 * cases feed mover_pot a series of positions and times on one Pot, so each step starts from the
 * state the last one left, and the pot is compared after each. The last test covers
 * atualizar_sincronia_pot, which decides from position and value alone whether the pot is engaged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "nucleo/canais/pot.h"

namespace {

using canais::Pot;

// One movement, to position v at time t, and the state expected after it.
struct Passo {
  int32_t v;
  double t;
  std::optional<int32_t> valor;  // the channel's value afterwards
  bool engatado;
  bool mostrar;
  bool aplicar;
};

// The pot's fields a case starts from. Not a whole Pot: copying its
// optional text through gtest's parameter machinery trips a GCC 12 false
// -Wmaybe-uninitialized at -O2.
struct Inicio {
  std::optional<int32_t> valor;
  std::optional<int32_t> posicao;
  // A time on the same clock as t. With 1.5, a move at 1.2 disengages the pot, while at 1.7 it can
  // take over again.
  double bloqueio = 0.0;
  bool engatado = false;
};

struct Caso {
  const char* nome;
  Inicio inicio;
  // Handed out by the callback below; nullopt stands for a target that cannot be read, and then
  // the first position becomes the value.
  std::optional<int> leitura;  // what the target's volume reads
  std::vector<Passo> passos;
};

class Tomada : public ::testing::TestWithParam<Caso> {};

TEST_P(Tomada, PassoAPasso) {
  const auto& c = GetParam();
  Pot p{.valor = c.inicio.valor,
        .posicao = c.inicio.posicao,
        .bloqueio = c.inicio.bloqueio,
        .engatado = c.inicio.engatado};
  int leituras = 0;
  for (std::size_t i = 0; i < c.passos.size(); ++i) {
    const auto& s = c.passos[i];
    // The callback counts its calls, so the test can tell whether the target was consulted.
    auto r = canais::mover_pot(p, s.v, s.t, [&] {
      ++leituras;
      return c.leitura;
    });
    // The position is recorded even when the value is not touched: a move from 60 to 61 leaves the
    // value at 63.
    EXPECT_EQ(p.posicao, s.v) << "passo " << i;
    EXPECT_EQ(p.valor, s.valor) << "passo " << i;
    EXPECT_EQ(p.engatado, s.engatado) << "passo " << i;
    EXPECT_EQ(r.mostrar, s.mostrar) << "passo " << i;
    EXPECT_EQ(r.aplicar, s.aplicar) << "passo " << i;
  }
  if (c.inicio.valor) {
    EXPECT_EQ(leituras, 0);  // a known value is never re-read
  } else {
    EXPECT_GE(leituras, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pot, Tomada,
    ::testing::Values(
        Caso{"aproxima e pega a 2 passos",
             {100, std::nullopt, 0, false},
             std::nullopt,
             {{10, 1, 100, false, false, true},
              {20, 1, 100, false, false, true},
              {50, 1, 100, false, false, true},
              {98, 1, 98, true, true, true},
              {90, 1, 90, true, true, true}}},
        Caso{"cruza o valor de uma vez", {100, 90, 0, false}, std::nullopt, {{110, 1, 110, true, true, true}}},
        Caso{"reconexao sem posicao anterior nao pega",
             {100, std::nullopt, 0, false},
             std::nullopt,
             {{40, 1, 100, false, false, true}, {41, 1, 100, false, false, true}}},
        Caso{"tremida de um passo so registra a posicao",
             {63, 60, 0, true},
             std::nullopt,
             {{61, 1, 63, true, false, false}}},
        Caso{"bloqueio de 0,6 s desengata",
             {100, 100, 1.5, true},
             std::nullopt,
             {{99, 1.2, 100, false, false, true}, {97, 1.6, 100, false, false, true}, {99, 1.7, 99, true, true, true}}},
        Caso{"alvo sem leitura pega na primeira",
             {std::nullopt, std::nullopt, 0, false},
             std::nullopt,
             {{40, 1, 40, true, true, true}}},
        Caso{"valor ausente lido do alvo",
             {std::nullopt, std::nullopt, 0, false},
             80,
             {{20, 1, 80, false, false, true}, {79, 1, 79, true, true, true}}}),
    [](const auto& info) {
      std::string n = info.param.nome;
      // gtest accepts only letters, digits and underscores in parameter names, so spaces and
      // commas are replaced. Two case names that differ only in such characters would collide.
      for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(Pot, SincroniaEngataATresPassos) {
  struct Caso {
    std::optional<int32_t> posicao, valor;
    bool engatado;
  };
  // A distance of 2 either way engages (50 against 52 or 48) and 3 does not (47 or 53). A missing
  // position or value leaves the pot disengaged.
  for (auto c : {Caso{50, 52, true}, Caso{50, 48, true}, Caso{50, 47, false}, Caso{50, 53, false},
                 Caso{std::nullopt, 50, false}, Caso{50, std::nullopt, false}}) {
    // Starts from the opposite of the expected state, so a call that changed nothing would fail.
    Pot p{c.valor, c.posicao, 0, !c.engatado};
    canais::atualizar_sincronia_pot(p);
    EXPECT_EQ(p.engatado, c.engatado) << c.posicao.value_or(-1) << " " << c.valor.value_or(-1);
  }
}

}  // namespace
