#include "plataforma/linux/pulse_conexao.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plataforma::nativo::pulse {

// Peaks.

namespace {
// A stream quiet this long reads 0: a stopped player or a corked stream sends
// nothing, and its last peak must not stay on the meter.
constexpr auto validade_pico = std::chrono::milliseconds(150);
}  // namespace

bool EstadoPico::receber(float v) {
  if (!std::isfinite(v)) return false;
  std::lock_guard g(m_);
  maximo_ = novo_ ? std::max(maximo_, v) : v;
  novo_ = true;
  quando_ = std::chrono::steady_clock::now();
  return !std::exchange(recebeu_, true);
}

void EstadoPico::encerrar() {
  std::lock_guard g(m_);
  encerrado_ = true;
}

ResultadoAudio<float> EstadoPico::ler() {
  std::lock_guard g(m_);
  if (encerrado_) return std::unexpected(e_falha);
  lido_ = std::chrono::steady_clock::now();
  if (novo_) {
    ultimo_ = maximo_;
    novo_ = false;
    return ultimo_;
  }
  // A stream that sends nothing for as long as a quiet one may (a corked
  // stream, a suspended device) reads as silence from then on.
  if (correndo_ && !recebeu_ && lido_ - aberto_ <= validade_pico) return std::unexpected(e_pendente);
  if (lido_ - quando_ > validade_pico) return 0.0f;
  return ultimo_;
}

void EstadoPico::definir_correndo(bool c) {
  std::lock_guard g(m_);
  // A stream that opens again starts from silence, not from what the last
  // one left.
  maximo_ = ultimo_ = 0;
  novo_ = recebeu_ = false;
  quando_ = {};
  // Opened for a read that is about to come: the watch must not take it for
  // an idle one before that.
  if (c) lido_ = aberto_ = std::chrono::steady_clock::now();
  correndo_ = c;
}

bool EstadoPico::lido_desde(std::chrono::steady_clock::time_point desde) {
  std::lock_guard g(m_);
  return lido_ >= desde;
}

// Requests.

struct Conexao::Pedido {
  Conexao* c = nullptr;
  bool pronto = false;  // under c->m_
  bool ok = false;
  void concluir(bool sucesso) {
    c->sinalizar([&] {
      ok = sucesso;
      pronto = true;
    });
  }
};

namespace {

template <typename Info, typename Valor>
struct Lista final : Conexao::Pedido {
  Valor (*converter)(const Info&) = nullptr;
  std::vector<Valor> itens;
  static void receber(pa_context*, const Info* i, int eol, void* u) {
    auto* p = static_cast<Lista*>(u);
    if (eol < 0)
      p->concluir(false);
    else if (eol > 0)
      p->concluir(true);
    else if (i)
      p->itens.push_back(p->converter(*i));
  }
};

struct Sucesso final : Conexao::Pedido {
  static void receber(pa_context*, int ok, void* u) { static_cast<Sucesso*>(u)->concluir(ok != 0); }
};

struct Indice final : Conexao::Pedido {
  uint32_t valor = PA_INVALID_INDEX;
  static void receber(pa_context*, uint32_t i, void* u) {
    auto* p = static_cast<Indice*>(u);
    p->valor = i;
    p->concluir(i != PA_INVALID_INDEX);
  }
};

struct Servidor_ final : Conexao::Pedido {
  InfoServidor info;
  static void receber(pa_context*, const pa_server_info* i, void* u) {
    auto* p = static_cast<Servidor_*>(u);
    if (i) {
      p->info.nome = i->server_name ? i->server_name : "";
      p->info.versao = i->server_version ? i->server_version : "";
      p->info.saida_padrao = i->default_sink_name ? i->default_sink_name : "";
      p->info.entrada_padrao = i->default_source_name ? i->default_source_name : "";
    }
    p->concluir(i != nullptr);
  }
};

std::string texto(const char* s) { return s ? s : ""; }

template <typename Porta>
bool desligado(const Porta* ativa) {
  return ativa && ativa->available == PA_PORT_AVAILABLE_NO;
}

InfoDispositivo de_saida(const pa_sink_info& i) {
  InfoDispositivo d;
  d.indice = i.index;
  d.nome = texto(i.name);
  d.descricao = texto(i.description);
  d.monitor = texto(i.monitor_source_name);
  d.desligado = desligado(i.active_port);
  d.taxa = i.sample_spec.rate;
  d.volume = i.volume;
  d.mudo = i.mute != 0;
  return d;
}

InfoDispositivo de_fonte(const pa_source_info& i) {
  InfoDispositivo d;
  d.indice = i.index;
  d.nome = texto(i.name);
  d.descricao = texto(i.description);
  d.eh_monitor = i.monitor_of_sink != PA_INVALID_INDEX;
  d.desligado = desligado(i.active_port);
  d.taxa = i.sample_spec.rate;
  d.volume = i.volume;
  d.mudo = i.mute != 0;
  return d;
}

std::optional<uint32_t> numero(const char* s) {
  if (!s) return std::nullopt;
  uint32_t v = 0;
  const auto* fim = s + std::strlen(s);
  auto [p, ec] = std::from_chars(s, fim, v);
  if (ec != std::errc() || p != fim || p == s) return std::nullopt;
  return v;
}

InfoEntrada de_fluxo(const pa_sink_input_info& i) {
  InfoEntrada e;
  e.indice = i.index;
  e.saida = i.sink;
  e.cliente = i.client;
  if (i.proplist) {
    e.pid = numero(pa_proplist_gets(i.proplist, PA_PROP_APPLICATION_PROCESS_ID));
    const char* papel = pa_proplist_gets(i.proplist, PA_PROP_MEDIA_ROLE);
    e.evento = papel && std::strcmp(papel, "event") == 0;
    e.no = texto(pa_proplist_gets(i.proplist, "node.name"));
    e.nome_app = texto(pa_proplist_gets(i.proplist, PA_PROP_APPLICATION_NAME));
    e.icone = texto(pa_proplist_gets(i.proplist, PA_PROP_APPLICATION_ICON_NAME));
    for (const char* chave : {PA_PROP_APPLICATION_ID, "pipewire.access.portal.app_id"})
      if (auto id = texto(pa_proplist_gets(i.proplist, chave)); !id.empty()) e.entradas.push_back(std::move(id));
  }
  e.pausada = i.corked != 0;
  e.tem_volume = i.has_volume != 0;
  e.volume = i.volume;
  e.mudo = i.mute != 0;
  return e;
}

InfoCliente de_cliente(const pa_client_info& i) {
  InfoCliente c;
  c.indice = i.index;
  if (i.proplist) c.pid = numero(pa_proplist_gets(i.proplist, PA_PROP_APPLICATION_PROCESS_ID));
  return c;
}

InfoModulo de_modulo(const pa_module_info& i) { return {i.index, texto(i.name), texto(i.argument)}; }

}  // namespace

// The connection.

Conexao::Conexao(OpcoesPulse opcoes) : opcoes_(std::move(opcoes)) {}

std::shared_ptr<Conexao> Conexao::abrir(const OpcoesPulse& opcoes) {
  std::shared_ptr<Conexao> c(new Conexao(opcoes));
  c->ml_ = pa_threaded_mainloop_new();
  if (!c->ml_) return nullptr;
  pa_proplist* pl = pa_proplist_new();
  pa_proplist_sets(pl, PA_PROP_APPLICATION_NAME, "PRAVEX");
  pa_proplist_sets(pl, PA_PROP_APPLICATION_ID, "pravex");
  c->ctx_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(c->ml_), "PRAVEX", pl);
  pa_proplist_free(pl);
  if (!c->ctx_) return nullptr;
  pa_context_set_state_callback(c->ctx_, &Conexao::ao_mudar_estado, c.get());
  pa_context_set_subscribe_callback(c->ctx_, &Conexao::ao_evento, c.get());
  if (pa_threaded_mainloop_start(c->ml_) < 0) return nullptr;
  auto t = c->travar();
  const char* endereco = opcoes.servidor ? opcoes.servidor->c_str() : nullptr;
  if (pa_context_connect(c->ctx_, endereco, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  return c;
}

bool Conexao::aguardar(std::chrono::milliseconds prazo) {
  std::unique_lock g(m_);
  cv_.wait_for(g, prazo, [&] { return pronta_.load() || terminou_; });
  return viva();
}

bool Conexao::falhou() {
  std::lock_guard g(m_);
  return terminou_ || perdida_;
}

Conexao::~Conexao() {
  if (!ml_) return;
  {
    auto t = travar();
    for (auto it = medidores_.begin(); it != medidores_.end();) it = fechar(it);
    if (vigia_medidores_) pa_threaded_mainloop_get_api(ml_)->time_free(vigia_medidores_);
    vigia_medidores_ = nullptr;
    if (ctx_) {
      pa_context_set_state_callback(ctx_, nullptr, nullptr);
      pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
      ctx_ = nullptr;
    }
  }
  pa_threaded_mainloop_stop(ml_);
  pa_threaded_mainloop_free(ml_);
}

void Conexao::ao_mudar_estado(pa_context* c, void* u) {
  auto* self = static_cast<Conexao*>(u);
  const auto e = pa_context_get_state(c);
  if (e == PA_CONTEXT_READY) {
    // Asked before the connection counts as ready, so it goes ahead of every
    // request: no change can slip between the subscription and a first read.
    // Modules: the stream-restore table comes and goes with its module.
    const auto mascara = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK_INPUT |
        PA_SUBSCRIPTION_MASK_CLIENT | PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_MODULE);
    if (pa_operation* op = pa_context_subscribe(c, mascara, &Conexao::ao_assinar, self)) pa_operation_unref(op);
  }
  self->sinalizar([&] {
    if (e == PA_CONTEXT_READY) self->pronta_ = true;
    if (e == PA_CONTEXT_FAILED || e == PA_CONTEXT_TERMINATED) {
      self->terminou_ = true;
      self->perdida_ = true;
    }
  });
}

void Conexao::ao_assinar(pa_context*, int ok, void* u) {
  // Until the server confirms the subscription no event is promised, so
  // every read asks; a refused one leaves it so for the connection's life.
  static_cast<Conexao*>(u)->assinada_ = ok != 0;
}

void Conexao::ao_evento(pa_context*, pa_subscription_event_type_t t, uint32_t indice, void* u) {
  auto* self = static_cast<Conexao*>(u);
  const auto facilidade = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const auto tipo = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  switch (facilidade) {
    case PA_SUBSCRIPTION_EVENT_SERVER:
      self->servidor_sujo_ = true;
      break;
    case PA_SUBSCRIPTION_EVENT_SINK:
      self->saidas_sujas_ = true;
      break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
      self->fontes_sujas_ = true;
      break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
      self->fluxos_sujos_ = true;
      if (tipo == PA_SUBSCRIPTION_EVENT_REMOVE) self->fechar_medidor(indice);
      break;
    case PA_SUBSCRIPTION_EVENT_CLIENT:
      self->clientes_sujos_ = true;
      break;
    case PA_SUBSCRIPTION_EVENT_MODULE:
      self->restauracao_suja_ = true;
      break;
    default:
      break;
  }
}

void Conexao::sinalizar(const std::function<void()>& f) {
  {
    std::lock_guard g(m_);
    f();
  }
  cv_.notify_all();
}

bool Conexao::esperar(const std::function<bool()>& pronto) {
  std::unique_lock g(m_);
  const bool a_tempo = cv_.wait_for(g, opcoes_.prazo_chamada, [&] { return pronto() || perdida_.load(); });
  const bool ok = pronto();
  g.unlock();
  if (!a_tempo) perder();  // the server hangs: later calls fail at once
  return ok;
}

void Conexao::perder() {
  perdida_ = true;
  cv_.notify_all();
}

bool Conexao::executar(Pedido& p, const std::function<pa_operation*(pa_context*)>& iniciar) {
  p.c = this;
  pa_operation* op = nullptr;
  {
    auto t = travar();
    if (!viva()) return false;
    op = iniciar(ctx_);
    if (!op) return false;
  }
  const bool ok = esperar([&] { return p.pronto; });
  {
    // Under the loop's lock the callback has either run or never will.
    auto t = travar();
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
  }
  return ok && p.ok;
}

bool Conexao::pedir(const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& iniciar) {
  Sucesso p;
  const bool ok = executar(p, [&](pa_context* c) { return iniciar(c, &Sucesso::receber, &p); });
  // The server acknowledges a write before it tells its subscribers what
  // changed: a read right after our own write must not see the old state.
  invalidar_caches();
  return ok;
}

std::optional<uint32_t> Conexao::carregar_modulo(const std::string& nome, const std::string& argumento) {
  Indice p;
  if (!executar(p, [&](pa_context* c) {
        return pa_context_load_module(c, nome.c_str(), argumento.c_str(), &Indice::receber, &p);
      })) {
    invalidar_caches();
    return std::nullopt;
  }
  invalidar_caches();
  return p.valor;
}

std::optional<InfoServidor> Conexao::servidor() {
  std::lock_guard g(m_cache_);
  if (servidor_sujo_.exchange(false) || !assinada_) {
    Servidor_ p;
    if (!executar(p, [&](pa_context* c) { return pa_context_get_server_info(c, &Servidor_::receber, &p); })) {
      servidor_sujo_ = true;
      return std::nullopt;
    }
    cache_servidor_ = p.info;
  }
  if (!viva()) return std::nullopt;
  return cache_servidor_;
}

// Every item of a list request; `iniciar` starts it with the callback.
template <typename Info, typename Valor, typename F>
std::optional<std::vector<Valor>> Conexao::pedir_lista(Valor (*converter)(const Info&), F iniciar) {
  using L = Lista<Info, Valor>;
  L p;
  p.converter = converter;
  if (!executar(p, [&](pa_context* c) { return iniciar(c, &L::receber, static_cast<void*>(&p)); })) return std::nullopt;
  return std::move(p.itens);
}

// Refreshes `cache` when its flag says the server changed it (or while no
// subscription tells of changes), then reads it. The flag is cleared before
// asking, so an event that arrives during the answer makes the next read
// ask again. A cache belongs to its connection: a new one starts empty.
template <typename Info, typename Valor, typename Ler>
auto Conexao::em_cache(std::atomic<bool>& sujo, std::vector<Valor>& cache, Valor (*converter)(const Info&),
                       Listar<Info> listar, Ler ler) -> decltype(ler(cache)) {
  std::lock_guard g(m_cache_);
  if (sujo.exchange(false) || !assinada_) {
    auto l = pedir_lista(converter, listar);
    if (!l) {
      sujo = true;
      return std::nullopt;
    }
    cache = std::move(*l);
  }
  if (!viva()) return std::nullopt;
  return ler(cache);
}

namespace {
template <typename T>
std::optional<std::vector<T>> tudo(const std::vector<T>& l) {
  return l;
}
template <typename T, typename P>
std::optional<T> achar(const std::vector<T>& l, P p) {
  auto it = std::find_if(l.begin(), l.end(), p);
  if (it == l.end()) return std::nullopt;
  return *it;
}
}  // namespace

std::optional<std::vector<InfoDispositivo>> Conexao::saidas() {
  return em_cache<pa_sink_info>(saidas_sujas_, cache_saidas_, &de_saida, &pa_context_get_sink_info_list,
                                &tudo<InfoDispositivo>);
}

std::optional<std::vector<InfoDispositivo>> Conexao::entradas_dispositivo() {
  return em_cache<pa_source_info>(fontes_sujas_, cache_fontes_, &de_fonte, &pa_context_get_source_info_list,
                                  &tudo<InfoDispositivo>);
}

std::optional<std::vector<InfoEntrada>> Conexao::fluxos() {
  auto l = em_cache<pa_sink_input_info>(fluxos_sujos_, cache_fluxos_, &de_fluxo, &pa_context_get_sink_input_info_list,
                                        &tudo<InfoEntrada>);
  if (l) completar_processos(*l);
  return l;
}

// Clients are asked only when a stream lacks its process, and then from
// their own cache.
void Conexao::completar_processos(std::vector<InfoEntrada>& fluxos) {
  if (std::all_of(fluxos.begin(), fluxos.end(),
                  [](const InfoEntrada& f) { return f.pid || f.evento || f.cliente == PA_INVALID_INDEX; }))
    return;
  const auto clientes = em_cache<pa_client_info>(clientes_sujos_, cache_clientes_, &de_cliente,
                                                 &pa_context_get_client_info_list, &tudo<InfoCliente>);
  if (!clientes) return;
  for (auto& f : fluxos)
    if (!f.pid && !f.evento)
      if (auto c = achar(*clientes, [&](const InfoCliente& x) { return x.indice == f.cliente; })) f.pid = c->pid;
}

void Conexao::invalidar_caches() {
  servidor_sujo_ = saidas_sujas_ = fontes_sujas_ = fluxos_sujos_ = clientes_sujos_ = restauracao_suja_ = true;
}

// From the lists the subscription keeps: the same answers the server
// would give for one item, without a round trip per read.
std::optional<InfoDispositivo> Conexao::dispositivo(bool saida, const std::string& nome) {
  const auto e = [&](const std::vector<InfoDispositivo>& l) {
    return achar(l, [&](const InfoDispositivo& d) { return d.nome == nome; });
  };
  if (saida) return em_cache<pa_sink_info>(saidas_sujas_, cache_saidas_, &de_saida, &pa_context_get_sink_info_list, e);
  return em_cache<pa_source_info>(fontes_sujas_, cache_fontes_, &de_fonte, &pa_context_get_source_info_list, e);
}

std::optional<InfoEntrada> Conexao::fluxo(uint32_t indice) {
  auto e = em_cache<pa_sink_input_info>(fluxos_sujos_, cache_fluxos_, &de_fluxo, &pa_context_get_sink_input_info_list,
                                        [&](const std::vector<InfoEntrada>& l) {
                                          return achar(l, [&](const InfoEntrada& f) { return f.indice == indice; });
                                        });
  if (e) {
    std::vector<InfoEntrada> um{std::move(*e)};
    completar_processos(um);
    e = std::move(um.front());
  }
  return e;
}

std::optional<std::vector<InfoModulo>> Conexao::modulos() {
  return pedir_lista(&de_modulo, &pa_context_get_module_info_list);
}

namespace {
struct Restauracao final : Conexao::Pedido {
  std::string nome;
  std::optional<EntradaRestauracao> achada;
  static void receber(pa_context*, const pa_ext_stream_restore_info* i, int eol, void* u) {
    auto* p = static_cast<Restauracao*>(u);
    if (eol < 0) {
      p->concluir(false);
    } else if (eol > 0) {
      p->concluir(true);
    } else if (i && i->name && p->nome == i->name) {
      EntradaRestauracao e;
      e.canais = i->channel_map;
      e.volume = i->volume;
      e.mudo = i->mute != 0;
      e.dispositivo = i->device ? i->device : "";
      p->achada = e;
    }
  }
};
}  // namespace

std::optional<std::optional<EntradaRestauracao>> Conexao::restauracao(const std::string& nome) {
  Restauracao p;
  p.nome = nome;
  if (!executar(p, [&](pa_context* c) { return pa_ext_stream_restore_read(c, &Restauracao::receber, &p); }))
    return std::nullopt;
  return p.achada;
}

bool Conexao::tem_restauracao() {
  std::lock_guard g(m_cache_);
  if (restauracao_suja_.exchange(false) || !assinada_) {
    const bool tem = restauracao({}).has_value();
    // A lost connection says nothing of the server's modules.
    if (!viva()) {
      restauracao_suja_ = true;
      return false;
    }
    cache_restauracao_ = tem;
  }
  return cache_restauracao_;
}

bool Conexao::gravar_restauracao(const std::string& nome, const EntradaRestauracao& e) {
  pa_ext_stream_restore_info info{};
  info.name = nome.c_str();
  info.channel_map = e.canais;
  info.volume = e.volume;
  info.device = e.dispositivo.empty() ? nullptr : e.dispositivo.c_str();
  info.mute = e.mudo;
  return pedir([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
    return pa_ext_stream_restore_write(c, PA_UPDATE_REPLACE, &info, 1, 1, cb, u);
  });
}

// Peak streams.

namespace {
// The first value of a new stream comes after one sample at 60 per second,
// 17 ms, so that a meter opened at one 33 ms read has it at the next; from
// then on the stream runs at 30 per second, one value per 33 ms read. The
// server sends each value as it is made (whatever the fragment size), so the
// rate is what wakes the loop: 60 per second woke it twice per read.
constexpr uint32_t taxa_picos_inicial = 60;
constexpr uint32_t taxa_picos = 30;

pa_buffer_attr buffer_picos() {
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(sizeof(float));
  return attr;
}

void ler_picos(pa_stream* s, std::size_t, void* u) {
  auto* e = static_cast<EstadoPico*>(u);
  bool primeiro = false;
  while (pa_stream_readable_size(s) > 0) {
    const void* dados = nullptr;
    std::size_t n = 0;
    if (pa_stream_peek(s, &dados, &n) < 0 || n == 0) return;
    if (dados) {  // a hole has no data and still must be dropped
      float maximo = 0;
      for (std::size_t k = 0; k + sizeof(float) <= n; k += sizeof(float)) {
        float v;
        std::memcpy(&v, static_cast<const uint8_t*>(dados) + k, sizeof v);
        maximo = std::max(maximo, std::fabs(v));
      }
      primeiro = e->receber(std::min(maximo, 1.0f)) || primeiro;
    }
    pa_stream_drop(s);
  }
  if (primeiro)
    if (auto* op = pa_stream_update_sample_rate(s, taxa_picos, nullptr, nullptr)) pa_operation_unref(op);
}

void estado_picos(pa_stream* s, void* u) {
  const auto e = pa_stream_get_state(s);
  if (e == PA_STREAM_FAILED || e == PA_STREAM_TERMINATED) static_cast<EstadoPico*>(u)->encerrar();
}

bool terminado(pa_stream* s) {
  const auto e = pa_stream_get_state(s);
  return e == PA_STREAM_FAILED || e == PA_STREAM_TERMINATED;
}
}  // namespace

std::shared_ptr<EstadoPico> Conexao::medidor(const std::string& fonte, uint32_t entrada) {
  auto t = travar();
  if (!viva()) return nullptr;
  const auto chave = std::make_pair(fonte, entrada);
  if (auto it = medidores_.find(chave); it != medidores_.end()) {
    if (!it->second.fluxo || !terminado(it->second.fluxo)) return it->second.estado;
    // Its device went away and came back under the same name: a new meter.
    fechar(it);
  }
  auto estado = std::make_shared<EstadoPico>();
  medidores_.emplace(chave, Medidor{nullptr, estado});
  return estado;
}

void Conexao::abrir_medidor(const std::shared_ptr<EstadoPico>& e) {
  auto t = travar();
  if (!viva() || e->correndo()) return;
  for (auto& [chave, m] : medidores_) {
    if (m.estado != e) continue;
    if (!abrir_fluxo(chave, m)) e->encerrar();  // read as a failure until a rescan makes a new meter
    return;
  }
}

bool Conexao::abrir_fluxo(const std::pair<std::string, uint32_t>& chave, Medidor& m) {
  const pa_sample_spec amostras{PA_SAMPLE_FLOAT32NE, taxa_picos_inicial, 1};
  pa_stream* s = pa_stream_new(ctx_, "PRAVEX medidor", &amostras, nullptr);
  if (!s) return false;
  pa_stream_set_read_callback(s, &ler_picos, m.estado.get());
  pa_stream_set_state_callback(s, &estado_picos, m.estado.get());
  if (chave.second != PA_INVALID_INDEX) pa_stream_set_monitor_stream(s, chave.second);
  const auto attr = buffer_picos();
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                     PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND | PA_STREAM_VARIABLE_RATE);
  if (pa_stream_connect_record(s, chave.first.c_str(), &attr, flags) < 0) {
    pa_stream_set_read_callback(s, nullptr, nullptr);
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_unref(s);
    return false;
  }
  m.fluxo = s;
  m.estado->definir_correndo(true);
  if (!vigia_medidores_) armar_vigia_medidores();
  return true;
}

void Conexao::fechar_fluxo(Medidor& m) {
  if (!m.fluxo) return;
  pa_stream_set_read_callback(m.fluxo, nullptr, nullptr);
  pa_stream_set_state_callback(m.fluxo, nullptr, nullptr);
  pa_stream_disconnect(m.fluxo);
  pa_stream_unref(m.fluxo);
  m.fluxo = nullptr;
  m.estado->definir_correndo(false);
}

Conexao::Medidores::iterator Conexao::fechar(Medidores::iterator it) {
  it->second.estado->encerrar();
  fechar_fluxo(it->second);
  return medidores_.erase(it);
}

void Conexao::fechar_medidor(uint32_t entrada) {
  // On the loop's thread, under its lock.
  for (auto it = medidores_.begin(); it != medidores_.end();) it = it->first.second == entrada ? fechar(it) : ++it;
}

// The watch is armed only while a stream runs: with every meter closed the
// loop has no timer of its own and sleeps until the server speaks.
void Conexao::armar_vigia_medidores() {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(ml_);
  timeval quando{};
  pa_timeval_add(pa_gettimeofday(&quando),
                 static_cast<pa_usec_t>(std::chrono::microseconds(opcoes_.ocioso_medidor).count()));
  if (!vigia_medidores_)
    vigia_medidores_ = api->time_new(api, &quando, &Conexao::ao_vigiar_medidores, this);
  else
    api->time_restart(vigia_medidores_, &quando);
}

void Conexao::ao_vigiar_medidores(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* u) {
  auto* self = static_cast<Conexao*>(u);
  const auto desde = std::chrono::steady_clock::now() - self->opcoes_.ocioso_medidor;
  bool algum = false;
  for (auto& [chave, m] : self->medidores_) {
    if (!m.fluxo) continue;
    if (m.estado->lido_desde(desde) && !terminado(m.fluxo))
      algum = true;
    else
      self->fechar_fluxo(m);
  }
  if (algum) {
    self->armar_vigia_medidores();
  } else {
    api->time_free(e);
    self->vigia_medidores_ = nullptr;
  }
}

// The server.

Servidor::Servidor(OpcoesPulse opcoes)
    : opcoes_(std::move(opcoes)),
      procura_({.abrir = [this] { return tentar(); },
                .viva = [](Conexao& c) { return c.viva(); },
                .servico = "áudio",
                .ausente = "nenhum servidor de som respondeu; procurando",
                .perdido = "o servidor de som se perdeu; procurando",
                .base = opcoes_.intervalo_reconexao}) {}

std::shared_ptr<Conexao> Servidor::conexao() { return procura_.atual(); }

std::shared_ptr<Conexao> Servidor::conectar() { return procura_.aguardar(opcoes_.prazo_conexao); }

// On the search's thread: one attempt, waited for up to the connection's
// time-out; a server that hangs is dropped and tried again later.
std::shared_ptr<Conexao> Servidor::tentar() {
  auto c = Conexao::abrir(opcoes_);
  if (!c || !c->aguardar(opcoes_.prazo_conexao)) return nullptr;
  auto info = c->servidor();
  if (!info) return nullptr;
  std::fprintf(stderr, "áudio: servidor de som %s %s\n", info->nome.c_str(), info->versao.c_str());
  return c;
}

// Numbers and names.

float escalar_de(const pa_cvolume& v) {
  if (!pa_cvolume_valid(&v)) return 0.0f;
  const double x = static_cast<double>(pa_cvolume_max(&v)) / PA_VOLUME_NORM;
  return static_cast<float>(std::clamp(x, 0.0, 1.0));
}

pa_volume_t volume_de(float x) {
  const double v = std::isfinite(x) ? std::clamp(static_cast<double>(x), 0.0, 1.0) : 0.0;
  return static_cast<pa_volume_t>(std::lround(v * PA_VOLUME_NORM));
}

bool nome_seguro(const std::string& nome) {
  if (nome.empty() || nome.size() > 512) return false;
  return std::all_of(nome.begin(), nome.end(), [](unsigned char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '.' ||
           ch == '-' || ch == ':' || ch == '@';
  });
}

}  // namespace plataforma::nativo::pulse

namespace plataforma::nativo {

std::optional<ServicosPulse> criar_servicos_pulse(const OpcoesPulse& opcoes) {
  auto s = std::make_shared<pulse::Servidor>(opcoes);
  auto c = s->conectar();
  if (!c) return std::nullopt;
  auto info = c->servidor();
  if (!info) return std::nullopt;
  return ServicosPulse{pulse::criar_audio(s, opcoes.nomes), pulse::criar_politica(s), pulse::criar_captura(s),
                       pulse::criar_som(s), info->nome + " " + info->versao};
}

ServicosPulse procurar_servicos_pulse(const OpcoesPulse& opcoes) {
  auto s = std::make_shared<pulse::Servidor>(opcoes);
  return ServicosPulse{
      pulse::criar_audio(s, opcoes.nomes), pulse::criar_politica(s), pulse::criar_captura(s), pulse::criar_som(s), {}};
}

}  // namespace plataforma::nativo
