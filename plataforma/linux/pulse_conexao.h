#pragma once
// One connection to a PulseAudio server over libpulse's threaded main loop,
// and the server object that replaces a lost connection. Requests are
// answered on the loop's thread; the caller waits for the answer on a
// condition variable of its own with a deadline, never on the loop, so a
// request never outlives its time-out and a server that dies wakes every
// waiter at once.
#include <pulse/ext-stream-restore.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/linux/procura.h"
#include "plataforma/linux/pulse.h"

namespace plataforma::nativo::pulse {

struct InfoServidor {
  std::string nome, versao;
  std::string saida_padrao, entrada_padrao;
};

struct InfoDispositivo {
  uint32_t indice = PA_INVALID_INDEX;
  std::string nome, descricao;
  std::string monitor;      // sinks: the monitor source
  bool eh_monitor = false;  // sources: the monitor of a sink
  bool desligado = false;   // its active port says unplugged
  uint32_t taxa = 48000;
  pa_cvolume volume{};
  bool mudo = false;
};

struct InfoEntrada {
  uint32_t indice = PA_INVALID_INDEX;
  uint32_t saida = PA_INVALID_INDEX;  // the sink it plays to
  std::optional<uint32_t> pid;        // application.process.id, else its client's
  uint32_t cliente = PA_INVALID_INDEX;
  bool evento = false;   // media.role "event": the system's sounds
  bool pausada = false;  // corked
  bool tem_volume = false;
  pa_cvolume volume{};
  bool mudo = false;
  std::string no;  // node.name, where the server gives one
  // What the stream says of its program: application.name,
  // application.icon_name and the desktop entry ids it gives.
  std::string nome_app, icone;
  std::vector<std::string> entradas;
};

// A client of the server: native PipeWire clients put their process on the
// client only, not on their streams.
struct InfoCliente {
  uint32_t indice = PA_INVALID_INDEX;
  std::optional<uint32_t> pid;
};

struct InfoModulo {
  uint32_t indice = PA_INVALID_INDEX;
  std::string nome, argumento;
};

// An entry of the server's stream-restore table: what a new stream of that
// group (an application, a media role) starts with.
struct EntradaRestauracao {
  pa_channel_map canais{};
  pa_cvolume volume{};
  bool mudo = false;
  std::string dispositivo;  // empty: none
};

// The peaks of one meter, filled on the loop's thread while its peak-detect
// record stream runs.
class EstadoPico {
 public:
  // Whether it was the stream's first value.
  bool receber(float v);
  void encerrar();
  // The largest peak since the last read; the last one while it is fresh;
  // 0 once the stream has been quiet for a while or while it is closed
  // (what a silent device reads); e_pendente while a stream that has just
  // opened has sent nothing yet; e_falha once the meter ended. Notes the
  // time of the read, which keeps the stream open.
  ResultadoAudio<float> ler();
  // Whether a stream runs for it (set on the loop's side, under its lock).
  bool correndo() const { return correndo_.load(); }

 private:
  friend class Conexao;
  // Loop side: a stream opened or closed; whether it was read since `desde`.
  void definir_correndo(bool c);
  bool lido_desde(std::chrono::steady_clock::time_point desde);

  std::mutex m_;
  float maximo_ = 0, ultimo_ = 0;
  bool novo_ = false, encerrado_ = false, recebeu_ = false;
  std::chrono::steady_clock::time_point quando_{}, lido_{}, aberto_{};
  std::atomic<bool> correndo_{false};
};

class Conexao {
 public:
  // Starts connecting; once ready it has subscribed to the server's events.
  // None when not even the attempt can start.
  static std::shared_ptr<Conexao> abrir(const OpcoesPulse& opcoes);
  // Waits at most `prazo` for the attempt's outcome; whether it is ready.
  bool aguardar(std::chrono::milliseconds prazo);
  bool falhou();
  ~Conexao();
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  bool viva() const { return pronta_.load() && !perdida_.load(); }
  std::chrono::milliseconds prazo() const { return opcoes_.prazo_chamada; }

  // The loop's lock, for direct work on streams.
  class Trava {
   public:
    explicit Trava(pa_threaded_mainloop* ml) : ml_(ml) { pa_threaded_mainloop_lock(ml_); }
    ~Trava() { pa_threaded_mainloop_unlock(ml_); }
    Trava(const Trava&) = delete;
    Trava& operator=(const Trava&) = delete;

   private:
    pa_threaded_mainloop* ml_;
  };
  Trava travar() const { return Trava(ml_); }
  pa_context* contexto() const { return ctx_; }

  // Cached from the last answer and asked again only after the server said
  // that something of that kind changed (or after our own writes), so that a
  // read costs no round trip while nothing changes.
  std::optional<InfoServidor> servidor();
  std::optional<std::vector<InfoDispositivo>> saidas();
  std::optional<std::vector<InfoDispositivo>> entradas_dispositivo();  // sources, monitors included
  std::optional<std::vector<InfoEntrada>> fluxos();                    // sink inputs
  void invalidar_caches();

  // One item of those lists.
  std::optional<InfoDispositivo> dispositivo(bool saida, const std::string& nome);
  std::optional<InfoEntrada> fluxo(uint32_t indice);
  // Whether the server keeps a stream-restore table, asked again after a
  // module came or went.
  bool tem_restauracao();

  // Fresh answers.
  std::optional<std::vector<InfoModulo>> modulos();
  // The stream-restore entry of that name: none when the server keeps no
  // such table (the extension does not answer), an empty entry when the
  // table has none of that name.
  std::optional<std::optional<EntradaRestauracao>> restauracao(const std::string& nome);
  // Writes the entry and applies it to the streams of its group now.
  bool gravar_restauracao(const std::string& nome, const EntradaRestauracao& e);

  // Success requests: `iniciar` starts the operation with the given callback.
  bool pedir(const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& iniciar);
  // A module load; its index or none.
  std::optional<uint32_t> carregar_modulo(const std::string& nome, const std::string& argumento);

  // The meter of `fonte` (or of sink input `entrada` on that monitor), one
  // per pair for the connection's life; none while the connection is lost.
  // Its peak-detect stream runs only while someone reads it: `abrir_medidor`
  // starts it, and it closes once no read came for `ocioso_medidor`.
  std::shared_ptr<EstadoPico> medidor(const std::string& fonte, uint32_t entrada = PA_INVALID_INDEX);
  void abrir_medidor(const std::shared_ptr<EstadoPico>& e);

  // Waits for `pronto` (checked under the connection's lock, which the loop's
  // callbacks take to signal) until the deadline or the connection's loss.
  bool esperar(const std::function<bool()>& pronto);
  // The loop's side of that wait: runs `f` under the lock, then wakes waiters.
  void sinalizar(const std::function<void()>& f);

  struct Pedido;

 private:
  explicit Conexao(OpcoesPulse opcoes);
  bool executar(Pedido& p, const std::function<pa_operation*(pa_context*)>& iniciar);
  template <typename Info, typename Valor, typename F>
  std::optional<std::vector<Valor>> pedir_lista(Valor (*converter)(const Info&), F iniciar);
  template <typename Info>
  using Listar = pa_operation* (*)(pa_context*, void (*)(pa_context*, const Info*, int, void*), void*);
  // `ler` (the cache → an optional answer) runs under the cache's lock.
  template <typename Info, typename Valor, typename Ler>
  auto em_cache(std::atomic<bool>& sujo, std::vector<Valor>& cache, Valor (*converter)(const Info&),
                Listar<Info> listar, Ler ler) -> decltype(ler(cache));
  void perder();
  static void ao_mudar_estado(pa_context* c, void* u);
  static void ao_assinar(pa_context* c, int ok, void* u);
  static void ao_evento(pa_context* c, pa_subscription_event_type_t t, uint32_t indice, void* u);
  void fechar_medidor(uint32_t entrada);

  OpcoesPulse opcoes_;
  pa_threaded_mainloop* ml_ = nullptr;
  pa_context* ctx_ = nullptr;
  std::atomic<bool> pronta_{false}, perdida_{false};
  std::mutex m_;  // the waits, and the state the callbacks hand over
  std::condition_variable cv_;
  bool terminou_ = false;  // the context failed or ended

  std::mutex m_cache_;
  std::atomic<bool> assinada_{false};  // the server confirmed the subscription
  std::atomic<bool> servidor_sujo_{true}, saidas_sujas_{true}, fontes_sujas_{true}, fluxos_sujos_{true},
      clientes_sujos_{true}, restauracao_suja_{true};
  bool cache_restauracao_ = false;
  InfoServidor cache_servidor_;
  std::vector<InfoDispositivo> cache_saidas_, cache_fontes_;
  std::vector<InfoEntrada> cache_fluxos_;
  std::vector<InfoCliente> cache_clientes_;
  // The streams without a process of their own get their client's.
  void completar_processos(std::vector<InfoEntrada>& fluxos);

  struct Medidor {
    pa_stream* fluxo = nullptr;  // none while no one reads
    std::shared_ptr<EstadoPico> estado;
  };
  using Medidores = std::map<std::pair<std::string, uint32_t>, Medidor>;
  Medidores medidores_;  // under the loop's lock
  pa_time_event* vigia_medidores_ = nullptr;
  Medidores::iterator fechar(Medidores::iterator it);
  void fechar_fluxo(Medidor& m);
  bool abrir_fluxo(const std::pair<std::string, uint32_t>& chave, Medidor& m);
  void armar_vigia_medidores();
  static void ao_vigiar_medidores(pa_mainloop_api*, pa_time_event*, const timeval*, void* u);
};

class Servidor {
 public:
  // Starts looking for the server at once, in the background.
  explicit Servidor(OpcoesPulse opcoes);
  // The live connection; none while no server answers. Never waits: a lost
  // connection is replaced in the background, and attempts that fail come
  // less and less often.
  std::shared_ptr<Conexao> conexao();
  // Waits up to the connection's time-out for the first one.
  std::shared_ptr<Conexao> conectar();

 private:
  std::shared_ptr<Conexao> tentar();

  OpcoesPulse opcoes_;
  Procura<Conexao> procura_;
};

// pa_volume_t <-> the 0..1 slider position of the server's cubic curve.
float escalar_de(const pa_cvolume& v);
pa_volume_t volume_de(float x);
// Names that may go into a module's argument text unquoted.
bool nome_seguro(const std::string& nome);

// The services over one server (audio_pulse.cpp, captura_pulse.cpp,
// som_pulse.cpp).
std::shared_ptr<Audio> criar_audio(std::shared_ptr<Servidor> s, std::shared_ptr<NomesApps> nomes);
std::shared_ptr<PoliticaAudio> criar_politica(std::shared_ptr<Servidor> s);
std::shared_ptr<Captura> criar_captura(std::shared_ptr<Servidor> s);
std::shared_ptr<Som> criar_som(std::shared_ptr<Servidor> s);

}  // namespace plataforma::nativo::pulse
