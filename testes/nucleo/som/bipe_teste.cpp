#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "nucleo/som/bipe.h"
#include "plataforma/simulada/som_simulado.h"

namespace {

int16_t amostra(const std::vector<uint8_t>& wav, std::size_t i) {
  int16_t v;
  std::memcpy(&v, wav.data() + 44 + 2 * i, 2);
  return v;
}
uint32_t u32(const std::vector<uint8_t>& b, std::size_t o) {
  return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<uint32_t>(b[o + 3]) << 24);
}

// Energy of a frequency over a window (a single DFT bin).
double energia(const std::vector<double>& s, std::size_t inicio, std::size_t n, double f) {
  double re = 0, im = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const double w = 2 * M_PI * f * static_cast<double>(j) / som::taxa_bipe;
    re += s[inicio + j] * std::cos(w);
    im += s[inicio + j] * std::sin(w);
  }
  return re * re + im * im;
}

TEST(Bipe, AmostrasNormalizadasComNotasNaOrdem) {
  const auto mudo = som::amostras_bipe(523.25, 392.0);
  ASSERT_EQ(mudo.size(), som::amostras_por_bipe);
  double pico = 0;
  for (double v : mudo) pico = std::max(pico, std::abs(v));
  EXPECT_NEAR(pico, 1.0, 1e-12);
  EXPECT_EQ(mudo.front(), 0.0);  // the attack starts from silence
  EXPECT_EQ(mudo.back(), 0.0);   // and the fade-out ends in it
  // Before the second note starts (sample 3748) only the first sounds:
  // muting starts high, unmuting low.
  const auto desmudo = som::amostras_bipe(392.0, 523.25);
  EXPECT_GT(energia(mudo, 0, 3700, 523.25), 20 * energia(mudo, 0, 3700, 392.0));
  EXPECT_GT(energia(desmudo, 0, 3700, 392.0), 20 * energia(desmudo, 0, 3700, 523.25));
  // The fade: the k-th sample from the end is at most k/176 of the peak.
  for (std::size_t k = 0; k < 176; ++k)
    EXPECT_LE(std::abs(mudo[mudo.size() - 1 - k]), static_cast<double>(k) / 176 + 1e-12) << k;
}

TEST(Bipe, GanhoCompensaONivelDaSaida) {
  struct Caso {
    std::optional<float> db;
    double ganho;
  };
  for (auto [db, ganho] : {Caso{std::nullopt, 0.07}, Caso{0.0f, 0.07}, Caso{-20.0f, 0.7}, Caso{-22.7f, 0.95},
                           Caso{-40.0f, 0.95}, Caso{-6.0f, 0.07 * std::pow(10.0, 0.3)}}) {
    EXPECT_NEAR(som::ganho_bipe(db), ganho, 1e-6) << (db ? *db : 999.0f);
  }
}

TEST(Bipe, WavEmMemoria) {
  const std::vector<double> s = {0.0, 1.0, -1.0, 0.5, 2.0, -3.0};
  const auto w = som::wav_bipe(s, 0.5);
  ASSERT_EQ(w.size(), 44u + 12u);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  EXPECT_EQ(u32(w, 4), 36u + 12u);
  EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(w, 16), 16u);
  EXPECT_EQ(w[20] | (w[21] << 8), 1);
  EXPECT_EQ(w[22] | (w[23] << 8), 1);
  EXPECT_EQ(u32(w, 24), 44100u);
  EXPECT_EQ(u32(w, 28), 88200u);
  EXPECT_EQ(w[32] | (w[33] << 8), 2);
  EXPECT_EQ(w[34] | (w[35] << 8), 16);
  EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
  EXPECT_EQ(u32(w, 40), 12u);
  // v * g clamped to -1..1, times 32767, truncated toward zero.
  const int16_t esperado[] = {0, 16383, -16383, 8191, 32767, -32767};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(amostra(w, i), esperado[i]) << i;
}

TEST(Bipe, TocarAlternaOsSlots) {
  plataforma::simulada::SomSimulado som;
  som::EstadoBipe estado;
  estado.tocar(som, true, -20.0f);
  estado.tocar(som, false, std::nullopt);
  const auto toques = som.toques();
  ASSERT_EQ(toques.size(), 2u);
  for (const auto& t : toques) {
    EXPECT_EQ(t.flags, 7u);
    EXPECT_EQ(t.wav.size(), 44u + 2 * som::amostras_por_bipe);
    EXPECT_EQ(u32(t.wav, 4), 36u + 2 * som::amostras_por_bipe);
    EXPECT_EQ(u32(t.wav, 40), 2 * som::amostras_por_bipe);
    EXPECT_EQ(amostra(t.wav, som::amostras_por_bipe - 1), 0);
  }
  // The second beep does not free the first: both buffers still hold what
  // was handed to the player, in two different places.
  EXPECT_NE(toques[0].endereco, toques[1].endereco);
  EXPECT_EQ(estado.slot(1), toques[0].wav);
  EXPECT_EQ(estado.slot(0), toques[1].wav);
  // Level: peak of about 0.7 x 32767 at -20 dB, 0.07 x 32767 without a level.
  auto pico = [](const std::vector<uint8_t>& w) {
    int m = 0;
    for (std::size_t i = 0; i < som::amostras_por_bipe; ++i) m = std::max(m, std::abs(static_cast<int>(amostra(w, i))));
    return m;
  };
  EXPECT_NEAR(pico(toques[0].wav), 0.7 * 32767, 2);
  EXPECT_NEAR(pico(toques[1].wav), 0.07 * 32767, 2);
  // A third beep reuses the slot of the first.
  estado.tocar(som, true, std::nullopt);
  EXPECT_EQ(estado.slot(1), som.toques()[2].wav);
  EXPECT_EQ(estado.slot(0), toques[1].wav);
}

// Each beep sounds as a first beep of a fresh state would, whichever chime
// and level came before it: a WAV kept from an earlier beep never plays at
// another level or for the other direction.
TEST(Bipe, CadaToqueIgualAoDeUmEstadoNovo) {
  const struct {
    bool ligado;
    std::optional<float> nivel_db;
  } sequencia[] = {{true, -20.0f}, {true, -20.0f}, {false, -20.0f}, {true, std::nullopt},
                   {true, -20.0f}, {true, -6.0f},  {false, -6.0f},  {false, std::nullopt}};
  plataforma::simulada::SomSimulado som;
  som::EstadoBipe estado;
  for (std::size_t i = 0; i < std::size(sequencia); ++i) {
    const auto& [ligado, nivel] = sequencia[i];
    estado.tocar(som, ligado, nivel);
    plataforma::simulada::SomSimulado som_novo;
    som::EstadoBipe novo;
    novo.tocar(som_novo, ligado, nivel);
    ASSERT_EQ(som.toques().size(), i + 1);
    EXPECT_EQ(som.toques()[i].wav, som_novo.toques()[0].wav) << i;
  }
}

}  // namespace
