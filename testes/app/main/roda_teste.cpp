/*
 * Checks how wheel notches become a volume target and how that target is approached in smoothed
 * steps, first on the bare wheel state and then through the interface context with a simulated
 * machine. Each notch adds to a per-control target, and the smoothing calls then yield values
 * until the state reports itself empty. Time is passed in or advanced by hand, so the gap between
 * notches is exact. Two small checks on interface stalls sit between the two groups.
 */
#include <gtest/gtest.h>

#include "app/main/roda.h"
#include "app/main/roda_ui.h"
#include "nucleo/audio/motor.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

// Splits milliseconds into whole seconds and nanoseconds: 10'020 becomes 10 s and 20'000'000 ns.
// The remainder stays below 1'000'000'000, which fits in 32 bits.
plataforma::Instante em_ms(uint64_t ms) { return {ms / 1000, static_cast<uint32_t>((ms % 1000) * 1'000'000)}; }

TEST(Roda, EntalhesRapidosDaoPassosMaiores) {
  app::main::EstadoRoda r;
  // Three notches up within 40 ms on a channel at 50: 3 + 6 + 6.
  r.entalhe(1, 1.0f, 50, em_ms(10'000));
  r.entalhe(1, 1.0f, 50, em_ms(10'020));
  r.entalhe(1, 1.0f, 50, em_ms(10'040));
  EXPECT_EQ(r.alvo(1), 65.0);
  std::vector<int64_t> valores;
  // The cap of 30 keeps a smoothing that never settles from hanging the test; the emptiness check
  // below then fails instead.
  for (int i = 0; i < 30 && !r.vazio(); ++i) valores.push_back(r.suavizar().at(0).second);
  EXPECT_TRUE(r.vazio());
  EXPECT_EQ(valores.front(), 55);  // 50 + 35% of 15
  EXPECT_EQ(valores.back(), 65);
  EXPECT_TRUE(std::is_sorted(valores.begin(), valores.end()));
  EXPECT_LT(valores.size(), 15u);  // a few 16 ms steps
}

TEST(Roda, PassosLimitesEValorDesconhecido) {
  struct Caso {
    const char* nome;
    std::optional<int32_t> atual;
    std::vector<std::pair<uint64_t, float>> entalhes;  // ms, delta
    double alvo;
  };
  const std::vector<Caso> casos = {
      {"para_baixo_em_2_para_em_0", 2, {{5000, -1.0f}}, 0.0},
      {"delta_zero_conta_para_baixo", 60, {{5000, 0.0f}}, 57.0},
      {"sem_valor_comeca_em_64", std::nullopt, {{5000, 1.0f}}, 67.0},
      {"intervalo_de_80ms_da_4_5", 60, {{5000, 1.0f}, {5080, 1.0f}}, 67.5},
      {"intervalo_lento_da_3", 60, {{5000, 1.0f}, {5200, 1.0f}}, 66.0},
      {"teto_127", 125, {{5000, 1.0f}}, 127.0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    app::main::EstadoRoda r;
    // The same current value goes in with each notch, so the 80 ms case reaches 67.5 only if the
    // second notch builds on the target: 60 + 3 + 4.5. Starting again from 60 would give 64.5.
    for (const auto& [ms, delta] : caso.entalhes) r.entalhe(-1, delta, caso.atual, em_ms(ms));
    EXPECT_EQ(r.alvo(-1), caso.alvo);
  }
}

TEST(Roda, VariosControlesSeguemCadaUmOSeu) {
  app::main::EstadoRoda r;
  r.entalhe(0, 1.0f, 10, em_ms(5000));
  r.entalhe(4, -1.0f, 100, em_ms(5000));
  const auto primeiro = r.suavizar();
  ASSERT_EQ(primeiro.size(), 2u);
  // Targets are 13 and 97, and a first step covers 35% of the 3 between: 11.05 gives 11 and 98.95
  // gives 99, so values round to nearest rather than truncate.
  EXPECT_EQ(primeiro[0], (std::pair<int32_t, int64_t>{0, 11}));
  EXPECT_EQ(primeiro[1], (std::pair<int32_t, int64_t>{4, 99}));
}

TEST(Travamento, LinhaEBandeiraDaPrevia) {
  EXPECT_EQ(app::main::linha_travamento(3.2, 4, 3, 1, "w:opac"),
            "interface parada por 3.2s (tela 4, aba 3, subaba 1, última operação w:opac)");
  EXPECT_EQ(app::main::linha_travamento(3.0, 4, 3, 1, ""), std::nullopt);
  EXPECT_TRUE(app::main::travou_previa(2.5, 4, 3, 1));
  // Exactly 2.0 s does not count as a stall, and with the last argument at 0 not even 5 s does.
  EXPECT_FALSE(app::main::travou_previa(2.0, 4, 3, 1));
  EXPECT_FALSE(app::main::travou_previa(5.0, 4, 3, 0));
}

}  // namespace

namespace {

// A timer that only records its state and never fires; the tests call the smoothing step
// themselves for each tick.
struct TimerDeRoda final : app::main::TimerUi {
  bool rodando = false;
  int inicios = 0;
  bool ativo() const override { return rodando; }
  void iniciar(int ms) override {
    EXPECT_EQ(ms, 16);
    rodando = true;
    ++inicios;
  }
  void parar() override { rodando = false; }
};

// The context keeps a pointer to the timer and callbacks that capture this object, so it must stay
// where it was built. The machine and timer are declared before the context and so outlive it.
struct Roda {
  apoio::MaquinaTemporaria m;
  TimerDeRoda timer;
  app::main::ContextoRoda ctx;
  std::vector<std::pair<int32_t, int64_t>> valores;
  int passos = 0;
  explicit Roda(json::Valor cfg = json::Valor::object()) {
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), std::move(cfg), [] {}).controlador));
    ctx.atualizar = [this] { ++passos; };
    ctx.definir_valor_canal = [this](int32_t i, int64_t v) { valores.emplace_back(i, v); };
    ctx.suavizacao = &timer;
  }
  void entalhe(int32_t i, float d) { app::main::volume_pela_roda(ctx, i, d); }
  void avancar(int ms) { m.maquina().relogio().avancar(std::chrono::milliseconds(ms)); }
};

TEST(VolumePelaRoda, EntalhesRapidosSuavizadosAteOAlvo) {
  Roda r;
  const_cast<controlador::Controlador&>(*r.ctx.estado->emprestar()).pots[1].valor = 50;
  // Only the sign of the delta counts: 120 moves the target by the same 3 as 1.0 does above.
  r.entalhe(1, 120);
  r.avancar(20);
  r.entalhe(1, 120);
  r.avancar(20);
  r.entalhe(1, 120);
  EXPECT_EQ(r.ctx.roda.alvo(1), 65.0);  // 50 + 3 + 6 + 6
  EXPECT_EQ(r.timer.inicios, 1);        // started once, while running
  for (int i = 0; i < 40 && r.timer.rodando; ++i) app::main::passo_suavizacao(r.ctx);
  EXPECT_FALSE(r.timer.rodando);
  ASSERT_FALSE(r.valores.empty());
  EXPECT_EQ(r.valores.back(), (std::pair<int32_t, int64_t>(1, 65)));
  for (std::size_t k = 1; k < r.valores.size(); ++k) EXPECT_GE(r.valores[k].second, r.valores[k - 1].second);
  EXPECT_LT(r.valores.size(), 20u);  // a few frames, not one per unit
}

TEST(VolumePelaRoda, DesligadaOuMicrofone) {
  Roda desligada(json::Valor{{"volume_roda", false}});
  desligada.entalhe(0, 1);
  EXPECT_TRUE(desligada.ctx.roda.vazio());
  EXPECT_EQ(desligada.timer.inicios, 0);

  // The microphone starts from its endpoint's level and takes the value itself.
  Roda r;
  // Read before the notch, which changes this level; the expected values stop at 0 in case it
  // starts below 3.
  const int antes = audio::ler_volume_endpoint(r.ctx.estado->emprestar()->motor.vol_entrada).volume;
  r.entalhe(-1, -1);
  EXPECT_EQ(r.ctx.roda.alvo(-1), std::max(0, antes - 3));
  for (int i = 0; i < 40 && r.timer.rodando; ++i) app::main::passo_suavizacao(r.ctx);
  // The microphone's steps bypass the channel callback, so the refresh count and the endpoint's
  // own level are what show them.
  EXPECT_TRUE(r.valores.empty());
  EXPECT_GT(r.passos, 0);
  EXPECT_EQ(audio::ler_volume_endpoint(r.ctx.estado->emprestar()->motor.vol_entrada).volume, std::max(0, antes - 3));
  // An extra channel that does not exist starts from 64.
  r.entalhe(5, 1);
  EXPECT_EQ(r.ctx.roda.alvo(5), 67.0);
}

}  // namespace
