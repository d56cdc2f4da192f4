#include "nucleo/som/bipe.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace som {

namespace {
constexpr double nota_alta = 523.25;
constexpr double nota_baixa = 392.0;
constexpr double intervalo_notas = 0.085;       // s between the two notes' starts
constexpr std::size_t duracao_nota = 7056;      // samples, 0.16 s
constexpr std::size_t amostras_esmaecer = 176;  // the last 4 ms fade out
constexpr double ataque = 0.008;
constexpr double decaimento = 0.045;
constexpr double ganho_normal = 0.07;
constexpr double ganho_maximo = 0.95;

void escrever16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void escrever32(std::vector<uint8_t>& b, uint32_t v) {
  escrever16(b, static_cast<uint16_t>(v));
  escrever16(b, static_cast<uint16_t>(v >> 16));
}
void escrever_tag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }
}  // namespace

std::vector<double> amostras_bipe(double f0, double f1) {
  std::vector<double> s(amostras_por_bipe, 0.0);
  const double freqs[2] = {f0, f1};
  for (int i = 0; i < 2; ++i) {
    const auto inicio = static_cast<std::size_t>(std::floor(i * intervalo_notas * taxa_bipe));
    const double f = freqs[i];
    for (std::size_t j = 0; j < duracao_nota && inicio + j < s.size(); ++j) {
      const double t = static_cast<double>(j) / taxa_bipe;
      const double e = std::exp(-t / decaimento) * std::min(t / ataque, 1.0);
      s[inicio + j] +=
          e * (std::sin(2 * std::numbers::pi * f * t) + 0.18 * std::sin(4 * std::numbers::pi * f * t)) / 1.18;
    }
  }
  double pico = 0.0;
  for (double v : s)
    if (!std::isnan(v)) pico = std::max(pico, std::abs(v));
  for (std::size_t k = 0; k < amostras_esmaecer; ++k) s[s.size() - 1 - k] *= static_cast<double>(k) / amostras_esmaecer;
  const double divisor = pico == 0.0 ? 1.0 : pico;
  for (double& v : s) v /= divisor;
  return s;
}

double ganho_bipe(std::optional<float> nivel_db) {
  if (!nivel_db) return ganho_normal;
  const double g = ganho_normal * std::pow(10.0, -static_cast<double>(*nivel_db) / 20.0);
  return std::isnan(g) ? ganho_normal : std::min(g, ganho_maximo);
}

std::vector<uint8_t> wav_bipe(const std::vector<double>& amostras, double ganho) {
  const auto n = static_cast<uint32_t>(amostras.size());
  std::vector<uint8_t> b;
  b.reserve(44 + 2 * static_cast<std::size_t>(n));
  escrever_tag(b, "RIFF");
  escrever32(b, 36 + 2 * n);
  escrever_tag(b, "WAVE");
  escrever_tag(b, "fmt ");
  escrever32(b, 16);
  escrever16(b, 1);  // PCM
  escrever16(b, 1);  // mono
  escrever32(b, taxa_bipe);
  escrever32(b, taxa_bipe * 2);
  escrever16(b, 2);
  escrever16(b, 16);
  escrever_tag(b, "data");
  escrever32(b, 2 * n);
  // A mute from the phone makes one at every new output volume: the samples
  // go straight into storage sized once.
  const std::size_t dados = b.size();
  b.resize(dados + 2 * static_cast<std::size_t>(n));
  static_assert(std::endian::native == std::endian::little);
  std::vector<int16_t> pcm(n);
  // Clamped to ±1 first, the product is within 16 bits, so truncation alone
  // is numeros::saturar here; NaN (which no comparison passes) gives 0, as
  // saturar's does. Written so, the loop runs several samples a step.
  for (std::size_t i = 0; i < n; ++i) {
    double x = amostras[i] * ganho;
    x = x < -1.0 ? -1.0 : x > 1.0 ? 1.0 : x;
    x *= 32767.0;
    pcm[i] = static_cast<int16_t>(x == x ? static_cast<int32_t>(x) : 0);
  }
  std::memcpy(b.data() + dados, pcm.data(), 2 * static_cast<std::size_t>(n));
  return b;
}

void EstadoBipe::tocar(plataforma::Som& som, bool ligado, std::optional<float> nivel_db) {
  std::lock_guard g(trava_);
  if (!amostras_) amostras_ = {amostras_bipe(nota_alta, nota_baixa), amostras_bipe(nota_baixa, nota_alta)};
  const double ganho = ganho_bipe(nivel_db);
  ultimo_ = 1 - ultimo_;
  // The slot overwritten held the beep before the one that may still play.
  auto& wav = wavs_[static_cast<std::size_t>(ultimo_)];
  // Each chime's WAV is made once per gain; the slot takes a copy, whose
  // storage it keeps from beep to beep.
  auto& feito = feitos_[ligado ? 0 : 1];
  if (!feito || std::bit_cast<uint64_t>(feito->first) != std::bit_cast<uint64_t>(ganho))
    feito.emplace(ganho, wav_bipe((*amostras_)[ligado ? 0 : 1], ganho));
  wav.assign(feito->second.begin(), feito->second.end());
  (void)som.tocar_memoria(wav.data(), wav.size(),
                          plataforma::snd_memory | plataforma::snd_nodefault | plataforma::snd_async);
}

std::vector<uint8_t> EstadoBipe::slot(int i) const {
  std::lock_guard g(trava_);
  return wavs_[static_cast<std::size_t>(i & 1)];
}

void tocar_bipe_mudo(plataforma::Som& som, bool ligado, std::optional<float> nivel_db) {
  static EstadoBipe estado;
  estado.tocar(som, ligado, nivel_db);
}

}  // namespace som
