#pragma once
// Loopback capture of the audio being played: either everything sent to the
// default output device, or the audio of one process and its children. Shaped
// after the system's audio client: activate, read the mix format, initialise,
// start, then poll packets that stay valid until they are released.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plataforma {

enum class ErroCaptura {
  dispositivo_invalidado,  // the device went away or changed under the client
  nao_suportado,           // the format or the mode is refused
  outro,
};

template <typename T>
using ResultadoCaptura = std::expected<T, ErroCaptura>;

// A stream format as the device reports it. Outside data: check it before use.
struct FormatoAudio {
  static constexpr uint16_t etiqueta_pcm = 1;
  static constexpr uint16_t etiqueta_float = 3;
  static constexpr uint16_t etiqueta_extensivel = 0xFFFE;
  uint16_t etiqueta = etiqueta_float;
  uint16_t canais = 2;
  uint32_t amostras_por_segundo = 48000;
  uint16_t alinhamento_bloco = 8;  // bytes per frame
  uint16_t bits_por_amostra = 32;
  friend bool operator==(const FormatoAudio&, const FormatoAudio&) = default;
};

struct PacoteAudio {
  std::span<const uint8_t> dados;  // should hold quadros * alinhamento_bloco bytes
  uint32_t quadros = 0;
  bool silencioso = false;  // the data is to be read as zeros
};

struct ProcessoAudio {
  uint32_t pid = 0;
  uint32_t pai = 0;
  std::string exe;  // executable file name as the system gives it
};

// One audio client; used by a single thread.
class ClienteAudio {
 public:
  virtual ~ClienteAudio() = default;
  virtual ResultadoCaptura<FormatoAudio> formato_mix() = 0;
  // Shared-mode loopback with a 200 ms buffer in the given format; `com_evento`
  // also asks for event-driven buffering (the per-process path needs it).
  virtual ResultadoCaptura<void> inicializar(const FormatoAudio& formato, bool com_evento) = 0;
  virtual ResultadoCaptura<void> iniciar() = 0;
  // Frames in the next packet; 0 when none is waiting.
  virtual ResultadoCaptura<uint32_t> tamanho_proximo_pacote() = 0;
  virtual ResultadoCaptura<PacoteAudio> obter_pacote() = 0;
  virtual ResultadoCaptura<void> liberar_pacote(uint32_t quadros) = 0;
  virtual void parar() = 0;
};

class Captura {
 public:
  virtual ~Captura() = default;
  // Id of the default render endpoint (multimedia role); none when it cannot
  // be read.
  virtual std::optional<std::string> saida_padrao() = 0;
  virtual std::optional<std::vector<ProcessoAudio>> processos() = 0;
  // Loopback of the process `pid` with its whole process tree.
  virtual ResultadoCaptura<std::unique_ptr<ClienteAudio>> ativar_processo(uint32_t pid) = 0;
  // Loopback of the render endpoint with that id.
  virtual ResultadoCaptura<std::unique_ptr<ClienteAudio>> ativar_saida(const std::string& id) = 0;
};

}  // namespace plataforma
