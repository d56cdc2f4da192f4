#include "nucleo/vu/sessao_captura.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>

#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"

namespace vu {

namespace {

using plataforma::FormatoAudio;

constexpr int64_t ms = 1'000'000;  // nanoseconds
constexpr int64_t sem_pedidos = 2000 * ms;
constexpr int64_t periodo_analise = 33 * ms;
constexpr int64_t validade_som = 250 * ms;
constexpr int64_t periodo_verificacao = 2000 * ms;
constexpr double dt_maximo = 0.2;
constexpr auto pausa = std::chrono::milliseconds(10);
constexpr double taxa_minima = 400.0;  // the bass range needs it
// A device that reports packets without end must not hold the pass forever;
// 64 packets are far more than the 200 ms buffer holds at 10 ms a packet.
constexpr int pacotes_por_passo = 64;

// The per-process loopback stream is fixed: 48 kHz stereo 32-bit float.
constexpr FormatoAudio formato_processo{FormatoAudio::etiqueta_float, 2, 48000, 8, 32};

int64_t em_nanos(plataforma::Instante i) { return static_cast<int64_t>(i.segundos) * 1'000'000'000 + i.nanos; }

int64_t agora(EstadoCaptura& e) { return em_nanos(e.sistema.relogio->monotonico()); }

// The root of the application's process tree: the smallest pid among the
// matches whose parent is not another match.
std::optional<uint32_t> processo_raiz(const std::vector<plataforma::ProcessoAudio>& processos, const std::string& app) {
  std::vector<const plataforma::ProcessoAudio*> iguais;
  for (const auto& p : processos)
    if (utf::minusculas(p.exe) == app) iguais.push_back(&p);
  std::optional<uint32_t> raiz;
  for (const auto* p : iguais) {
    const bool filho =
        std::any_of(iguais.begin(), iguais.end(), [&](const auto* q) { return q != p && q->pid == p->pai; });
    if (!filho && (!raiz || p->pid < *raiz)) raiz = p->pid;
  }
  return raiz;
}

// 16-bit integers, or 32-bit floats (plain or extensible); anything else, or
// a frame too small for the samples read from it, is refused before a byte is
// read.
std::optional<SessaoCaptura::Fluxo> fluxo_de(const FormatoAudio& f) {
  SessaoCaptura::Fluxo r;
  if (f.bits_por_amostra == 16) {
    r.escala = 1.0 / 32768;
  } else if (f.bits_por_amostra == 32 &&
             (f.etiqueta == FormatoAudio::etiqueta_float || f.etiqueta == FormatoAudio::etiqueta_extensivel)) {
    r.flutuante = true;
  } else {
    return std::nullopt;
  }
  const unsigned lidos = std::min<unsigned>(f.canais, 2);  // channels 0 and 1 at most
  if (f.canais < 1 || f.alinhamento_bloco < lidos * (f.bits_por_amostra / 8u) || f.amostras_por_segundo < taxa_minima)
    return std::nullopt;
  r.taxa = f.amostras_por_segundo;
  r.canais = f.canais;
  r.alinhamento = f.alinhamento_bloco;
  r.bits = f.bits_por_amostra;
  return r;
}

double ler_amostra(const uint8_t* p, const SessaoCaptura::Fluxo& f) {
  if (f.flutuante) {
    const uint32_t b = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    float v;
    std::memcpy(&v, &b, sizeof v);
    // A NaN or infinity would poison the automatic gain for the thread's life.
    return std::isfinite(v) ? v : 0.0;
  }
  const auto v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
  return v * f.escala;
}

}  // namespace

SessaoCaptura::SessaoCaptura(std::shared_ptr<EstadoCaptura> estado) : estado_(std::move(estado)) {}

SessaoCaptura::~SessaoCaptura() {
  if (cliente_ && iniciado_) cliente_->parar();
}

bool SessaoCaptura::iniciar() {
  if (!estado_->sistema.captura || !estado_->sistema.relogio) return false;  // a machine without the service
  auto& captura = *estado_->sistema.captura;
  auto id = captura.saida_padrao();
  if (!id) return false;
  id_saida_ = std::move(*id);
  app_ = app_da_captura(*estado_);
  // Failures of the per-application path fall back to the default output.
  if (!(app_ && abrir_processo(*app_)) && !abrir_saida()) return false;
  if (!cliente_) return false;
  if (!cliente_->iniciar()) return false;
  iniciado_ = true;
  analisador_.emplace(espectro::janela_hann());
  anel_.fill(0.0);
  inicio_ = 0;
  bloco_.resize(espectro::tamanho_fft);
  ultima_analise_ = ultima_verificacao_ = agora(*estado_);
  return true;
}

// True when the process's own stream was chosen: then `cliente_` is set, or
// stays empty when its initialisation failed (which ends the thread: there is
// no fallback once the activation succeeded).
bool SessaoCaptura::abrir_processo(const std::string& app) {
  auto& captura = *estado_->sistema.captura;
  auto processos = captura.processos();
  if (!processos || processos->empty()) return false;
  auto pid = processo_raiz(*processos, app);
  if (!pid) return false;
  auto cliente = captura.ativar_processo(*pid);
  if (!cliente || !*cliente) return false;
  if ((*cliente)->inicializar(formato_processo, true)) {
    cliente_ = std::move(*cliente);
    fluxo_ = *fluxo_de(formato_processo);
    do_processo_ = true;
  }
  return true;
}

bool SessaoCaptura::abrir_saida() {
  auto cliente = estado_->sistema.captura->ativar_saida(id_saida_);
  if (!cliente || !*cliente) return false;
  auto formato = (*cliente)->formato_mix();
  if (!formato) return false;
  auto fluxo = fluxo_de(*formato);
  if (!fluxo || !(*cliente)->inicializar(*formato, false)) return false;
  cliente_ = std::move(*cliente);
  fluxo_ = *fluxo;
  return true;
}

void SessaoCaptura::guardar(double amostra) {
  anel_[inicio_] = amostra;  // over the oldest: the ring stays at 2048
  inicio_ = (inicio_ + 1) % espectro::tamanho_fft;
}

// Reads every waiting packet into the ring; false on any failure.
bool SessaoCaptura::drenar(bool& com_som) {
  for (int n = 0; n < pacotes_por_passo; ++n) {
    auto tamanho = cliente_->tamanho_proximo_pacote();
    if (!tamanho) return false;
    if (*tamanho == 0) return true;
    auto pacote = cliente_->obter_pacote();
    if (!pacote) return false;
    const uint64_t quadros = pacote->quadros;
    if (quadros != 0) {
      // Only the newest 2048 frames can stay in the ring.
      const uint64_t primeiro = quadros > espectro::tamanho_fft ? quadros - espectro::tamanho_fft : 0;
      if (pacote->silencioso) {
        for (uint64_t k = primeiro; k < quadros; ++k) guardar(0.0);
      } else {
        if (pacote->dados.size() / fluxo_.alinhamento < quadros) {  // the frames do not fit the data
          (void)cliente_->liberar_pacote(pacote->quadros);
          return false;
        }
        const uint8_t* dados = pacote->dados.data();
        const std::size_t passo_canal = fluxo_.bits / 8u;
        for (uint64_t k = primeiro; k < quadros; ++k) {
          const uint8_t* q = dados + k * fluxo_.alinhamento;
          const double c0 = ler_amostra(q, fluxo_);
          guardar(fluxo_.canais > 1 ? (c0 + ler_amostra(q + passo_canal, fluxo_)) * 0.5 : c0);
        }
        com_som = true;
      }
    }
    if (!cliente_->liberar_pacote(pacote->quadros)) return false;
  }
  return true;
}

bool SessaoCaptura::passo() {
  const auto pedido = em_nanos(ultimo_pedido(*estado_));
  if (agora(*estado_) - pedido >= sem_pedidos) return false;

  bool com_som = false;
  if (!drenar(com_som)) return false;
  const int64_t t = agora(*estado_);
  if (com_som) ultimo_som_ = t;

  if (t - ultima_analise_ >= periodo_analise) {
    const double dt = std::min(static_cast<double>(t - ultima_analise_) / 1e9, dt_maximo);
    const uint32_t n = qtd_barras_pedida(*estado_);
    if (n != bandas_.size()) bandas_ = espectro::mapa_bandas(n, fluxo_.taxa);
    float grave_atual = 0;
    if (!ultimo_som_ || t - *ultimo_som_ > validade_som) {
      // Nothing has sounded lately: zeros, and the references stay put.
      barras_.assign(n, 0.0f);
    } else {
      std::copy(anel_.begin() + static_cast<std::ptrdiff_t>(inicio_), anel_.end(), bloco_.begin());
      std::copy(anel_.begin(), anel_.begin() + static_cast<std::ptrdiff_t>(inicio_),
                bloco_.begin() + static_cast<std::ptrdiff_t>(espectro::tamanho_fft - inicio_));
      const auto v = espectro::barras(*analisador_, bloco_, bandas_, dt);
      grave_atual = static_cast<float>(espectro::grave(*analisador_, fluxo_.taxa, dt));
      barras_.assign(v.begin(), v.end());
    }
    publicar_barras(*estado_, barras_, grave_atual);
    ultima_analise_ = t;
  }

  if (t - ultima_verificacao_ > periodo_verificacao) {
    auto id = estado_->sistema.captura->saida_padrao();
    if (!id || *id != id_saida_) return false;           // the default output changed
    if (app_da_captura(*estado_) != app_) return false;  // another player: start again on it
    ultima_verificacao_ = t;
  }
  return true;
}

namespace {
void anotar_falha(const EstadoCaptura& e, const char* texto) noexcept {
  erros::anotar_falha(e.sistema, fmt::format("captura: {}", texto));
}
}  // namespace

void capturar(std::shared_ptr<EstadoCaptura> estado) {
  try {
    SessaoCaptura sessao(estado);
    if (sessao.iniciar()) {
      while (sessao.passo()) estado->sistema.relogio->dormir(pausa);
    }
  } catch (const std::exception& e) {
    anotar_falha(*estado, e.what());
  } catch (...) {
    anotar_falha(*estado, "exceção desconhecida");
  }
  std::lock_guard g(estado->trava);
  estado->rodando = false;
}

}  // namespace vu
