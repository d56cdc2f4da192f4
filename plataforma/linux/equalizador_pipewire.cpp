#include "plataforma/linux/equalizador_pipewire.h"

#include <fmt/format.h>
#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plataforma/linux/equalizador_dsp.h"
#include "plataforma/linux/procura.h"

namespace plataforma::nativo {

namespace {

// How a stream is moved: the session manager's "default" metadata, as the
// sound server's own move does, naming the sink by its serial. The session
// manager links the stream to the target and, when the target goes (the
// program ends however it ends), back to the default output. A serial is
// never given again, so an entry a killed program left behind names nothing
// (an object id would, once the id is reused).
constexpr const char* chave_no_alvo = "target.node";
constexpr const char* chave_objeto_alvo = "target.object";
constexpr const char* classe_fluxo_saida = "Stream/Output/Audio";
constexpr std::size_t maximo_filtros = ControlesEq::maximo_bandas;
// A reply of the server, at most: the caller is the UI thread, so a hung
// server costs one half-second, as the sound server's calls do.
constexpr int64_t nanos_espera = 500 * int64_t{SPA_NSEC_PER_MSEC};
// While PipeWire does not answer it is tried again after this, twice as
// long after each failure up to the searches' 30 s; its socket appearing
// is watched for as well, so a server that starts is found at once and an
// absent one costs a wake-up every half minute.
constexpr std::chrono::milliseconds base_procura{3000};
// The socket exists a moment before it takes connections.
constexpr std::chrono::milliseconds espera_soquete{100};
// The chain's format: planar floats, two channels at the graph's rate.
constexpr uint32_t canais_eq = 2;

// Where libpipewire looks for the server: the socket's folder and name.
std::pair<std::string, std::string> soquete_pipewire() {
  const char* remoto = std::getenv("PIPEWIRE_REMOTE");
  const std::filesystem::path nome = remoto && *remoto ? remoto : "pipewire-0";
  if (nome.is_absolute()) return {nome.parent_path().string(), nome.filename().string()};
  for (const char* v : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"})
    if (const char* d = std::getenv(v); d && *d) return {d, nome.string()};
  return {};
}

const char* propriedade(const spa_dict* d, const char* chave) { return d ? spa_dict_lookup(d, chave) : nullptr; }

class EqualizadorPipewire;

// An output stream, bound to read its own properties: the registry shows
// only a few, and not the target a client chose for it.
struct Fluxo {
  EqualizadorPipewire* dono = nullptr;
  uint32_t id = SPA_ID_INVALID;
  pw_proxy* proxy = nullptr;
  spa_hook ouvinte{};
  bool conhecido = false;  // its properties have arrived
  bool proprio = false;    // its own target or no reconnection: left where it is
  Fluxo() = default;
  Fluxo(const Fluxo&) = delete;
  Fluxo& operator=(const Fluxo&) = delete;
  ~Fluxo() {
    if (proxy) {
      spa_hook_remove(&ouvinte);
      pw_proxy_destroy(proxy);
    }
  }
};

// What a node is known by in a routing entry.
struct No {
  std::string serial, nome;
};

class EqualizadorPipewire final : public EqualizadorSistema {
 public:
  EqualizadorPipewire() {
    pw_init(nullptr, nullptr);
    laco_ = pw_thread_loop_new("pravex-eq", nullptr);
    if (!laco_) return;
    contexto_ = pw_context_new(pw_thread_loop_get_loop(laco_), nullptr, 0);
    if (!contexto_) return;
    pw_thread_loop_lock(laco_);
    procura_ = pw_loop_add_timer(pw_thread_loop_get_loop(laco_), &EqualizadorPipewire::ao_procurar, this);
    vigiar_soquete();
    if (!tentar()) {
      std::fprintf(stderr, "equalizador: nenhum PipeWire respondeu (o equalizador não muda o som)\n");
      procurar_de_novo();
    }
    pw_thread_loop_unlock(laco_);
    if (pw_thread_loop_start(laco_) != 0) {
      pw_thread_loop_lock(laco_);
      desconectar();
      pw_thread_loop_unlock(laco_);
    }
  }

  ~EqualizadorPipewire() override {
    if (laco_) {
      pw_thread_loop_lock(laco_);
      if (core_) {
        desligar();
        sincronizar();  // the streams' way back reaches the server before the chain goes
      }
      desconectar();
      if (procura_) pw_loop_destroy_source(pw_thread_loop_get_loop(laco_), procura_);
      if (vigia_) pw_loop_destroy_source(pw_thread_loop_get_loop(laco_), vigia_);
      pw_thread_loop_unlock(laco_);
      pw_thread_loop_stop(laco_);
    }
    if (contexto_) pw_context_destroy(contexto_);
    if (laco_) pw_thread_loop_destroy(laco_);
  }

  EqualizadorPipewire(const EqualizadorPipewire&) = delete;
  EqualizadorPipewire& operator=(const EqualizadorPipewire&) = delete;

  bool disponivel() override {
    if (!laco_) return false;
    pw_thread_loop_lock(laco_);
    const bool r = core_ != nullptr;
    pw_thread_loop_unlock(laco_);
    return r;
  }

  bool aplicar(const EstadoEqSistema& estado) override {
    if (!laco_ || estado.filtros.size() > maximo_filtros) return false;
    pw_thread_loop_lock(laco_);
    desejado_ = estado;
    bool ok = core_ != nullptr;
    if (ok) {
      ok = seguir_desejado();
      // A change of the filters is theirs at the next period; the chain
      // made and the streams moved are the server's once it has answered.
      ok = sincronizar() && ok;
    }
    pw_thread_loop_unlock(laco_);
    return ok;
  }

 private:
  // ---- connection (all below with the loop's lock held) ----

  void conectar() {
    core_ = pw_context_connect(contexto_, nullptr, 0);
    if (!core_) return;
    spa_zero(ouvinte_core_);
    spa_zero(ouvinte_registro_);
    static const pw_core_events eventos_core = [] {
      pw_core_events e{};
      e.version = PW_VERSION_CORE_EVENTS;
      e.done = &EqualizadorPipewire::ao_concluir;
      e.error = &EqualizadorPipewire::ao_errar;
      return e;
    }();
    pw_core_add_listener(core_, &ouvinte_core_, &eventos_core, this);
    registro_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    static const pw_registry_events eventos_registro = [] {
      pw_registry_events e{};
      e.version = PW_VERSION_REGISTRY_EVENTS;
      e.global = &EqualizadorPipewire::ao_aparecer;
      e.global_remove = &EqualizadorPipewire::ao_sumir;
      return e;
    }();
    pw_registry_add_listener(registro_, &ouvinte_registro_, &eventos_registro, this);
    std::fprintf(stderr, "equalizador: PipeWire\n");
    seguir_desejado();
  }

  void desconectar() {
    descarregar();
    if (meta_) {
      spa_hook_remove(&ouvinte_meta_);
      pw_proxy_destroy(reinterpret_cast<pw_proxy*>(meta_));
    }
    meta_ = nullptr;
    if (registro_) {
      spa_hook_remove(&ouvinte_registro_);
      pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registro_));
    }
    registro_ = nullptr;
    fluxos_.clear();
    if (core_) spa_hook_remove(&ouvinte_core_);
    if (core_) pw_core_disconnect(core_);
    core_ = nullptr;
    meta_pronto_ = false;
    nos_.clear();
    alvos_.clear();
    movidos_.clear();
  }

  // The search's timer runs only while there is no connection: a live one
  // costs no wake-ups.
  void procurar_depois(std::chrono::milliseconds espera) {
    if (!procura_) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(espera).count();
    timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    timespec zero{};
    pw_loop_update_timer(pw_thread_loop_get_loop(laco_), procura_, &t, &zero, false);
  }

  static void ao_procurar(void* dados, uint64_t) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    if (e->perdido_) {
      e->perdido_ = false;
      e->desconectar();
      std::fprintf(stderr, "equalizador: o PipeWire parou de responder\n");
    }
    if (!e->core_ && !e->tentar()) e->procurar_de_novo();
  }

  // After an attempt failed. With the socket's folder watched and no socket
  // in it, only the socket's making can bring a server: no timer runs then.
  void procurar_de_novo() {
    struct stat st {};
    if (vigia_ && ::lstat(caminho_soquete_.c_str(), &st) != 0) return;
    procurar_depois(espera_procura(falhas_++, base_procura));
  }

  // One attempt. The socket's folder is watched only while none answers:
  // a live connection has nothing to look for.
  bool tentar() {
    conectar();
    if (vigia_) pw_loop_update_io(pw_thread_loop_get_loop(laco_), vigia_, core_ ? 0 : SPA_IO_IN);
    if (core_) falhas_ = 0;
    return core_ != nullptr;
  }

  // The folder the socket appears in; with no folder (or no inotify) the
  // timer alone looks.
  void vigiar_soquete() {
    const auto [pasta, nome] = soquete_pipewire();
    if (pasta.empty()) return;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    if (inotify_add_watch(fd, pasta.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      ::close(fd);
      return;
    }
    nome_soquete_ = nome;
    caminho_soquete_ = (std::filesystem::path(pasta) / nome).string();
    vigia_ =
        pw_loop_add_io(pw_thread_loop_get_loop(laco_), fd, SPA_IO_IN, true, &EqualizadorPipewire::ao_mudar_pasta, this);
    if (!vigia_) ::close(fd);
  }

  static void ao_mudar_pasta(void* dados, int fd, uint32_t) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    alignas(inotify_event) char buf[4096];
    bool apareceu = false;
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + i);
        if (ev->len > 0 && e->nome_soquete_ == ev->name) apareceu = true;
        i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
    if (apareceu && !e->core_ && !e->tentar()) e->procurar_depois(espera_soquete);
  }

  static void ao_errar(void* dados, uint32_t id, int, int res, const char*) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    // The connection itself broke: it is dropped from the timer, not here
    // inside the connection's own callback.
    if (id == PW_ID_CORE && res == -EPIPE) {
      e->perdido_ = true;
      e->procurar_depois(std::chrono::milliseconds(1));
      pw_thread_loop_signal(e->laco_, false);
    }
  }

  static void ao_concluir(void* dados, uint32_t id, int seq) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    if (id == PW_ID_CORE && e->meta_ && !e->meta_pronto_ && seq == e->seq_meta_) {
      e->meta_pronto_ = true;
      e->mover_todos();
    }
    if (id == PW_ID_CORE && seq == e->seq_esperada_) {
      e->concluido_ = true;
      pw_thread_loop_signal(e->laco_, false);
    }
  }

  // A round trip: the server has handled every request sent before it.
  bool sincronizar() {
    if (!core_ || perdido_) return false;
    concluido_ = false;
    seq_esperada_ = pw_core_sync(core_, PW_ID_CORE, 0);
    timespec prazo{};
    pw_thread_loop_get_time(laco_, &prazo, nanos_espera);
    while (!concluido_ && !perdido_)
      if (pw_thread_loop_timed_wait_full(laco_, &prazo) != 0) break;
    return concluido_;
  }

  // ---- the objects of the server ----

  static void ao_aparecer(void* dados, uint32_t id, uint32_t, const char* tipo, uint32_t, const spa_dict* props) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    if (std::strcmp(tipo, PW_TYPE_INTERFACE_Metadata) == 0) {
      const char* nome = propriedade(props, PW_KEY_METADATA_NAME);
      if (nome && std::strcmp(nome, "default") == 0 && !e->meta_) e->ligar_metadados(id);
      return;
    }
    if (std::strcmp(tipo, PW_TYPE_INTERFACE_Node) != 0) return;
    const char* nome = propriedade(props, PW_KEY_NODE_NAME);
    const char* serial = propriedade(props, PW_KEY_OBJECT_SERIAL);
    e->nos_[id] = No{serial ? serial : "", nome ? nome : ""};
    // One copy of the program runs per session, and a dead copy's chain
    // went with it: a sink of this name while the chain is loaded is ours.
    if (nome && no_eq == nome && e->captura_ && !e->no_) {
      e->ligar_no(id, propriedade(props, PW_KEY_OBJECT_SERIAL));
      return;
    }
    const char* classe = propriedade(props, PW_KEY_MEDIA_CLASS);
    if (!classe || std::strcmp(classe, classe_fluxo_saida) != 0) return;
    if (nome && no_saida_eq == nome) return;
    auto* proxy =
        static_cast<pw_proxy*>(pw_registry_bind(e->registro_, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
    if (!proxy) return;
    auto f = std::make_unique<Fluxo>();
    f->dono = e;
    f->id = id;
    f->proxy = proxy;
    static const pw_node_events eventos_no = [] {
      pw_node_events n{};
      n.version = PW_VERSION_NODE_EVENTS;
      n.info = &EqualizadorPipewire::ao_saber_fluxo;
      return n;
    }();
    pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), &f->ouvinte, &eventos_no, f.get());
    e->fluxos_[id] = std::move(f);
  }

  // A stream's first properties: one that names its own target (a client's
  // `--device`) or asks not to be moved stays where it is.
  static void ao_saber_fluxo(void* dados, const pw_node_info* info) {
    auto* f = static_cast<Fluxo*>(dados);
    if (f->conhecido || !info || !(info->change_mask & PW_NODE_CHANGE_MASK_PROPS)) return;
    const char* dont = propriedade(info->props, PW_KEY_NODE_DONT_RECONNECT);
    f->proprio = propriedade(info->props, PW_KEY_TARGET_OBJECT) || propriedade(info->props, "node.target") ||
                 (dont && std::strcmp(dont, "true") == 0);
    f->conhecido = true;
    f->dono->mover(f->id);
  }

  static void ao_sumir(void* dados, uint32_t id) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    e->fluxos_.erase(id);
    e->movidos_.erase(id);
    e->alvos_.erase(id);
    e->nos_.erase(id);
    if (id == e->id_no_) {
      if (e->no_) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(e->no_));
      e->no_ = nullptr;
      e->id_no_ = SPA_ID_INVALID;
      e->serial_no_.clear();
    }
  }

  void ligar_metadados(uint32_t id) {
    meta_ =
        static_cast<pw_metadata*>(pw_registry_bind(registro_, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
    if (!meta_) return;
    spa_zero(ouvinte_meta_);
    static const pw_metadata_events eventos = [] {
      pw_metadata_events e{};
      e.version = PW_VERSION_METADATA_EVENTS;
      e.property = &EqualizadorPipewire::ao_mudar_alvo;
      return e;
    }();
    pw_metadata_add_listener(meta_, &ouvinte_meta_, &eventos, this);
    // The entries already there arrive before this round trip ends: no
    // stream is moved over a choice not yet heard of.
    meta_pronto_ = false;
    seq_meta_ = pw_core_sync(core_, PW_ID_CORE, 0);
  }

  // The routing entries of each stream, as the session manager keeps them.
  static int ao_mudar_alvo(void* dados, uint32_t sujeito, const char* chave, const char*, const char* valor) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    if (!chave || (std::strcmp(chave, chave_no_alvo) != 0 && std::strcmp(chave, chave_objeto_alvo) != 0)) return 0;
    if (valor)
      e->alvos_[sujeito][chave] = valor;
    else if (auto it = e->alvos_.find(sujeito); it != e->alvos_.end() && it->second.erase(chave) && it->second.empty())
      e->alvos_.erase(it);
    if (e->escolhido(sujeito)) e->movidos_.erase(sujeito);
    return 0;
  }

  // Whether the user sent the stream somewhere (a mixer program, the sound
  // server's own move, the session manager restoring a move): an entry
  // naming a node there is, other than the chain. An entry naming nothing
  // (a killed copy's, its chain gone) is no choice: the session manager
  // plays that stream on the default output.
  bool escolhido(uint32_t fluxo) const {
    const auto it = alvos_.find(fluxo);
    if (it == alvos_.end()) return false;
    for (const auto& [chave, valor] : it->second) {
      const bool por_id = chave == chave_no_alvo;
      for (const auto& [id, no] : nos_) {
        const bool nomeado = valor == no.nome || (por_id ? valor == std::to_string(id) : valor == no.serial);
        if (nomeado && no.nome != no_eq) return true;
      }
    }
    return false;
  }

  void ligar_no(uint32_t id, const char* serial) {
    no_ = static_cast<pw_node*>(pw_registry_bind(registro_, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
    if (!no_) return;
    id_no_ = id;
    serial_no_ = serial ? serial : "";
    mover_todos();
  }

  // ---- the chain ----

  // Makes the server's side match the last state given: the chain made when
  // it is switched on, and every change handed to its filters, which glide
  // to it on the data thread.
  bool seguir_desejado() {
    if (!desejado_ || !desejado_->ligado) {
      desligar();
      return true;
    }
    std::vector<ControleBanda> bandas;
    for (const auto& f : desejado_->filtros) bandas.push_back({tipo_biquad(f.tipo), f.freq, f.q, f.ganho});
    controles_.definir(desejado_->preamp, bandas);
    return captura_ || criar_cadeia();
  }

  // The chain: a virtual sink (the streams moved into it) and its playback
  // into the default output, two streams of this connection that share one
  // period, the sink's triggering the playback's, where the filters run.
  bool criar_cadeia() {
    const std::string grupo = fmt::format("pravex-eq-{}", ::getpid());
    pw_properties* pc = pw_properties_new(PW_KEY_MEDIA_CLASS, "Audio/Sink", PW_KEY_NODE_DESCRIPTION,
                                          descricao_eq.data(), PW_KEY_MEDIA_NAME, descricao_eq.data(),
                                          PW_KEY_PRIORITY_SESSION, "0", PW_KEY_PRIORITY_DRIVER, "0", nullptr);
    pw_properties_set(pc, PW_KEY_NODE_NAME, std::string(no_eq).c_str());
    // One group: both are scheduled by the same driver, the output's, so
    // the sink's period can trigger the playback's; one link group: the
    // session manager never links one into the other.
    pw_properties_set(pc, PW_KEY_NODE_GROUP, grupo.c_str());
    pw_properties_set(pc, PW_KEY_NODE_LINK_GROUP, grupo.c_str());
    pw_properties* pr =
        pw_properties_new(PW_KEY_MEDIA_CLASS, classe_fluxo_saida, PW_KEY_NODE_DESCRIPTION, descricao_eq.data(),
                          PW_KEY_MEDIA_NAME, descricao_eq.data(), PW_KEY_NODE_PASSIVE, "true", nullptr);
    pw_properties_set(pr, PW_KEY_NODE_NAME, std::string(no_saida_eq).c_str());
    pw_properties_set(pr, PW_KEY_NODE_GROUP, grupo.c_str());
    pw_properties_set(pr, PW_KEY_NODE_LINK_GROUP, grupo.c_str());
    captura_ = pw_stream_new(core_, "pravex-eq", pc);
    reproducao_ = pw_stream_new(core_, "pravex-eq-saida", pr);
    if (!captura_ || !reproducao_) {
      std::fprintf(stderr, "equalizador: o PipeWire não criou a saída do equalizador (%s)\n", std::strerror(errno));
      descarregar();
      return false;
    }
    static const pw_stream_events eventos_captura = [] {
      pw_stream_events e{};
      e.version = PW_VERSION_STREAM_EVENTS;
      e.param_changed = &EqualizadorPipewire::ao_mudar_formato;
      e.process = &EqualizadorPipewire::ao_capturar;
      return e;
    }();
    static const pw_stream_events eventos_reproducao = [] {
      pw_stream_events e{};
      e.version = PW_VERSION_STREAM_EVENTS;
      e.process = &EqualizadorPipewire::ao_reproduzir;
      return e;
    }();
    cadeia_ = std::make_unique<CadeiaEq>(controles_);
    taxa_.store(0, std::memory_order_relaxed);
    pw_stream_add_listener(captura_, &ouvinte_captura_, &eventos_captura, this);
    pw_stream_add_listener(reproducao_, &ouvinte_reproducao_, &eventos_reproducao, this);
    uint8_t buf[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buf, sizeof buf);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32P;
    info.channels = canais_eq;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* formato = spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info);
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(captura_, PW_DIRECTION_INPUT, PW_ID_ANY, flags, &formato, 1) < 0 ||
        pw_stream_connect(reproducao_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(flags | PW_STREAM_FLAG_TRIGGER), &formato, 1) < 0) {
      std::fprintf(stderr, "equalizador: o PipeWire não ligou a saída do equalizador\n");
      descarregar();
      return false;
    }
    return true;
  }

  // The rate the sink was given; the filters take it on the data thread.
  static void ao_mudar_formato(void* dados, uint32_t id, const spa_pod* param) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    spa_audio_info_raw info{};
    if (id != SPA_PARAM_Format || !param || spa_format_audio_raw_parse(param, &info) < 0) return;
    e->taxa_.store(info.rate, std::memory_order_relaxed);
  }

  // The data thread: the sink's period has arrived, the playback's follows.
  // Until the playback is linked its trigger fails, and the sink's buffers
  // are handed back unheard.
  static void ao_capturar(void* dados) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    if (pw_stream_trigger_process(e->reproducao_) < 0)
      while (pw_buffer* t = pw_stream_dequeue_buffer(e->captura_)) pw_stream_queue_buffer(e->captura_, t);
  }

  // The data thread: the latest of the sink's buffers through the filters
  // into the playback's; silence when the sink had none.
  static void ao_reproduzir(void* dados) {
    auto* e = static_cast<EqualizadorPipewire*>(dados);
    pw_buffer* entrada = nullptr;
    while (pw_buffer* t = pw_stream_dequeue_buffer(e->captura_)) {
      if (entrada) pw_stream_queue_buffer(e->captura_, entrada);
      entrada = t;
    }
    pw_buffer* saida = pw_stream_dequeue_buffer(e->reproducao_);
    if (saida) {
      spa_buffer* sb = saida->buffer;
      uint32_t n = UINT32_MAX;
      for (uint32_t c = 0; c < sb->n_datas; ++c) n = std::min(n, sb->datas[c].maxsize / uint32_t{sizeof(float)});
      if (saida->requested) n = std::min(n, static_cast<uint32_t>(saida->requested));
      const float* de[canais_eq]{};
      float* para[canais_eq]{};
      bool completo = sb->n_datas >= canais_eq && entrada && entrada->buffer->n_datas >= canais_eq;
      for (uint32_t c = 0; completo && c < canais_eq; ++c) {
        const spa_data& d = entrada->buffer->datas[c];
        if (!d.data || !d.chunk || !sb->datas[c].data) {
          completo = false;
          break;
        }
        const uint32_t offset = std::min(d.chunk->offset, d.maxsize);
        n = std::min(n, std::min(d.chunk->size, d.maxsize - offset) / uint32_t{sizeof(float)});
        de[c] = reinterpret_cast<const float*>(static_cast<const uint8_t*>(d.data) + offset);
        para[c] = static_cast<float*>(sb->datas[c].data);
      }
      if (n == UINT32_MAX) n = 0;
      if (completo) {
        const uint32_t taxa = e->taxa_.load(std::memory_order_relaxed);
        if (taxa > 0) e->cadeia_->definir_taxa(taxa);
        e->cadeia_->processar(de, para, canais_eq, n);
      }
      for (uint32_t c = 0; c < sb->n_datas; ++c) {
        if (!completo && sb->datas[c].data) std::memset(sb->datas[c].data, 0, n * sizeof(float));
        if (!sb->datas[c].chunk) continue;
        sb->datas[c].chunk->offset = 0;
        sb->datas[c].chunk->size = n * static_cast<uint32_t>(sizeof(float));
        sb->datas[c].chunk->stride = sizeof(float);
      }
      pw_stream_queue_buffer(e->reproducao_, saida);
    }
    if (entrada) pw_stream_queue_buffer(e->captura_, entrada);
  }

  void desligar() {
    for (const uint32_t id : movidos_) devolver(id);
    movidos_.clear();
    descarregar();
  }

  // Destroying a stream takes it off the data thread first: the filters are
  // no longer in use after it.
  void descarregar() {
    if (no_) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(no_));
    no_ = nullptr;
    id_no_ = SPA_ID_INVALID;
    serial_no_.clear();
    if (reproducao_) pw_stream_destroy(reproducao_);
    if (captura_) pw_stream_destroy(captura_);
    reproducao_ = captura_ = nullptr;
    cadeia_.reset();
  }

  // ---- the streams of the default output ----

  void mover(uint32_t id) {
    if (!meta_ || !meta_pronto_ || !no_ || movidos_.contains(id) || escolhido(id)) return;
    auto it = fluxos_.find(id);
    if (it == fluxos_.end() || !it->second->conhecido || it->second->proprio) return;
    if (serial_no_.empty()) return;
    movidos_.insert(id);
    pw_metadata_set_property(meta_, id, chave_objeto_alvo, "Spa:Id", serial_no_.c_str());
  }

  void mover_todos() {
    for (const auto& [id, _] : fluxos_) mover(id);
  }

  void devolver(uint32_t id) {
    if (!meta_) return;
    pw_metadata_set_property(meta_, id, chave_objeto_alvo, nullptr, nullptr);
  }

  pw_thread_loop* laco_ = nullptr;
  pw_context* contexto_ = nullptr;
  spa_source* procura_ = nullptr;
  int falhas_ = 0;  // attempts in a row that found no server
  spa_source* vigia_ = nullptr;
  std::string nome_soquete_;
  std::string caminho_soquete_;  // watched folder and name together
  pw_core* core_ = nullptr;
  pw_registry* registro_ = nullptr;
  pw_metadata* meta_ = nullptr;
  pw_node* no_ = nullptr;
  pw_stream *captura_ = nullptr, *reproducao_ = nullptr;
  spa_hook ouvinte_core_{}, ouvinte_registro_{}, ouvinte_meta_{}, ouvinte_captura_{}, ouvinte_reproducao_{};
  ControlesEq controles_;
  std::unique_ptr<CadeiaEq> cadeia_;  // the data thread's while the streams exist
  std::atomic<uint32_t> taxa_{0};
  uint32_t id_no_ = SPA_ID_INVALID;
  std::string serial_no_;
  bool perdido_ = false;
  bool concluido_ = false;
  int seq_esperada_ = -1;
  bool meta_pronto_ = false;  // the routing entries there were have arrived
  int seq_meta_ = -1;
  std::optional<EstadoEqSistema> desejado_;
  std::map<uint32_t, std::unique_ptr<Fluxo>> fluxos_;             // the output streams there are
  std::set<uint32_t> movidos_;                                    // those this program moved to the chain
  std::map<uint32_t, No> nos_;                                    // every node, by id
  std::map<uint32_t, std::map<std::string, std::string>> alvos_;  // routing entries by stream
};

}  // namespace

std::shared_ptr<EqualizadorSistema> criar_equalizador_pipewire() { return std::make_shared<EqualizadorPipewire>(); }

}  // namespace plataforma::nativo
