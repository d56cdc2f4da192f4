#include "nucleo/mobile/servidor.h"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <exception>
#include <list>
#include <map>
#include <thread>
#include <unordered_map>
#include <utility>

#include "nucleo/erros/registro.h"
#include "nucleo/mobile/protocolo.h"
#include "nucleo/mobile/sessao.h"
#include "nucleo/sistema/computador.h"

namespace mobile {

namespace {

constexpr uint64_t segundos_procura = 30;
constexpr int fila_escuta = 128;
// The serving threads wait on their sockets and on their signal, which a
// stop raises, so a stopped generation lets its ports go at once; a receive
// that finds its datagram gone still ends within this.
constexpr std::chrono::milliseconds prazo_descoberta{100};
// How long a start waits for the threads of an earlier generation to close
// their sockets, rather than report the port as taken by ourselves.
constexpr std::chrono::milliseconds espera_geracao_antiga{500};
constexpr std::size_t buffer_descoberta = 512;
// Connections that have not paired are served at most this many at once, so
// that a flood of them cannot exhaust the program's threads, and at most
// max_sem_par_por_endereco from one address. A new connection past the
// address's limit takes the place of that address's oldest. Past the total
// it takes the place of another address's connection, first one that has
// not finished its upgrade in 2 s, else one of the address holding the
// most, the oldest among equals; but never one younger than prazo_chance,
// which has not yet had its chance to present a token: the newcomer is then
// refused. Hosts that hold every place and take it back at once cannot so
// push a phone's new connection out before it pairs, whatever their
// addresses. A newcomer from an address that has paired before may take a
// young one's place too, since more hosts than places could otherwise keep
// every place young for as long as they like.
constexpr uint32_t max_sem_par = 16;
constexpr uint32_t max_sem_par_por_endereco = 4;
constexpr std::chrono::seconds prazo_upgrade{2};
// Discovery answers one address at most this many times per second: the
// reply is larger than the request, and the sender's address is not proven.
// The addresses are remembered least recently asked first out, and all the
// replies of a second are bounded twice over: one budget for addresses the
// responder has not seen lately, one for those asking again. A flood from
// forged addresses, each new, spends only the first; the real phone's
// second try draws on the other. An address that has paired is answered
// within its own rate whatever the budgets say.
constexpr uint32_t max_respostas_por_segundo = 10;
constexpr std::size_t max_enderecos_descoberta = 16384;
constexpr uint32_t respostas_novos_por_segundo = 200;
constexpr uint32_t respostas_conhecidos_por_segundo = 200;

constexpr std::string_view texto_em_uso = "porta em uso";
constexpr std::string_view texto_sem_pin = "O gerador aleatório do sistema falhou; o PIN não foi criado.";

std::string texto_falha(const plataforma::FalhaRede& f) {
  return f.tipo == plataforma::ErroRede::em_uso ? std::string(texto_em_uso) : f.texto;
}

void anotar(const PonteCelular& p, std::string_view m) { erros::anotar(p.sistema, m); }

// An exception never leaves a thread body: it is logged as a panic would be
// and ends only that thread.
template <typename F>
void corpo_protegido(const PonteCelular& p, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    anotar(p, fmt::format("falha: {}", e.what()));
  } catch (...) {
    anotar(p, "falha: exceção desconhecida");
  }
}

// A serving thread has closed its socket.
void fim_de_thread(const PonteCelular& p) {
  {
    std::lock_guard t(p.estado->trava);
    --p.estado->threads_servindo;
  }
  p.estado->fim_servico.notify_all();
}

// The fields of a stopped service, with the lock held.
void parar_travado(EstadoPonte& e) {
  e.ativa = false;
  e.geracao = 0;
  e.prazo_procura.reset();
  e.pin.reset();
  acordar_servico_travado(e);
  e.sinais_servico.clear();
}

std::chrono::nanoseconds nanos(plataforma::Instante i) {
  return std::chrono::seconds(i.segundos) + std::chrono::nanoseconds(i.nanos);
}

// How long a serving thread may wait on its socket before its test can
// change by itself: until the pairing window's end while it is open, with
// no limit otherwise (every other change raises the thread's signal).
std::optional<std::chrono::nanoseconds> espera_servico(const PonteCelular& p) {
  plataforma::Relogio& relogio = *p.sistema.relogio;
  const auto agora = relogio.monotonico();
  std::optional<plataforma::Instante> fim;
  {
    std::lock_guard t(p.estado->trava);
    fim = p.estado->prazo_procura;
  }
  if (!fim || agora >= *fim) return std::nullopt;
  return relogio.espera_externa(nanos(*fim) - nanos(agora));
}

// Lowers the thread's signal, then tests: a change made after the test
// raises it again, and the next wait ends at once.
bool seguir_servindo(const PonteCelular& p, uint64_t g, plataforma::SinalRede& sinal) {
  sinal.baixar();
  return esta_ativa(p, g);
}

// Stops the service when generation `g` is still the current one (tested and
// stopped in one critical section, so a newer generation is never stopped),
// with the reason when one is given.
void parar_geracao(const PonteCelular& p, uint64_t g, std::optional<std::string> erro = std::nullopt) {
  {
    std::lock_guard t(p.estado->trava);
    if (p.estado->geracao != g) return;
    parar_travado(*p.estado);
    if (erro) p.estado->erro = std::move(erro);
  }
  avisar(p);
}

// One second's count of replies.
struct Cota {
  std::chrono::steady_clock::time_point inicio{};
  uint32_t usadas = 0;
  bool tomar(std::chrono::steady_clock::time_point agora, uint32_t limite) {
    if (agora - inicio >= std::chrono::seconds(1)) *this = {agora, 0};
    if (usadas >= limite) return false;
    ++usadas;
    return true;
  }
};

class OrcamentoDescoberta {
 public:
  template <typename Pareado>
  bool pode_responder(const std::string& chave, std::chrono::steady_clock::time_point agora, Pareado&& pareado) {
    auto it = enderecos_.find(chave);
    const bool conhecido = it != enderecos_.end();
    if (conhecido) {
      ordem_.splice(ordem_.begin(), ordem_, it->second.posicao);
    } else {
      if (enderecos_.size() >= max_enderecos_descoberta) {
        enderecos_.erase(ordem_.back());
        ordem_.pop_back();
      }
      ordem_.push_front(chave);
      it = enderecos_.emplace(chave, Endereco{ordem_.begin(), {}}).first;
    }
    if (!it->second.cota.tomar(agora, max_respostas_por_segundo)) return false;
    return (conhecido ? conhecidos_.tomar(agora, respostas_conhecidos_por_segundo)
                      : novos_.tomar(agora, respostas_novos_por_segundo)) ||
           pareado();
  }

 private:
  struct Endereco {
    std::list<std::string>::iterator posicao;
    Cota cota;
  };
  std::list<std::string> ordem_;  // most recently asked first
  std::unordered_map<std::string, Endereco> enderecos_;
  Cota novos_, conhecidos_;
};

void thread_descoberta(PonteCelular p, std::unique_ptr<plataforma::SocketUdp> socket,
                       std::shared_ptr<plataforma::SinalRede> sinal, uint64_t g) {
  const auto resposta = json::compacto(json::Valor{{"name", sistema::nome_pc(p.sistema)},
                                                   {"port", p.opcoes.servidor.porta},
                                                   {"pravex", true},
                                                   {"protocol", 3},
                                                   {"type", "pravex_bridge"}});
  const std::span<const uint8_t> bytes_resposta(reinterpret_cast<const uint8_t*>(resposta.data()), resposta.size());
  std::array<uint8_t, buffer_descoberta> buffer{};
  OrcamentoDescoberta orcamento;
  while (seguir_servindo(p, g, *sinal)) {
    if (auto w = socket->esperar(*sinal, espera_servico(p)); !w) {
      if (w.error().tipo == plataforma::ErroRede::bloquearia) continue;
      break;
    }
    auto r = socket->receber(buffer);
    if (!r) {
      using plataforma::ErroRede;
      // A datagram longer than the buffer is someone else's; it is dropped.
      if (r.error().tipo == ErroRede::tempo_esgotado || r.error().tipo == ErroRede::bloquearia ||
          r.error().tipo == ErroRede::grande_demais)
        continue;
      break;
    }
    const auto texto = utf8_corrigido({reinterpret_cast<const char*>(buffer.data()), r->tamanho});
    const auto pedido = aparar(texto);
    if (pedido != "PRAVEX_DISCOVER_V2" && pedido != "PRAVEX_DISCOVER") continue;
    if (!endereco_local(r->origem)) continue;
    const auto chave = chave_endereco(r->origem);
    // The lock only once the budgets are spent, which a flood does.
    const auto pareado = [&] {
      std::lock_guard t(p.estado->trava);
      return endereco_pareado_travado(*p.estado, chave);
    };
    if (orcamento.pode_responder(chave, std::chrono::steady_clock::now(), pareado))
      (void)socket->enviar(bytes_resposta, r->origem);
  }
  parar_geracao(p, g);
}

void thread_cliente(PonteCelular p, std::unique_ptr<plataforma::ConexaoTcp> socket, Conexao c) {
  (void)sessao_websocket(p, *socket, c);
  socket->encerrar();
  // The slot is cleared whenever it still holds this connection: a phone
  // whose later "pair" was refused must not stay shown as connected.
  std::unique_ptr<plataforma::ConexaoTcp> dele, vaga;
  {
    std::lock_guard t(p.estado->trava);
    auto& e = *p.estado;
    vaga = soltar_vaga_travado(e, c);
    if (e.socket_celular && e.endereco_celular == c.par) {
      dele = std::move(e.socket_celular);
      e.endereco_celular.reset();
      e.celular_conectado.reset();
    }
  }
  if (dele) {
    dele.reset();
    anotar(p, "[mobile] celular desconectado");
    avisar(p);
  }
}

// With the lock held: whether a new connection from `chave` has a place.
// When it would pass a limit it takes the place of an older unpaired one (see
// max_sem_par), whose socket goes to `desalojada` for the caller to close
// after the lock; false when none may be closed.
bool abrir_vaga_travado(EstadoPonte& e, const std::string& chave, std::chrono::steady_clock::time_point agora,
                        std::chrono::milliseconds prazo_chance, std::unique_ptr<plataforma::ConexaoTcp>& desalojada) {
  const auto cheio = e.sem_par_por_endereco.find(chave);
  const bool endereco_cheio = cheio != e.sem_par_por_endereco.end() && cheio->second >= max_sem_par_por_endereco;
  if (!endereco_cheio && e.conexoes_sem_par < max_sem_par) return true;
  const bool pareado = !endereco_cheio && endereco_pareado_travado(e, chave);
  // Only a connection whose duplicate exists can be closed from here.
  std::map<std::string, uint32_t> fechaveis;
  for (const auto& [n, v] : e.vagas_sem_par)
    if (v.socket) ++fechaveis[v.chave];
  // The lower the rank the sooner a connection goes; -1: it stays.
  const auto nivel = [&](const VagaSemPar& v) {
    if (!v.socket || (endereco_cheio && v.chave != chave)) return -1;
    const auto idade = agora - v.inicio;
    if (!v.com_upgrade && idade >= prazo_upgrade) return 0;
    if (endereco_cheio || idade >= prazo_chance) return 1;
    if (pareado && !endereco_pareado_travado(e, v.chave)) return 2;
    return -1;
  };
  // Among equals the oldest: the map runs oldest first and only a strictly
  // better one replaces the choice.
  auto vitima = e.vagas_sem_par.end();
  int melhor_nivel = -1;
  uint32_t melhor_conta = 0;
  for (auto it = e.vagas_sem_par.begin(); it != e.vagas_sem_par.end(); ++it) {
    const int n = nivel(it->second);
    if (n < 0) continue;
    const uint32_t conta = n == 0 ? 0 : fechaveis[it->second.chave];
    if (vitima == e.vagas_sem_par.end() || n < melhor_nivel || (n == melhor_nivel && conta > melhor_conta)) {
      vitima = it;
      melhor_nivel = n;
      melhor_conta = conta;
    }
  }
  if (vitima == e.vagas_sem_par.end()) return false;
  desalojada = std::move(vitima->second.socket);
  if (const auto it = e.sem_par_por_endereco.find(vitima->second.chave);
      it != e.sem_par_por_endereco.end() && --it->second == 0)
    e.sem_par_por_endereco.erase(it);
  --e.conexoes_sem_par;
  e.vagas_sem_par.erase(vitima);
  return true;
}

void thread_aceitar(PonteCelular p, std::unique_ptr<plataforma::OuvinteTcp> ouvinte,
                    std::shared_ptr<plataforma::SinalRede> sinal, uint64_t g) {
  while (seguir_servindo(p, g, *sinal)) {
    const auto w = ouvinte->esperar(*sinal, espera_servico(p));
    plataforma::ResultadoRede<plataforma::OuvinteTcp::Aceita> r = w ? ouvinte->aceitar({}) : std::unexpected(w.error());
    if (!r) {
      if (r.error().tipo == plataforma::ErroRede::bloquearia) continue;
      // The settings row must not go on showing a PIN no phone can use.
      anotar(p, fmt::format("[mobile] parou de aceitar conexões: {}", r.error().texto));
      parar_geracao(p, g, r.error().texto);
      break;
    }
    (void)r->conexao->definir_bloqueante(true);
    if (!endereco_local(r->par)) continue;
    Conexao c;
    c.par = r->par;
    c.texto_par = plataforma::texto_endereco(r->par);
    c.chave_par = chave_endereco(r->par);
    c.host_local = chave_endereco(r->local);
    c.host_local.resize(c.host_local.rfind(':'));
    c.porta_local = r->local.porta;
    const auto agora = std::chrono::steady_clock::now();
    c.prazo = agora + p.opcoes.prazo_sem_par;
    auto dup = r->conexao->duplicar();
    std::unique_ptr<plataforma::ConexaoTcp> desalojada;
    {
      std::lock_guard t(p.estado->trava);
      auto& e = *p.estado;
      // An address in its back-off after refused tokens is turned away unheard.
      if (endereco_barrado_travado(e, c.chave_par)) continue;
      if (!abrir_vaga_travado(e, c.chave_par, agora, p.opcoes.prazo_chance, desalojada)) continue;
      c.vaga = ++e.proxima_vaga;
      e.vagas_sem_par[c.vaga] = {c.chave_par, agora, false, dup ? std::move(*dup) : nullptr};
      ++e.sem_par_por_endereco[c.chave_par];
      ++e.conexoes_sem_par;
    }
    // Its thread's blocked read ends, and the thread with it.
    if (desalojada) desalojada->encerrar();
    desalojada.reset();
    try {
      std::thread([p, s = std::move(r->conexao), c]() mutable {
        corpo_protegido(p, [&] { thread_cliente(p, std::move(s), std::move(c)); });
      }).detach();
    } catch (const std::exception& e) {
      std::unique_ptr<plataforma::ConexaoTcp> vaga;
      {
        std::lock_guard t(p.estado->trava);
        vaga = soltar_vaga_travado(*p.estado, c);
      }
      anotar(p, fmt::format("[mobile] não iniciou a sessão do celular: {}", e.what()));
      parar_geracao(p, g, e.what());
      break;
    }
  }
}

}  // namespace

bool endereco_local(const plataforma::EnderecoRede& e) {
  const auto& b = e.bytes;
  if (!e.ipv6) {
    return b[0] == 10 || b[0] == 127 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
  }
  bool laco = b[15] == 1;
  for (int i = 0; i < 15; ++i) laco = laco && b[i] == 0;
  return laco || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) || (b[0] & 0xFE) == 0xFC;
}

void abrir_procura(const PonteCelular& ponte) {
  auto& e = *ponte.estado;
  const auto bytes = bytes_aleatorios(ponte, 4);
  const auto agora = ponte.sistema.relogio->monotonico();
  {
    std::lock_guard t(e.trava);
    e.ligada = true;
    e.erro.reset();
    e.tentativas_pin = 0;
    // The serving threads wait for the window's end they knew: this one's comes later.
    acordar_servico_travado(e);
    if (bytes) {
      const uint32_t n = uint32_t{(*bytes)[0]} << 24 | uint32_t{(*bytes)[1]} << 16 | uint32_t{(*bytes)[2]} << 8 |
                         uint32_t{(*bytes)[3]};
      e.pin = std::to_string(n % 900000 + 100000);
      e.prazo_procura = plataforma::Instante{agora.segundos + segundos_procura, agora.nanos};
    } else {
      // No PIN from bytes the generator did not deliver: the window stays shut.
      e.pin.reset();
      e.prazo_procura.reset();
      e.erro = std::string(texto_sem_pin);
    }
  }
  if (!bytes) {
    anotar(ponte, fmt::format("[mobile] {}", texto_sem_pin));
    avisar(ponte);
    return;
  }
  if (!iniciar(ponte)) {
    std::lock_guard t(e.trava);
    e.prazo_procura.reset();
  }
  avisar(ponte);
}

bool iniciar(const PonteCelular& ponte) {
  auto& e = *ponte.estado;
  {
    std::lock_guard t(e.trava);
    if (e.ativa) return true;
  }
  {
    std::unique_lock t(e.trava);
    e.fim_servico.wait_for(t, espera_geracao_antiga, [&] { return e.threads_servindo == 0; });
  }
  auto& rede = *ponte.sistema.rede;
  auto udp = rede.abrir_udp(ponte.opcoes.descoberta);
  auto tcp = rede.ouvir_tcp(ponte.opcoes.servidor, fila_escuta);
  auto sinal_udp = rede.criar_sinal();
  auto sinal_tcp = rede.criar_sinal();
  if (!udp || !tcp || !sinal_udp || !sinal_tcp) {
    // The socket that did open closes with its result.
    const auto texto = texto_falha(!udp         ? udp.error()
                                   : !tcp       ? tcp.error()
                                   : !sinal_udp ? sinal_udp.error()
                                                : sinal_tcp.error());
    {
      std::lock_guard t(e.trava);
      e.erro = texto;
    }
    anotar(ponte, fmt::format("[mobile] não abriu a procura: {}", texto));
    return false;
  }
  (void)(*udp)->definir_prazo_recepcao(prazo_descoberta);

  const uint64_t g = ++*ponte.contador_geracao;
  {
    std::lock_guard t(e.trava);
    e.geracao = g;
    e.ativa = true;
    e.threads_servindo += 2;
    e.sinais_servico = {*sinal_udp, *sinal_tcp};
  }
  int iniciadas = 0;
  try {
    std::thread([p = ponte, s = std::move(*udp), w = std::move(*sinal_udp), g]() mutable {
      pthread_setname_np(pthread_self(), "mobile-descober");  // the system keeps 15 characters
      corpo_protegido(p, [&] { thread_descoberta(p, std::move(s), std::move(w), g); });
      fim_de_thread(p);
    }).detach();
    ++iniciadas;
    std::thread([p = ponte, s = std::move(*tcp), w = std::move(*sinal_tcp), g]() mutable {
      pthread_setname_np(pthread_self(), "mobile-espera");
      corpo_protegido(p, [&] { thread_aceitar(p, std::move(s), std::move(w), g); });
      fim_de_thread(p);
    }).detach();
  } catch (const std::exception& ex) {
    for (int i = iniciadas; i < 2; ++i) fim_de_thread(ponte);
    anotar(ponte, fmt::format("[mobile] não abriu a procura: {}", ex.what()));
    parar_geracao(ponte, g, ex.what());
    return false;
  }
  return true;
}

void parar_descoberta(const PonteCelular& ponte) {
  {
    std::lock_guard t(ponte.estado->trava);
    parar_travado(*ponte.estado);
  }
  avisar(ponte);
}

void parar(const PonteCelular& ponte) {
  std::unique_ptr<plataforma::ConexaoTcp> socket;
  bool havia_celular;
  {
    std::lock_guard t(ponte.estado->trava);
    auto& e = *ponte.estado;
    e.ligada = false;
    socket = std::move(e.socket_celular);
    e.endereco_celular.reset();
    havia_celular = e.celular_conectado.has_value();
    e.celular_conectado.reset();
  }
  parar_descoberta(ponte);
  if (socket) socket->encerrar();  // the phone's blocked read fails and its thread ends
  socket.reset();
  if (havia_celular) avisar(ponte);
}

void iniciar_confiaveis(const PonteCelular& ponte) {
  bool algum;
  {
    std::lock_guard t(ponte.estado->trava);
    ponte.estado->ligada = true;
    algum = !ponte.estado->confiaveis.empty();
  }
  if (!algum) return;
  (void)iniciar(ponte);
  avisar(ponte);
}

}  // namespace mobile
