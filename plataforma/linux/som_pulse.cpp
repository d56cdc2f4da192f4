// A WAV held in memory played through the default output: one playback
// stream per sound, written whole once the stream is ready, drained and
// closed; a new sound cuts the one that is playing.
#include <cstring>

#include "plataforma/linux/pulse_conexao.h"

namespace plataforma::nativo::pulse {

namespace {

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Wav {
  pa_sample_spec amostras{};
  const uint8_t* dados = nullptr;
  std::size_t tamanho = 0;
};

// RIFF/WAVE with 8- or 16-bit PCM; every chunk size is checked against the
// bytes there are.
std::optional<Wav> ler_wav(const uint8_t* b, std::size_t n) {
  if (!b || n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return std::nullopt;
  Wav w;
  bool com_formato = false;
  std::size_t i = 12;
  while (i + 8 <= n) {
    const uint32_t t = le32(b + i + 4);
    const uint8_t* corpo = b + i + 8;
    const std::size_t resta = n - i - 8;
    if (std::memcmp(b + i, "fmt ", 4) == 0) {
      if (t < 16 || t > resta) return std::nullopt;
      const uint16_t tag = le16(corpo), canais = le16(corpo + 2), bits = le16(corpo + 14);
      if (tag != 1 || (bits != 16 && bits != 8)) return std::nullopt;
      w.amostras.format = bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_U8;
      w.amostras.channels = static_cast<uint8_t>(std::min<uint16_t>(canais, PA_CHANNELS_MAX + 1));
      w.amostras.rate = le32(corpo + 4);
      if (!pa_sample_spec_valid(&w.amostras)) return std::nullopt;
      com_formato = true;
    } else if (std::memcmp(b + i, "data", 4) == 0) {
      if (!com_formato) return std::nullopt;
      w.dados = corpo;
      w.tamanho = std::min<std::size_t>(t, resta);
      w.tamanho -= w.tamanho % pa_frame_size(&w.amostras);
      return w;
    }
    if (t > resta) return std::nullopt;
    i += 8 + t + (t & 1);
  }
  return std::nullopt;
}

class SomPulse final : public Som {
 public:
  explicit SomPulse(std::shared_ptr<Servidor> s) : s_(std::move(s)) {}
  ~SomPulse() override { cortar(); }

  bool tocar_memoria(const uint8_t* wav, std::size_t tamanho, uint32_t flags) override {
    if (!(flags & snd_memory)) return false;
    auto w = ler_wav(wav, tamanho);
    if (!w) return false;
    std::lock_guard g(m_);
    cortar();
    auto c = s_->conexao();
    if (!c) return false;
    auto toque = std::make_unique<Toque>();
    toque->c = c;
    toque->dados.assign(w->dados, w->dados + w->tamanho);
    auto t = c->travar();
    if (!c->viva()) return false;
    toque->s = pa_stream_new(c->contexto(), "PRAVEX bipe", &w->amostras, nullptr);
    if (!toque->s) return false;
    pa_stream_set_state_callback(toque->s, &SomPulse::ao_mudar_estado, toque.get());
    if (pa_stream_connect_playback(toque->s, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
      pa_stream_set_state_callback(toque->s, nullptr, nullptr);
      pa_stream_unref(toque->s);
      return false;
    }
    atual_ = std::move(toque);
    return true;
  }

 private:
  struct Toque {
    std::shared_ptr<Conexao> c;
    pa_stream* s = nullptr;
    pa_operation* drenar = nullptr;
    std::vector<uint8_t> dados;
  };

  // On the loop's thread: once ready, the whole sound goes at once (a few
  // tens of kilobytes) and the stream is drained, then closed.
  static void ao_mudar_estado(pa_stream* s, void* u) {
    auto* t = static_cast<Toque*>(u);
    if (pa_stream_get_state(s) != PA_STREAM_READY || t->drenar) return;
    if (pa_stream_write(s, t->dados.data(), t->dados.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    t->drenar = pa_stream_drain(s, &SomPulse::ao_drenar, t);
  }
  static void ao_drenar(pa_stream* s, int, void*) { pa_stream_disconnect(s); }

  // The sound playing, if any, stops now.
  void cortar() {
    if (!atual_) return;
    {
      auto t = atual_->c->travar();
      if (atual_->drenar) {
        pa_operation_cancel(atual_->drenar);
        pa_operation_unref(atual_->drenar);
      }
      pa_stream_set_state_callback(atual_->s, nullptr, nullptr);
      pa_stream_disconnect(atual_->s);
      pa_stream_unref(atual_->s);
    }
    atual_.reset();
  }

  std::shared_ptr<Servidor> s_;
  std::mutex m_;
  std::unique_ptr<Toque> atual_;
};

}  // namespace

std::shared_ptr<Som> criar_som(std::shared_ptr<Servidor> s) { return std::make_shared<SomPulse>(std::move(s)); }

}  // namespace plataforma::nativo::pulse
