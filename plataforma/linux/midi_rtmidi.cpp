#include "plataforma/linux/midi_rtmidi.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/comum/utf.h"

namespace plataforma::nativo {
namespace {

// Our own sequencer clients. Each open port of ours is itself a sequencer
// port that the listings show ("PRAVEX APP:entrada 129:0"), and its name
// holds the product word: it is hidden like a port whose query failed, or
// the program would pick its own input as the controller's output.
constexpr std::string_view nome_cliente = "PRAVEX APP";

bool porta_nossa(std::string_view nome) {
  return nome.size() > nome_cliente.size() && nome.starts_with(nome_cliente) && nome[nome_cliente.size()] == ':';
}

// RtMidi reports through this callback instead of throwing once it is set;
// warnings (an id that went away) must not reach standard error either.
void ignorar_erro(RtMidiError::Type, const std::string&, void*) {}

bool alsa_compilado() {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), RtMidi::LINUX_ALSA) != apis.end();
}

// Short messages packed as the input callback's param 1 and the output's
// sends: status in the low byte, then data 1 and data 2.
uint32_t empacotar(const std::vector<unsigned char>& bytes) {
  uint32_t m = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) m |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return m;
}

// Length of a short message by its status byte (0 for what is not one).
std::size_t tamanho_curta(uint8_t status) {
  if (status < 0x80) return 0;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 2;
    case 0xF0:
      if (status == 0xF1 || status == 0xF3) return 2;
      if (status == 0xF2) return 3;
      return status >= 0xF6 && status != 0xF7 ? 1 : 0;  // sysex is not a short message
    default:
      return 3;
  }
}

class EntradaRtMidi final : public EntradaMidi {
 public:
  explicit EntradaRtMidi(RetornoEntradaMidi r) : retorno_(std::move(r)) {}
  ~EntradaRtMidi() override { (void)fechar(); }

  bool abrir(unsigned id) {
    try {
      porta_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, std::string(nome_cliente));
      porta_->setErrorCallback(ignorar_erro);
      porta_->setCallback(ao_receber, this);
      porta_->openPort(id, "entrada");
      if (!porta_->isPortOpen()) {
        porta_.reset();
        return false;
      }
    } catch (const std::exception&) {
      porta_.reset();
      return false;
    }
    aberta_ = true;
    if (retorno_) retorno_(mim_open, 0, 0);
    return true;
  }

  bool iniciar() override { return mudar(true); }
  bool parar() override { return mudar(false); }
  bool reiniciar() override { return mudar(false); }
  bool fechar() override {
    std::lock_guard g(trava_);
    if (!aberta_) return false;
    iniciada_ = false;
    aberta_ = false;
    try {
      porta_.reset();  // joins RtMidi's input thread: no callback after this
    } catch (...) {
    }
    if (retorno_) retorno_(mim_close, 0, 0);
    return true;
  }

 private:
  bool mudar(bool iniciada) {
    std::lock_guard g(trava_);
    if (!aberta_) return false;
    iniciada_ = iniciada;
    return true;
  }

  // On RtMidi's input thread; takes no lock (closing joins this thread).
  static void ao_receber(double, std::vector<unsigned char>* mensagem, void* dados) {
    auto* self = static_cast<EntradaRtMidi*>(dados);
    if (!self || !mensagem || mensagem->empty() || !self->iniciada_) return;
    const auto n = tamanho_curta((*mensagem)[0]);
    if (n == 0 || mensagem->size() != n) return;
    try {
      if (self->retorno_) self->retorno_(mim_data, empacotar(*mensagem), 0);
    } catch (...) {
      std::fputs("falha: midi entrada\n", stderr);  // RtMidi's thread must not see an exception
    }
  }

  RetornoEntradaMidi retorno_;
  std::mutex trava_;
  std::unique_ptr<RtMidiIn> porta_;
  bool aberta_ = false;
  std::atomic<bool> iniciada_{false};
};

class SaidaRtMidi final : public SaidaMidi {
 public:
  ~SaidaRtMidi() override { (void)fechar(); }

  bool abrir(unsigned id) {
    try {
      porta_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, std::string(nome_cliente));
      porta_->setErrorCallback(ignorar_erro);
      porta_->openPort(id, "saida");
      if (!porta_->isPortOpen()) porta_.reset();
    } catch (const std::exception&) {
      porta_.reset();
    }
    return porta_ != nullptr;
  }

  bool enviar_curta(uint32_t mensagem) override {
    const auto status = static_cast<uint8_t>(mensagem);
    const auto n = tamanho_curta(status);
    if (n == 0) return false;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(mensagem >> (8 * i)));
    std::lock_guard g(trava_);
    if (!porta_) return false;
    try {
      porta_->sendMessage(&bytes);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // Nothing is held between sends (the program sends no notes), so there is
  // nothing to silence.
  bool reiniciar() override {
    std::lock_guard g(trava_);
    return porta_ != nullptr;
  }
  bool fechar() override {
    std::lock_guard g(trava_);
    if (!porta_) return false;
    try {
      porta_.reset();
    } catch (...) {
    }
    return true;
  }

 private:
  std::mutex trava_;
  std::unique_ptr<RtMidiOut> porta_;
};

class PortasRtMidi final : public PortasMidi {
 public:
  PortasRtMidi(std::unique_ptr<RtMidiIn> e, std::unique_ptr<RtMidiOut> s)
      : lista_entradas_(std::move(e)), lista_saidas_(std::move(s)) {}

  uint32_t contar_entradas() override { return contar(*lista_entradas_); }
  uint32_t contar_saidas() override { return contar(*lista_saidas_); }
  std::optional<std::u16string> nome_entrada(uint32_t id) override { return nome(*lista_entradas_, id); }
  std::optional<std::u16string> nome_saida(uint32_t id) override { return nome(*lista_saidas_, id); }

  std::expected<std::shared_ptr<EntradaMidi>, ErroMidi> abrir_entrada(uint32_t id,
                                                                      RetornoEntradaMidi retorno) override {
    if (id >= contar_entradas()) return std::unexpected(ErroMidi::nao_existe);
    auto e = std::make_shared<EntradaRtMidi>(std::move(retorno));
    if (!e->abrir(id)) return std::unexpected(ErroMidi::outro);
    return e;
  }
  std::expected<std::shared_ptr<SaidaMidi>, ErroMidi> abrir_saida(uint32_t id) override {
    if (id >= contar_saidas()) return std::unexpected(ErroMidi::nao_existe);
    auto s = std::make_shared<SaidaRtMidi>();
    if (!s->abrir(id)) return std::unexpected(ErroMidi::outro);
    return s;
  }

 private:
  // One listing client per direction, shared by every call.
  uint32_t contar(RtMidi& r) {
    std::lock_guard g(trava_);
    try {
      return r.getPortCount();
    } catch (const std::exception&) {
      return 0;
    }
  }
  std::optional<std::u16string> nome(RtMidi& r, uint32_t id) {
    std::lock_guard g(trava_);
    try {
      auto n = r.getPortName(id);
      if (n.empty() || porta_nossa(n)) return std::nullopt;  // the id went away, or it is ours
      return utf::para_utf16(n);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  std::mutex trava_;
  std::unique_ptr<RtMidiIn> lista_entradas_;
  std::unique_ptr<RtMidiOut> lista_saidas_;
};

}  // namespace

std::shared_ptr<PortasMidi> criar_portas_midi() {
  // Without the sequencer's device node the library would only print ALSA's
  // complaints before failing.
  std::error_code ec;
  if (!std::filesystem::exists("/dev/snd/seq", ec)) return nullptr;
  return criar_portas_rtmidi();
}

std::shared_ptr<PortasMidi> criar_portas_rtmidi() {
  if (!alsa_compilado()) return nullptr;
  try {
    auto e = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, std::string(nome_cliente));
    e->setErrorCallback(ignorar_erro);
    auto s = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, std::string(nome_cliente));
    s->setErrorCallback(ignorar_erro);
    return std::make_shared<PortasRtMidi>(std::move(e), std::move(s));
  } catch (const std::exception&) {
    return nullptr;  // no sequencer
  }
}

}  // namespace plataforma::nativo
