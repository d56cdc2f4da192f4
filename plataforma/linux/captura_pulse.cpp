// Loopback capture over a PulseAudio server: the default output is its sink's
// monitor; one application's audio is its sink input, recorded through the
// monitor with the stream set to follow that one input.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "plataforma/linux/pulse_conexao.h"

namespace plataforma::nativo::pulse {

namespace {

// The whole text must be decimal digits that fit 32 bits: "123" gives 123, while "self", "12a", ""
// and "4294967296" give nothing. This is what picks the process directories out of /proc.
std::optional<uint32_t> numero(std::string_view s) {
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A file that cannot be opened reads as an empty string, so a process that ends during the scan
// finds no parentheses below and is skipped.
std::string ler_arquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The processes of this machine from /proc: id, parent and executable name
// (the file the process runs, else its command name).
std::vector<ProcessoAudio> processos_do_sistema() {
  std::vector<ProcessoAudio> r;
  DIR* d = ::opendir("/proc");
  if (!d) return r;
  while (dirent* e = ::readdir(d)) {
    auto pid = numero(e->d_name);
    if (!pid) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
    const std::string stat = ler_arquivo(base + "/stat");
    // The last closing parenthesis ends the name, since the name may hold its own: in "7 (a) b) S
    // 1" the name is "a) b".
    const auto fecha = stat.rfind(')');
    const auto abre = stat.find('(');
    if (fecha == std::string::npos || abre == std::string::npos || abre > fecha) continue;
    ProcessoAudio p;
    p.pid = *pid;
    std::string resto = stat.substr(fecha + 1);
    // " S 123 ..."
    std::size_t i = resto.find_first_not_of(' ');
    // For " S 123 4", i moves from the S to the space after it, j lands on the 1 and k on the
    // space after the 3, so the parent is 123. A field that is missing or unreadable leaves 0 or
    // the default.
    if (i != std::string::npos) i = resto.find(' ', i);
    if (i != std::string::npos) {
      const auto j = resto.find_first_not_of(' ', i);
      const auto k = j == std::string::npos ? std::string::npos : resto.find(' ', j);
      if (j != std::string::npos) p.pai = numero(std::string_view(resto).substr(j, k - j)).value_or(0);
    }
    std::string alvo(4096, '\0');
    const auto n = ::readlink((base + "/exe").c_str(), alvo.data(), alvo.size());
    // readlink writes no terminator and truncates silently, so a result that fills the buffer is
    // treated like a failure and the command name is used.
    if (n > 0 && static_cast<std::size_t>(n) < alvo.size()) {
      alvo.resize(static_cast<std::size_t>(n));
      // The kernel adds this 10-character suffix once the running file has been unlinked, as after
      // an upgrade.
      if (alvo.ends_with(" (deleted)")) alvo.resize(alvo.size() - 10);
      const auto barra = alvo.rfind('/');
      p.exe = barra == std::string::npos ? alvo : alvo.substr(barra + 1);
    } else {
      p.exe = stat.substr(abre + 1, fecha - abre - 1);
    }
    r.push_back(std::move(p));
  }
  ::closedir(d);
  return r;
}

// pid and every process below it.
std::set<uint32_t> arvore(uint32_t raiz) {
  const auto todos = processos_do_sistema();
  std::set<uint32_t> r{raiz};
  // A child may be listed before its parent, so passes repeat until one adds nothing. From root
  // 10, with 30 (parent 20) listed before 20 (parent 10), the first pass adds 20, the second 30
  // and the third ends the loop.
  for (bool mudou = true; mudou;) {
    mudou = false;
    for (const auto& p : todos)
      if (!r.contains(p.pid) && r.contains(p.pai)) mudou = r.insert(p.pid).second || mudou;
  }
  return r;
}

std::optional<pa_sample_spec> formato_amostras(const FormatoAudio& f) {
  pa_sample_spec s{};
  const bool flutuante = f.bits_por_amostra == 32 && (f.etiqueta == FormatoAudio::etiqueta_float ||
                                                      f.etiqueta == FormatoAudio::etiqueta_extensivel);
  const bool inteiro = f.bits_por_amostra == 16 &&
                       (f.etiqueta == FormatoAudio::etiqueta_pcm || f.etiqueta == FormatoAudio::etiqueta_extensivel);
  if (!flutuante && !inteiro) return std::nullopt;
  s.format = flutuante ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE;
  // Clamped before narrowing to 8 bits: 258 channels would otherwise wrap to 2 and pass, whereas
  // one above the maximum is refused by the validity check.
  s.channels = static_cast<uint8_t>(std::min<uint16_t>(f.canais, PA_CHANNELS_MAX + 1));
  s.rate = f.amostras_por_segundo;
  // The caller's block size must match the server's frame, 8 bytes for stereo floats, because
  // packet sizes are later divided by it.
  if (!pa_sample_spec_valid(&s) || f.alinhamento_bloco != pa_frame_size(&s)) return std::nullopt;
  return s;
}

// One record stream, used in order: inicializar creates it, iniciar connects it, then
// tamanho_proximo_pacote, obter_pacote and liberar_pacote repeat for each fragment. Calls come
// from the caller's thread while state changes come from the loop, hence the lock around each use
// of s_.
class ClientePulse final : public ClienteAudio {
 public:
  ClientePulse(std::shared_ptr<Conexao> c, std::string fonte, uint32_t entrada, uint32_t taxa)
      : c_(std::move(c)), fonte_(std::move(fonte)), entrada_(entrada), taxa_(taxa) {}
  ~ClientePulse() override { fechar(); }

  ResultadoCaptura<FormatoAudio> formato_mix() override {
    if (!c_->viva()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    // The server converts to what the stream asks: floats at the device's rate.
    return FormatoAudio{FormatoAudio::etiqueta_float, 2, taxa_, 8, 32};
  }

  ResultadoCaptura<void> inicializar(const FormatoAudio& formato, bool) override {
    auto amostras = formato_amostras(formato);
    if (!amostras) return std::unexpected(ErroCaptura::nao_suportado);
    auto t = c_->travar();
    if (!c_->viva()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    // A second call is refused while a stream exists, as overwriting s_ would leak the first.
    if (s_) return std::unexpected(ErroCaptura::outro);
    s_ = pa_stream_new(c_->contexto(), "PRAVEX espectro", &*amostras, nullptr);
    if (!s_) return std::unexpected(ErroCaptura::nao_suportado);
    quadro_ = static_cast<uint32_t>(pa_frame_size(&*amostras));
    pa_stream_set_state_callback(s_, &ClientePulse::ao_mudar_estado, this);
    // This has to precede the connection, since PulseAudio accepts it only on an unconnected
    // stream. Without it the whole monitor is recorded.
    if (entrada_ != PA_INVALID_INDEX) pa_stream_set_monitor_stream(s_, entrada_);
    // A 200 ms buffer read in 10 ms fragments, as the audio client's.
    attr_.maxlength = static_cast<uint32_t>(pa_usec_to_bytes(200000, &*amostras));
    // At 48000 Hz in stereo floats the buffer is 76800 bytes and a fragment 3840.
    attr_.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10000, &*amostras));
    // These three concern playback; -1 leaves them to the server.
    attr_.tlength = attr_.prebuf = attr_.minreq = static_cast<uint32_t>(-1);
    return {};
  }

  ResultadoCaptura<void> iniciar() override {
    {
      // The lock covers the connect call but not the wait, because the loop needs it to deliver
      // the state change being waited for.
      auto t = c_->travar();
      if (!s_ || !c_->viva()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
      const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
      if (pa_stream_connect_record(s_, fonte_.c_str(), &attr_, flags) < 0)
        return std::unexpected(ErroCaptura::dispositivo_invalidado);
    }
    // Unconnected counts as still pending, as estado_ starts there and the callback may not have
    // run yet. Failed and terminated also end the wait, so the state is checked afterwards.
    c_->esperar([&] { return estado_ != PA_STREAM_CREATING && estado_ != PA_STREAM_UNCONNECTED; });
    std::optional<pa_stream_state_t> e;
    c_->sinalizar([&] { e = estado_; });
    if (e != PA_STREAM_READY) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    return {};
  }

  ResultadoCaptura<uint32_t> tamanho_proximo_pacote() override {
    auto t = c_->travar();
    if (!pronto()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    // Asking again before liberar_pacote returns the same count and leaves the buffer untouched.
    if (!pendente_) {
      if (pa_stream_readable_size(s_) == 0) return 0u;
      const void* dados = nullptr;
      std::size_t n = 0;
      if (pa_stream_peek(s_, &dados, &n) < 0) return std::unexpected(ErroCaptura::dispositivo_invalidado);
      if (n == 0) return 0u;
      // Copied, so the packet stays valid without holding the loop's lock.
      buffer_.assign(dados ? static_cast<const uint8_t*>(dados) : nullptr,
                     dados ? static_cast<const uint8_t*>(dados) + n : nullptr);
      // PulseAudio reports a gap as a size without data. buffer_ is then empty while quadros_
      // still counts the missing frames, so readers must check the flag before the span.
      buraco_ = dados == nullptr;
      quadros_ = static_cast<uint32_t>(n / quadro_);
      pendente_ = true;
    }
    return quadros_;
  }

  ResultadoCaptura<PacoteAudio> obter_pacote() override {
    auto t = c_->travar();
    if (!pronto()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    if (!pendente_) return std::unexpected(ErroCaptura::outro);
    // The span points into buffer_, so it holds until the next fragment is fetched or the client
    // is destroyed.
    return PacoteAudio{std::span<const uint8_t>(buffer_), quadros_, buraco_};
  }

  ResultadoCaptura<void> liberar_pacote(uint32_t) override {
    auto t = c_->travar();
    if (!pronto()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    if (!pendente_) return std::unexpected(ErroCaptura::outro);
    // pendente_ pairs each drop with one earlier peek. The whole fragment goes, whatever count the
    // caller passes.
    pendente_ = false;
    if (pa_stream_drop(s_) < 0) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    return {};
  }

  // This ends the stream instead of pausing it: a following iniciar finds no s_ and fails.
  void parar() override { fechar(); }

 private:
  static void ao_mudar_estado(pa_stream* s, void* u) {
    auto* self = static_cast<ClientePulse*>(u);
    const auto e = pa_stream_get_state(s);
    self->c_->sinalizar([&] { self->estado_ = e; });
  }
  bool pronto() const { return s_ && c_->viva() && pa_stream_get_state(s_) == PA_STREAM_READY; }
  void fechar() {
    auto t = c_->travar();
    if (!s_) return;
    // Removed first, since disconnecting changes the state and the callback would reach an object
    // that may be in its destructor. Repeated calls return early on the null s_.
    pa_stream_set_state_callback(s_, nullptr, nullptr);
    pa_stream_disconnect(s_);
    pa_stream_unref(s_);
    s_ = nullptr;
  }

  std::shared_ptr<Conexao> c_;
  std::string fonte_;
  uint32_t entrada_;
  uint32_t taxa_;
  pa_stream* s_ = nullptr;  // under the loop's lock
  pa_buffer_attr attr_{};
  uint32_t quadro_ = 8;
  pa_stream_state_t estado_ = PA_STREAM_UNCONNECTED;  // under the connection's lock
  bool pendente_ = false, buraco_ = false;
  uint32_t quadros_ = 0;
  std::vector<uint8_t> buffer_;
};

class CapturaPulse final : public Captura {
 public:
  explicit CapturaPulse(std::shared_ptr<Servidor> s) : s_(std::move(s)) {}

  std::optional<std::string> saida_padrao() override {
    auto c = s_->conexao();
    if (!c) return std::nullopt;
    auto info = c->servidor();
    if (!info || info->saida_padrao.empty()) return std::nullopt;
    return info->saida_padrao;
  }

  std::optional<std::vector<ProcessoAudio>> processos() override {
    auto p = processos_do_sistema();
    // This process would itself be listed, so an empty list means /proc could not be read.
    if (p.empty()) return std::nullopt;
    return p;
  }

  ResultadoCaptura<std::unique_ptr<ClienteAudio>> ativar_processo(uint32_t pid) override {
    auto c = s_->conexao();
    if (!c) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    auto fluxos = c->fluxos();
    auto saidas = c->saidas();
    if (!fluxos || !saidas) return std::unexpected(ErroCaptura::outro);
    // The whole tree is matched because an application may play its sound from a child process.
    const auto pids = arvore(pid);
    // One record stream follows one sink input: the application's first.
    for (const auto& f : *fluxos) {
      if (!f.pid || !pids.contains(*f.pid)) continue;
      auto s =
          std::find_if(saidas->begin(), saidas->end(), [&](const InfoDispositivo& d) { return d.indice == f.saida; });
      // The two lists are fetched separately, so an input's output may be absent from the second;
      // the search moves on to the next input.
      if (s == saidas->end()) continue;
      return std::make_unique<ClientePulse>(c, s->monitor, f.indice, 48000);
    }
    return std::unexpected(ErroCaptura::outro);
  }

  ResultadoCaptura<std::unique_ptr<ClienteAudio>> ativar_saida(const std::string& id) override {
    auto c = s_->conexao();
    if (!c) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    auto saidas = c->saidas();
    if (!saidas) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    auto s = std::find_if(saidas->begin(), saidas->end(), [&](const InfoDispositivo& d) { return d.nome == id; });
    if (s == saidas->end() || s->monitor.empty()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    // The invalid index selects the full mix, and the sink's own rate is what formato_mix will
    // offer.
    return std::make_unique<ClientePulse>(c, s->monitor, PA_INVALID_INDEX, s->taxa);
  }

 private:
  std::shared_ptr<Servidor> s_;
};

}  // namespace

std::shared_ptr<Captura> criar_captura(std::shared_ptr<Servidor> s) {
  return std::make_shared<CapturaPulse>(std::move(s));
}

}  // namespace plataforma::nativo::pulse
