// Endpoints, sessions and the policy object over a PulseAudio server.
//
//   Windows                         PulseAudio
//   render / capture endpoint       sink / source (monitors are not endpoints)
//   endpoint id, friendly name      the device's name, its description
//   master scalar, dB level         max channel volume / PA_VOLUME_NORM, 60 log10 of it
//   default endpoint of any role    the server's default sink / source
//   audio session of an output      a sink input of that sink
//   session process id              application.process.id (0 for event sounds)
//   the system sounds' session      the stream-restore entry of the event role,
//                                   which every event stream starts with
//   session inactive                corked
//   meter                           a peak-detect record stream, open while it is read
//   listen to this device           module-loopback from the source to the default sink
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "nucleo/comum/utf.h"
#include "plataforma/linux/equalizador_pipewire.h"
#include "plataforma/linux/pulse_conexao.h"
#include "plataforma/linux/recursos_linux.h"

namespace plataforma::nativo::pulse {

namespace {

constexpr Hresult e_nao_encontrado = static_cast<Hresult>(0x80070490u);  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
constexpr Hresult e_argumento = static_cast<Hresult>(0x80070057u);       // E_INVALIDARG

const ChavePropriedade chave_ouvir{"{24DBB0FC-9311-4B3D-9CF0-18FF155639D4}", 1};

// A call on a lost connection is a device invalidated: the engine then
// refreshes its endpoints, which reconnects.
template <typename T>
ResultadoAudio<T> perdida() {
  return std::unexpected(audclnt_e_device_invalidated);
}

// std::expected::transform, which GCC 12 lacks.
template <typename T, typename F>
auto mapear(const ResultadoAudio<T>& r, F f) -> ResultadoAudio<decltype(f(*r))> {
  if (!r) return std::unexpected(r.error());
  return f(*r);
}

class MedidorPulse final : public Medidor {
 public:
  MedidorPulse(std::shared_ptr<Conexao> c, std::shared_ptr<EstadoPico> e) : c_(std::move(c)), e_(std::move(e)) {}
  ResultadoAudio<float> pico() override {
    if (!c_->viva()) return perdida<float>();
    // The stream runs only while someone reads: the first read opens it and
    // gets e_pendente until its first value comes, which readers that cannot
    // wait take for silence.
    if (!e_->correndo()) c_->abrir_medidor(e_);
    return e_->ler();
  }

 private:
  std::shared_ptr<Conexao> c_;
  std::shared_ptr<EstadoPico> e_;
};

class VolumeEndpointPulse final : public VolumeEndpoint {
 public:
  VolumeEndpointPulse(std::shared_ptr<Conexao> c, bool saida, std::string nome)
      : c_(std::move(c)), saida_(saida), nome_(std::move(nome)) {}

  ResultadoAudio<float> escalar() override {
    return mapear(ler(), [](const InfoDispositivo& d) { return escalar_de(d.volume); });
  }
  ResultadoAudio<void> definir_escalar(float x) override {
    if (!std::isfinite(x)) return std::unexpected(e_argumento);
    auto d = ler();
    if (!d) return std::unexpected(d.error());
    pa_cvolume v = d->volume;
    if (!pa_cvolume_valid(&v)) return std::unexpected(e_falha);
    pa_cvolume_scale(&v, volume_de(x));  // keeps the balance between channels
    return resultado(c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
      return saida_ ? pa_context_set_sink_volume_by_name(ctx, nome_.c_str(), &v, cb, u)
                    : pa_context_set_source_volume_by_name(ctx, nome_.c_str(), &v, cb, u);
    }));
  }
  ResultadoAudio<float> nivel_db() override {
    return mapear(ler(), [](const InfoDispositivo& d) {
      const double db = pa_sw_volume_to_dB(pa_cvolume_max(&d.volume));
      return static_cast<float>(std::isfinite(db) ? db : PA_DECIBEL_MININFTY);
    });
  }
  ResultadoAudio<bool> mudo() override {
    return mapear(ler(), [](const InfoDispositivo& d) { return d.mudo; });
  }
  ResultadoAudio<void> definir_mudo(bool m) override {
    return resultado(c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
      return saida_ ? pa_context_set_sink_mute_by_name(ctx, nome_.c_str(), m, cb, u)
                    : pa_context_set_source_mute_by_name(ctx, nome_.c_str(), m, cb, u);
    }));
  }

 private:
  ResultadoAudio<InfoDispositivo> ler() {
    if (!c_->viva()) return perdida<InfoDispositivo>();
    auto d = c_->dispositivo(saida_, nome_);
    // A device that went away invalidates its objects, as an unplugged one does.
    if (!d) return perdida<InfoDispositivo>();
    return *d;
  }
  ResultadoAudio<void> resultado(bool ok) {
    if (ok) return {};
    if (!c_->viva()) return perdida<void>();
    return std::unexpected(e_falha);
  }

  std::shared_ptr<Conexao> c_;
  bool saida_;
  std::string nome_;
};

class SessaoPulse final : public SessaoAudio,
                          public ControleSessao,
                          public VolumeSimples,
                          public std::enable_shared_from_this<SessaoPulse> {
 public:
  SessaoPulse(std::shared_ptr<Conexao> c, InfoEntrada info, std::string monitor, std::optional<AppPropriaFluxo> propria)
      : c_(std::move(c)), info_(std::move(info)), monitor_(std::move(monitor)), propria_(std::move(propria)) {}

  // A stream with neither a process nor the event role (a loopback module's,
  // say) is no application's session.
  std::shared_ptr<ControleSessao> controle() override {
    if (!info_.pid && !info_.evento) return nullptr;
    return shared_from_this();
  }
  std::shared_ptr<VolumeSimples> volume_simples() override {
    if (!info_.tem_volume) return nullptr;
    return shared_from_this();
  }
  std::shared_ptr<Medidor> medidor() override {
    auto e = monitor_.empty() ? nullptr : c_->medidor(monitor_, info_.indice);
    if (!e) return nullptr;
    return std::make_shared<MedidorPulse>(c_, std::move(e));
  }

  // The state and the process as the last enumeration saw them: the server
  // tells of every change, and the next rescan sees it.
  ResultadoAudio<int> estado() override {
    if (!c_->viva()) return perdida<int>();
    return info_.pausada ? sessao_inativa : sessao_ativa;
  }
  ResultadoAudio<uint32_t> processo() override {
    if (info_.evento) return 0u;
    if (!info_.pid) return std::unexpected(e_falha);
    return *info_.pid;
  }
  std::optional<AppPropria> app_propria() override {
    if (!propria_) return std::nullopt;
    return AppPropria{propria_->id, propria_->caminho};
  }

  ResultadoAudio<float> volume() override {
    return mapear(ler(), [](const InfoEntrada& e) { return escalar_de(e.volume); });
  }
  ResultadoAudio<void> definir_volume(float x) override {
    if (!std::isfinite(x)) return std::unexpected(e_argumento);
    auto e = ler();
    if (!e) return std::unexpected(e.error());
    pa_cvolume v = e->volume;
    if (!pa_cvolume_valid(&v)) return std::unexpected(e_falha);
    pa_cvolume_scale(&v, volume_de(x));
    return resultado(c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
      return pa_context_set_sink_input_volume(ctx, info_.indice, &v, cb, u);
    }));
  }
  ResultadoAudio<bool> mudo() override {
    return mapear(ler(), [](const InfoEntrada& e) { return e.mudo; });
  }
  ResultadoAudio<void> definir_mudo(bool m) override {
    return resultado(c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
      return pa_context_set_sink_input_mute(ctx, info_.indice, m, cb, u);
    }));
  }

 private:
  ResultadoAudio<InfoEntrada> ler() {
    if (!c_->viva()) return perdida<InfoEntrada>();
    auto e = c_->fluxo(info_.indice);
    if (!e) return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);  // ended
    return *e;
  }
  ResultadoAudio<void> resultado(bool ok) {
    if (ok) return {};
    return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);
  }

  std::shared_ptr<Conexao> c_;
  InfoEntrada info_;
  std::string monitor_;
  std::optional<AppPropriaFluxo> propria_;
};

// The system sounds as one lasting session, as the other system has it:
// event sounds are short streams, mostly gone before anyone could reach
// them, so the volume and mute live in the server's stream-restore entry
// for the event role, which each new event stream starts with; a write is
// also applied to the event streams playing now. The meter follows them.
class SessaoEventosPulse final : public SessaoAudio,
                                 public ControleSessao,
                                 public VolumeSimples,
                                 public Medidor,
                                 public std::enable_shared_from_this<SessaoEventosPulse> {
 public:
  static constexpr const char* entrada = "sink-input-by-media-role:event";

  SessaoEventosPulse(std::shared_ptr<Conexao> c, uint32_t saida, std::string monitor)
      : c_(std::move(c)), saida_(saida), monitor_(std::move(monitor)) {}

  std::shared_ptr<ControleSessao> controle() override { return shared_from_this(); }
  std::shared_ptr<VolumeSimples> volume_simples() override { return shared_from_this(); }
  std::shared_ptr<Medidor> medidor() override {
    if (monitor_.empty()) return nullptr;
    return shared_from_this();
  }

  ResultadoAudio<int> estado() override {
    if (!c_->viva()) return perdida<int>();
    return eventos().empty() ? sessao_inativa : sessao_ativa;
  }
  ResultadoAudio<uint32_t> processo() override { return 0u; }

  // No entry yet: event streams start at full volume, unmuted.
  ResultadoAudio<float> volume() override {
    return mapear(ler(), [](const std::optional<EntradaRestauracao>& e) {
      return e && pa_cvolume_valid(&e->volume) ? escalar_de(e->volume) : 1.0f;
    });
  }
  ResultadoAudio<void> definir_volume(float x) override {
    if (!std::isfinite(x)) return std::unexpected(e_argumento);
    return gravar([x](EntradaRestauracao& e) { pa_cvolume_scale(&e.volume, volume_de(x)); },
                  [this, x](const InfoEntrada& f) {
                    pa_cvolume v = f.volume;
                    if (!pa_cvolume_valid(&v)) return;
                    pa_cvolume_scale(&v, volume_de(x));
                    (void)c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
                      return pa_context_set_sink_input_volume(ctx, f.indice, &v, cb, u);
                    });
                  });
  }
  ResultadoAudio<bool> mudo() override {
    return mapear(ler(), [](const std::optional<EntradaRestauracao>& e) { return e && e->mudo; });
  }
  ResultadoAudio<void> definir_mudo(bool m) override {
    return gravar([m](EntradaRestauracao& e) { e.mudo = m; },
                  [this, m](const InfoEntrada& f) {
                    (void)c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
                      return pa_context_set_sink_input_mute(ctx, f.indice, m, cb, u);
                    });
                  });
  }

  // The loudest event stream playing on this output now; 0 when none plays.
  ResultadoAudio<float> pico() override {
    if (!c_->viva()) return perdida<float>();
    float maior = 0;
    for (const auto& f : eventos())
      if (auto e = c_->medidor(monitor_, f.indice)) {
        // As every meter's, its stream runs only while someone reads it.
        if (!e->correndo()) c_->abrir_medidor(e);
        if (auto v = e->ler()) maior = std::max(maior, *v);
      }
    return maior;
  }

 private:
  std::vector<InfoEntrada> eventos() {
    std::vector<InfoEntrada> r;
    if (auto f = c_->fluxos())
      for (auto& e : *f)
        if (e.evento && e.saida == saida_) r.push_back(std::move(e));
    return r;
  }
  ResultadoAudio<std::optional<EntradaRestauracao>> ler() {
    if (!c_->viva()) return perdida<std::optional<EntradaRestauracao>>();
    auto e = c_->restauracao(entrada);
    if (!e) return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);
    return *e;
  }
  // The entry as read (a mono one at full volume when there is none) with
  // `mudar` applied, then each event stream playing now with `aplicar`.
  template <typename M, typename A>
  ResultadoAudio<void> gravar(M mudar, A aplicar) {
    auto lida = ler();
    if (!lida) return std::unexpected(lida.error());
    EntradaRestauracao e;
    if (*lida && pa_cvolume_valid(&(*lida)->volume) && pa_channel_map_valid(&(*lida)->canais)) {
      e = **lida;
    } else {
      pa_channel_map_init_mono(&e.canais);
      pa_cvolume_set(&e.volume, 1, PA_VOLUME_NORM);
      if (*lida) e.mudo = (*lida)->mudo;
    }
    mudar(e);
    if (!c_->gravar_restauracao(entrada, e))
      return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);
    c_->invalidar_caches();
    for (const auto& f : eventos()) aplicar(f);
    return {};
  }

  std::shared_ptr<Conexao> c_;
  uint32_t saida_;
  std::string monitor_;
};

// Item i of an enumeration, checked.
template <typename T>
ResultadoAudio<std::shared_ptr<T>> item_de(const std::vector<std::shared_ptr<T>>& v, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return std::unexpected(e_argumento);
  return v[static_cast<std::size_t>(i)];
}

class EnumeradorSessoesPulse final : public EnumeradorSessoes {
 public:
  explicit EnumeradorSessoesPulse(std::vector<std::shared_ptr<SessaoAudio>> s) : s_(std::move(s)) {}
  ResultadoAudio<int> contagem() override { return static_cast<int>(s_.size()); }
  ResultadoAudio<std::shared_ptr<SessaoAudio>> sessao(int i) override { return item_de(s_, i); }

 private:
  std::vector<std::shared_ptr<SessaoAudio>> s_;
};

// The executable of a stream's process; empty when it cannot be read.
std::string exe_de(const InfoEntrada& f) {
  if (!f.pid) return {};
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(*f.pid) + "/exe", ec).string();
  if (ec) return {};
  if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - 10);
  return exe;
}

// A stream with the application it names for itself, when it does.
struct FluxoLido {
  const InfoEntrada& info;
  std::string exe;
  std::optional<AppPropriaFluxo> propria;
};

// What each stream of a sink says of its program, by the path that stands
// for the program (its executable, or its own application's), for the names
// and icons the desktop shows.
void anotar_nomes(NomesApps& nomes, uint32_t saida, const std::vector<FluxoLido>& fluxos) {
  std::vector<std::pair<std::string, NomesApps::Dica>> l;
  for (const auto& f : fluxos) {
    if (f.info.saida != saida || f.exe.empty()) continue;
    l.emplace_back(f.propria ? f.propria->caminho : f.exe,
                   NomesApps::Dica{f.info.nome_app, f.info.icone, f.info.entradas, !f.info.pausada, f.info.indice});
  }
  nomes.anotar(saida, std::move(l));
}

class GerenciadorPulse final : public GerenciadorSessoes {
 public:
  GerenciadorPulse(std::shared_ptr<Conexao> c, std::string saida, std::shared_ptr<NomesApps> nomes)
      : c_(std::move(c)), saida_(std::move(saida)), nomes_(std::move(nomes)) {}
  ResultadoAudio<std::shared_ptr<EnumeradorSessoes>> enumerar() override {
    if (!c_->viva()) return perdida<std::shared_ptr<EnumeradorSessoes>>();
    auto saidas = c_->saidas();
    if (!saidas) return perdida<std::shared_ptr<EnumeradorSessoes>>();
    auto it = std::find_if(saidas->begin(), saidas->end(), [&](const InfoDispositivo& d) { return d.nome == saida_; });
    if (it == saidas->end()) return perdida<std::shared_ptr<EnumeradorSessoes>>();  // the sink is gone
    auto fluxos = c_->fluxos();
    if (!fluxos) return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);
    // The equalizer's sink stands between the applications and the device it
    // plays into: its streams are that device's sessions, its playback none.
    auto eq = std::find_if(saidas->begin(), saidas->end(), [](const InfoDispositivo& d) { return d.nome == no_eq; });
    const bool atras_do_eq =
        eq != saidas->end() && std::any_of(fluxos->begin(), fluxos->end(), [&](const InfoEntrada& f) {
          return f.no == no_saida_eq && f.saida == it->indice;
        });
    std::vector<std::shared_ptr<SessaoAudio>> sessoes;
    // With a stream-restore table the event streams are the system sounds'
    // one session; without one each is a session of its own while it plays.
    const bool restauracao = c_->tem_restauracao();
    std::vector<FluxoLido> lidos;
    for (const auto& f : *fluxos) {
      auto exe = exe_de(f);
      auto propria = f.evento ? std::nullopt : app_propria(f.entradas, exe);
      lidos.push_back({f, std::move(exe), std::move(propria)});
    }
    for (const auto& l : lidos) {
      const auto& f = l.info;
      if (f.no == no_saida_eq || (restauracao && f.evento)) continue;
      if (f.saida == it->indice) sessoes.push_back(std::make_shared<SessaoPulse>(c_, f, it->monitor, l.propria));
      if (atras_do_eq && f.saida == eq->indice)
        sessoes.push_back(std::make_shared<SessaoPulse>(c_, f, eq->monitor, l.propria));
    }
    if (nomes_) anotar_nomes(*nomes_, it->indice, lidos);
    if (restauracao) sessoes.push_back(std::make_shared<SessaoEventosPulse>(c_, it->indice, it->monitor));
    return std::make_shared<EnumeradorSessoesPulse>(std::move(sessoes));
  }

 private:
  std::shared_ptr<Conexao> c_;
  std::string saida_;
  std::shared_ptr<NomesApps> nomes_;
};

class DispositivoPulse final : public Dispositivo {
 public:
  DispositivoPulse(std::shared_ptr<Conexao> c, bool saida, InfoDispositivo info, std::shared_ptr<NomesApps> nomes)
      : c_(std::move(c)), saida_(saida), info_(std::move(info)), nomes_(std::move(nomes)) {}
  ResultadoAudio<std::u16string> id() override { return utf::para_utf16(info_.nome); }
  ResultadoAudio<std::u16string> nome_amigavel() override {
    if (info_.descricao.empty()) return std::unexpected(e_nao_encontrado);
    return utf::para_utf16(info_.descricao);
  }
  ResultadoAudio<std::shared_ptr<VolumeEndpoint>> ativar_volume() override {
    if (!c_->viva()) return perdida<std::shared_ptr<VolumeEndpoint>>();
    return std::make_shared<VolumeEndpointPulse>(c_, saida_, info_.nome);
  }
  ResultadoAudio<std::shared_ptr<Medidor>> ativar_medidor() override {
    auto e = c_->medidor(saida_ ? info_.monitor : info_.nome);
    if (!e) return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);
    return std::make_shared<MedidorPulse>(c_, std::move(e));
  }
  ResultadoAudio<std::shared_ptr<GerenciadorSessoes>> ativar_sessoes() override {
    if (!saida_) return std::unexpected(e_argumento);  // sessions belong to outputs
    if (!c_->viva()) return perdida<std::shared_ptr<GerenciadorSessoes>>();
    return std::make_shared<GerenciadorPulse>(c_, info_.nome, nomes_);
  }

 private:
  std::shared_ptr<Conexao> c_;
  bool saida_;
  InfoDispositivo info_;
  std::shared_ptr<NomesApps> nomes_;
};

// The endpoints of a flow that count: sources without the monitors, and
// neither a device whose port says unplugged nor the equalizer's sink.
std::optional<std::vector<InfoDispositivo>> endpoints(Conexao& c, Fluxo fluxo) {
  auto lista = fluxo == Fluxo::saida ? c.saidas() : c.entradas_dispositivo();
  if (!lista) return std::nullopt;
  std::erase_if(*lista, [](const InfoDispositivo& d) { return d.eh_monitor || d.desligado || d.nome == no_eq; });
  return lista;
}

class ColecaoPulse final : public ColecaoDispositivos {
 public:
  explicit ColecaoPulse(std::vector<std::shared_ptr<Dispositivo>> d) : d_(std::move(d)) {}
  ResultadoAudio<int> contagem() override { return static_cast<int>(d_.size()); }
  ResultadoAudio<std::shared_ptr<Dispositivo>> item(int i) override { return item_de(d_, i); }

 private:
  std::vector<std::shared_ptr<Dispositivo>> d_;
};

class EnumeradorPulse final : public EnumeradorDispositivos {
 public:
  EnumeradorPulse(std::shared_ptr<Servidor> s, std::shared_ptr<NomesApps> nomes)
      : s_(std::move(s)), nomes_(std::move(nomes)) {}

  ResultadoAudio<std::shared_ptr<Dispositivo>> padrao(Fluxo fluxo, Papel) override {
    auto c = s_->conexao();
    if (!c) return std::unexpected(e_nao_encontrado);
    auto info = c->servidor();
    if (!info) return std::unexpected(e_nao_encontrado);
    std::string nome = fluxo == Fluxo::saida ? info->saida_padrao : info->entrada_padrao;
    // The equalizer's sink as the default (a session manager that chose it)
    // stands for the device it plays into.
    if (auto f = nome == no_eq ? c->fluxos() : std::nullopt; f && fluxo == Fluxo::saida)
      if (auto s = c->saidas(); s)
        for (const auto& e : *f)
          for (const auto& d : *s)
            if (e.no == no_saida_eq && d.indice == e.saida) nome = d.nome;
    auto lista = endpoints(*c, fluxo);
    if (!lista) return std::unexpected(e_nao_encontrado);
    // A monitor as the default source (a machine without a microphone) is no
    // input endpoint.
    auto it = std::find_if(lista->begin(), lista->end(), [&](const InfoDispositivo& d) { return d.nome == nome; });
    if (it == lista->end()) return std::unexpected(e_nao_encontrado);
    return std::make_shared<DispositivoPulse>(c, fluxo == Fluxo::saida, *it, nomes_);
  }

  ResultadoAudio<std::shared_ptr<ColecaoDispositivos>> ativos(Fluxo fluxo) override {
    auto c = s_->conexao();
    if (!c) return std::unexpected(e_falha);
    auto lista = endpoints(*c, fluxo);
    if (!lista) return std::unexpected(e_falha);
    std::vector<std::shared_ptr<Dispositivo>> d;
    for (auto& i : *lista)
      d.push_back(std::make_shared<DispositivoPulse>(c, fluxo == Fluxo::saida, std::move(i), nomes_));
    return std::make_shared<ColecaoPulse>(std::move(d));
  }

 private:
  std::shared_ptr<Servidor> s_;
  std::shared_ptr<NomesApps> nomes_;
};

class AudioPulse final : public Audio {
 public:
  AudioPulse(std::shared_ptr<Servidor> s, std::shared_ptr<NomesApps> nomes)
      : s_(std::move(s)), nomes_(std::move(nomes)) {}
  ResultadoAudio<std::shared_ptr<EnumeradorDispositivos>> criar_enumerador() override {
    return std::make_shared<EnumeradorPulse>(s_, nomes_);
  }

 private:
  std::shared_ptr<Servidor> s_;
  std::shared_ptr<NomesApps> nomes_;
};

// "source=<name>" among a module's arguments, the value quoted or not.
bool ouve(const InfoModulo& m, const std::string& fonte) {
  if (m.nome != "module-loopback") return false;
  std::size_t i = 0;
  const std::string& a = m.argumento;
  while (i < a.size()) {
    while (i < a.size() && a[i] == ' ') ++i;
    std::size_t fim = a.find(' ', i);
    if (fim == std::string::npos) fim = a.size();
    std::string_view t(a.data() + i, fim - i);
    if (t.starts_with("source=")) {
      t.remove_prefix(7);
      if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
      if (t == fonte) return true;
    }
    i = fim;
  }
  return false;
}

class PolicyConfigPulse final : public PolicyConfig {
 public:
  explicit PolicyConfigPulse(std::shared_ptr<Conexao> c) : c_(std::move(c)) {}

  ResultadoAudio<ValorPropriedade> ler_propriedade(const std::u16string& id, const ChavePropriedade& chave) override {
    if (!c_->viva()) return perdida<ValorPropriedade>();
    if (chave != chave_ouvir) return ValorPropriedade{};  // VT_EMPTY: the store has no such value
    const std::string fonte = utf::de_utf16(id);
    if (!fonte_existe(fonte)) return std::unexpected(e_nao_encontrado);
    auto m = c_->modulos();
    if (!m) return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);
    const bool ligado = std::any_of(m->begin(), m->end(), [&](const InfoModulo& x) { return ouve(x, fonte); });
    return ValorPropriedade{vt_bool, ligado ? 0xFFFF : 0};
  }

  ResultadoAudio<void> definir_propriedade(const std::u16string& id, const ChavePropriedade& chave,
                                           const ValorPropriedade& valor) override {
    if (!c_->viva()) return perdida<void>();
    if (chave != chave_ouvir || valor.tipo != vt_bool) return std::unexpected(e_argumento);
    const std::string fonte = utf::de_utf16(id);
    // The name goes into the module's argument text: a name that could add
    // arguments of its own is refused rather than quoted.
    if (!nome_seguro(fonte) || !fonte_existe(fonte)) return std::unexpected(e_argumento);
    auto m = c_->modulos();
    if (!m) return std::unexpected(e_falha);
    const bool ligar = (valor.valor & 0xFFFF) != 0;
    if (ligar) {
      if (std::any_of(m->begin(), m->end(), [&](const InfoModulo& x) { return ouve(x, fonte); })) return {};
      // No sink: the loopback plays to the default output and follows it.
      if (!c_->carregar_modulo("module-loopback", "source=" + fonte + " source_dont_move=true"))
        return std::unexpected(e_falha);
      return {};
    }
    bool ok = true;
    for (const auto& x : *m)
      if (ouve(x, fonte))
        ok = c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
          return pa_context_unload_module(ctx, x.indice, cb, u);
        }) && ok;
    if (!ok) return std::unexpected(e_falha);
    return {};
  }

  ResultadoAudio<void> definir_padrao(const std::u16string& id, Papel) override {
    if (!c_->viva()) return perdida<void>();
    const std::string nome = utf::de_utf16(id);
    bool saida = false;
    if (auto l = endpoints(*c_, Fluxo::saida); l && contem(*l, nome))
      saida = true;
    else if (auto f = endpoints(*c_, Fluxo::entrada); !(f && contem(*f, nome)))
      return std::unexpected(e_nao_encontrado);
    const bool ok = c_->pedir([&](pa_context* ctx, pa_context_success_cb_t cb, void* u) {
      return saida ? pa_context_set_default_sink(ctx, nome.c_str(), cb, u)
                   : pa_context_set_default_source(ctx, nome.c_str(), cb, u);
    });
    // Read back at once, before the server's event arrives.
    c_->invalidar_caches();
    if (!ok) return std::unexpected(c_->viva() ? e_falha : audclnt_e_device_invalidated);
    return {};
  }

 private:
  static bool contem(const std::vector<InfoDispositivo>& l, const std::string& nome) {
    return std::any_of(l.begin(), l.end(), [&](const InfoDispositivo& d) { return d.nome == nome; });
  }
  bool fonte_existe(const std::string& nome) {
    auto f = endpoints(*c_, Fluxo::entrada);
    return f && contem(*f, nome);
  }

  std::shared_ptr<Conexao> c_;
};

class PoliticaPulse final : public PoliticaAudio {
 public:
  explicit PoliticaPulse(std::shared_ptr<Servidor> s) : s_(std::move(s)) {}
  ResultadoAudio<std::shared_ptr<PolicyConfig>> criar_policy_config() override {
    auto c = s_->conexao();
    if (!c) return std::unexpected(e_falha);
    return std::make_shared<PolicyConfigPulse>(std::move(c));
  }

 private:
  std::shared_ptr<Servidor> s_;
};

}  // namespace

std::shared_ptr<Audio> criar_audio(std::shared_ptr<Servidor> s, std::shared_ptr<NomesApps> nomes) {
  return std::make_shared<AudioPulse>(std::move(s), std::move(nomes));
}
std::shared_ptr<PoliticaAudio> criar_politica(std::shared_ptr<Servidor> s) {
  return std::make_shared<PoliticaPulse>(std::move(s));
}

}  // namespace plataforma::nativo::pulse
