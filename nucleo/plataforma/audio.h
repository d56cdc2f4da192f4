#pragma once
// Core Audio as the engine needs it: the device enumerator, endpoints with
// their ids and friendly names, endpoint volume and meter, and an output
// endpoint's session manager with its sessions. Every call can fail with an
// HRESULT, kept so that callers can tell a device invalidated apart from any
// other failure. Objects are reference counted; dropping the last pointer
// releases them.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace plataforma {

using Hresult = int32_t;
template <typename T>
using ResultadoAudio = std::expected<T, Hresult>;

inline constexpr Hresult e_falha = static_cast<Hresult>(0x80004005u);
inline constexpr Hresult audclnt_e_device_invalidated = static_cast<Hresult>(0x88890004u);
// E_PENDING: a meter whose stream has just opened and has no value yet; a
// reader that can wait asks again a moment later.
inline constexpr Hresult e_pendente = static_cast<Hresult>(0x8000000Au);

enum class Fluxo { saida = 0, entrada = 1 };  // eRender, eCapture
enum class Papel { console = 0, multimidia = 1, comunicacoes = 2 };
// AudioSessionState values.
inline constexpr int sessao_inativa = 0;
inline constexpr int sessao_ativa = 1;
inline constexpr int sessao_expirada = 2;

// IAudioEndpointVolume
class VolumeEndpoint {
 public:
  virtual ~VolumeEndpoint() = default;
  virtual ResultadoAudio<float> escalar() = 0;
  virtual ResultadoAudio<void> definir_escalar(float x) = 0;
  virtual ResultadoAudio<float> nivel_db() = 0;
  virtual ResultadoAudio<bool> mudo() = 0;
  virtual ResultadoAudio<void> definir_mudo(bool mudo) = 0;
};

// IAudioMeterInformation
class Medidor {
 public:
  virtual ~Medidor() = default;
  virtual ResultadoAudio<float> pico() = 0;
};

// ISimpleAudioVolume
class VolumeSimples {
 public:
  virtual ~VolumeSimples() = default;
  virtual ResultadoAudio<float> volume() = 0;
  virtual ResultadoAudio<void> definir_volume(float x) = 0;
  virtual ResultadoAudio<bool> mudo() = 0;
  virtual ResultadoAudio<void> definir_mudo(bool mudo) = 0;
};

// IAudioSessionControl2
class ControleSessao {
 public:
  virtual ~ControleSessao() = default;
  virtual ResultadoAudio<int> estado() = 0;
  virtual ResultadoAudio<uint32_t> processo() = 0;
  // The application a session names for itself when that is not its
  // executable's own (several programs run by one executable): its id and
  // the path that stands for it in names and icons. None by default.
  struct AppPropria {
    std::string id, caminho;
  };
  virtual std::optional<AppPropria> app_propria() { return std::nullopt; }
};

// One item of a session enumerator; each query gives nullptr when the
// session does not offer that interface.
class SessaoAudio {
 public:
  virtual ~SessaoAudio() = default;
  virtual std::shared_ptr<ControleSessao> controle() = 0;
  virtual std::shared_ptr<VolumeSimples> volume_simples() = 0;
  virtual std::shared_ptr<Medidor> medidor() = 0;
};

// IAudioSessionEnumerator
class EnumeradorSessoes {
 public:
  virtual ~EnumeradorSessoes() = default;
  virtual ResultadoAudio<int> contagem() = 0;
  virtual ResultadoAudio<std::shared_ptr<SessaoAudio>> sessao(int indice) = 0;
};

// IAudioSessionManager2
class GerenciadorSessoes {
 public:
  virtual ~GerenciadorSessoes() = default;
  virtual ResultadoAudio<std::shared_ptr<EnumeradorSessoes>> enumerar() = 0;
};

// IMMDevice with its property store.
class Dispositivo {
 public:
  virtual ~Dispositivo() = default;
  // IMMDevice::GetId as UTF-16; the caller checks it and converts it.
  virtual ResultadoAudio<std::u16string> id() = 0;
  // PKEY_Device_FriendlyName; fails when the store or the value is missing.
  virtual ResultadoAudio<std::u16string> nome_amigavel() = 0;
  virtual ResultadoAudio<std::shared_ptr<VolumeEndpoint>> ativar_volume() = 0;
  virtual ResultadoAudio<std::shared_ptr<Medidor>> ativar_medidor() = 0;
  virtual ResultadoAudio<std::shared_ptr<GerenciadorSessoes>> ativar_sessoes() = 0;
};

// IMMDeviceCollection
class ColecaoDispositivos {
 public:
  virtual ~ColecaoDispositivos() = default;
  virtual ResultadoAudio<int> contagem() = 0;
  virtual ResultadoAudio<std::shared_ptr<Dispositivo>> item(int indice) = 0;
};

// IMMDeviceEnumerator
class EnumeradorDispositivos {
 public:
  virtual ~EnumeradorDispositivos() = default;
  virtual ResultadoAudio<std::shared_ptr<Dispositivo>> padrao(Fluxo fluxo, Papel papel) = 0;
  // The endpoints of the flow whose state is active.
  virtual ResultadoAudio<std::shared_ptr<ColecaoDispositivos>> ativos(Fluxo fluxo) = 0;
};

class Audio {
 public:
  virtual ~Audio() = default;
  // CoCreateInstance of the device enumerator.
  virtual ResultadoAudio<std::shared_ptr<EnumeradorDispositivos>> criar_enumerador() = 0;
};

}  // namespace plataforma
