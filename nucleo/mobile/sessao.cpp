#include "nucleo/mobile/sessao.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/mensagens/pedidos.h"
#include "nucleo/mobile/protocolo.h"
#include "nucleo/mobile/servidor.h"

namespace mobile {

namespace {

constexpr std::size_t max_id = 64;
constexpr std::size_t max_nome = 60;
constexpr std::size_t bytes_token = 32;
// Refused PINs that close the pairing window, from whatever addresses: a
// guesser's odds stay at 3 in 900000 a window. A peer may thus shut the
// window on the real phone; the user opens it again.
constexpr uint32_t max_tentativas_pin = 3;
// Refused tokens an address may send before it is turned away, then for
// 1 s, 2 s, 4 s ... up to 5 min after each further one.
constexpr uint32_t chaves_livres = 3;
constexpr std::chrono::seconds max_espera_chave{300};
constexpr std::size_t max_enderecos_recusados = 1024;
// Messages read ahead of the controller on one connection. Volume commands
// for one target wait as one (the newest, which answers for all); at the
// limit the reader stops reading, so the phone's socket fills and TCP holds
// the phone back: no message is ever dropped.
constexpr std::size_t max_pendentes = 64;

constexpr std::string_view texto_grande = "mensagem grande demais";
constexpr std::string_view texto_proibido = "Comando não permitido.";
constexpr std::string_view texto_pin_errado = "PIN incorreto.";
constexpr std::string_view texto_procura_fechada = "Abra a procura no PRAVEX do PC.";
constexpr std::string_view texto_chave_recusada = "Digite o PIN de novo.";
constexpr std::string_view texto_pareado = "Dispositivo pareado.";
constexpr std::string_view texto_sem_token = "Não foi possível criar a chave do celular. Tente de novo.";

void anotar(const PonteCelular& p, std::string_view m) { erros::anotar(p.sistema, m); }

mensagens::RespostaComando pedir(const PonteCelular& p, const std::string& nome, json::Valor params) {
  if (!p.comando) return std::unexpected(std::string(mensagens::sem_resposta));
  return p.comando(nome, std::move(params));
}

// The phone's socket as a byte stream. Reads of a connection that has not
// paired stop at its deadline, however the bytes trickle in; writes come from
// both of the connection's threads, one at a time.
class CanalSocket final : public CanalBytes {
 public:
  CanalSocket(plataforma::ConexaoTcp& s, std::chrono::steady_clock::time_point prazo) : s_(s), prazo_(prazo) {}
  // Through a buffer: a frame is read as its header, mask and payload, which
  // would be three reads of the socket each; most now take none.
  std::optional<std::size_t> ler(std::span<uint8_t> b) override {
    if (b.empty()) return 0;
    // Bytes that came before the deadline are not taken after it either.
    if (com_prazo_.load() && std::chrono::steady_clock::now() >= prazo_) return std::nullopt;
    if (inicio_ == fim_) {
      if (b.size() >= buffer_.size()) return ler_socket(b);
      const auto n = ler_socket(buffer_);
      if (!n || *n == 0) return n;
      inicio_ = 0;
      fim_ = *n;
    }
    const auto n = std::min(b.size(), fim_ - inicio_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(inicio_), n, b.begin());
    inicio_ += n;
    return n;
  }
  bool escrever(std::span<const uint8_t> d) override {
    std::lock_guard t(escrita_);
    while (!d.empty()) {
      auto r = s_.escrever(d);
      if (!r || *r == 0) return false;
      d = d.subspan(*r);
    }
    return true;
  }
  // The connection paired: from now on reads wait without limit.
  void sem_prazo() { com_prazo_ = false; }

 private:
  std::optional<std::size_t> ler_socket(std::span<uint8_t> b) {
    for (;;) {
      const bool com_prazo = com_prazo_.load();
      if (com_prazo) {
        const auto resta = std::chrono::ceil<std::chrono::milliseconds>(prazo_ - std::chrono::steady_clock::now());
        if (resta.count() <= 0) return std::nullopt;
        (void)s_.definir_prazo_recepcao(resta);
      } else if (!sem_prazo_aplicado_) {
        (void)s_.definir_prazo_recepcao(std::nullopt);
        sem_prazo_aplicado_ = true;
      }
      auto r = s_.ler(b);
      // A read that began before the pairing ended its deadline goes on.
      if (!r && r.error().tipo == plataforma::ErroRede::tempo_esgotado && !com_prazo_.load()) continue;
      if (!r) return std::nullopt;
      return *r;
    }
  }

  plataforma::ConexaoTcp& s_;
  std::chrono::steady_clock::time_point prazo_;
  std::atomic<bool> com_prazo_{true};
  // The reading side's own: the upgrade's, then the reader thread's.
  bool sem_prazo_aplicado_ = false;
  std::array<uint8_t, 4096> buffer_{};
  std::size_t inicio_ = 0, fim_ = 0;  // the bytes read and not yet taken
  std::mutex escrita_;
};

// A message read and not yet handled.
struct Pendente {
  json::Valor mensagem;
  std::string alvo_volume;    // a volume command's target; empty for anything else
  uint32_t substituidos = 0;  // earlier volume commands for that target it answers for
};

// The target of a volume command ("canal:1", "mic"), or "" for any other message.
std::string alvo_volume(const json::Valor& m) {
  if (m["type"] != "command") return {};
  const auto nome = texto_de(json::membro(m, "command"));
  if (nome == "canal_volume") return "canal:" + texto_de(json::membro(m, "indice"));
  if (nome == "mic_volume") return "mic";
  return {};
}

// The messages between the connection's reader and its executor.
class FilaPendentes {
 public:
  // False once the executor has gone.
  bool por(json::Valor m) {
    Pendente p{std::move(m), {}, 0};
    p.alvo_volume = alvo_volume(p.mensagem);
    std::unique_lock t(trava_);
    if (!p.alvo_volume.empty()) {
      // The newest wins, in the newest's place; never across a message that
      // is not a command (a "pair" changes what commands mean).
      for (auto it = fila_.rbegin(); it != fila_.rend(); ++it) {
        if (it->mensagem["type"] != "command") break;
        if (it->alvo_volume == p.alvo_volume) {
          p.substituidos = it->substituidos + 1;
          fila_.erase(std::next(it).base());
          break;
        }
      }
    }
    sinal_.wait(t, [&] { return fechada_ || fila_.size() < max_pendentes; });
    if (fechada_) return false;
    fila_.push_back(std::move(p));
    sinal_.notify_all();
    return true;
  }
  // The next message; nothing once the reader has ended and all it read is
  // handled, or the executor has gone.
  std::optional<Pendente> tirar() {
    std::unique_lock t(trava_);
    sinal_.wait(t, [&] { return fechada_ || fim_leitura_ || !fila_.empty(); });
    if (fechada_ || fila_.empty()) return std::nullopt;
    auto p = std::move(fila_.front());
    fila_.pop_front();
    sinal_.notify_all();
    return p;
  }
  void terminar_leitura(FimLeitura fim) {
    std::lock_guard t(trava_);
    fim_leitura_ = fim;
    sinal_.notify_all();
  }
  void fechar() {
    std::lock_guard t(trava_);
    fechada_ = true;
    sinal_.notify_all();
  }
  std::optional<FimLeitura> fim_leitura() {
    std::lock_guard t(trava_);
    return fim_leitura_;
  }

 private:
  std::mutex trava_;
  std::condition_variable sinal_;
  std::deque<Pendente> fila_;
  std::optional<FimLeitura> fim_leitura_;
  bool fechada_ = false;
};

bool enviar_bytes(CanalBytes& c, std::string_view s) {
  return c.escrever({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

bool enviar_texto(CanalBytes& c, const json::Valor& mensagem) {
  return enviar_bytes(c, codificar_quadro(json::compacto(mensagem), 1));
}

// The locked half of closing the pairing window; true when the service must
// stop as well (no trusted phone keeps it).
bool fechar_procura_travado(EstadoPonte& e) {
  e.prazo_procura.reset();
  e.pin.reset();
  acordar_servico_travado(e);
  return !(e.ligada && !e.confiaveis.empty());
}

// With the lock held: one more refused token from the address.
void recusar_chave_travado(EstadoPonte& e, const std::string& chave) {
  const auto agora = std::chrono::steady_clock::now();
  if (e.recusas_chave.size() >= max_enderecos_recusados && !e.recusas_chave.contains(chave))
    std::erase_if(e.recusas_chave, [&](const auto& r) { return r.second.bloqueada_ate <= agora; });
  auto& r = e.recusas_chave[chave];
  ++r.falhas;
  if (r.falhas < chaves_livres) return;
  const auto passos = std::min<uint32_t>(r.falhas - chaves_livres, 9);
  r.bloqueada_ate = agora + std::min<std::chrono::seconds>(std::chrono::seconds(1u << passos), max_espera_chave);
}

void terminar_fechamento(const PonteCelular& p, bool parar_servico) {
  if (parar_servico) parar_descoberta(p);
  avisar(p);
}

enum class Seguir { sim, nao };

// The phone's "command": forwarded to the controller, answered by "result"
// (once more for every earlier volume command it stood for).
Seguir tratar_comando(const PonteCelular& p, CanalBytes& canal, const json::Valor& m, uint32_t substituidos) {
  const auto nome = texto_de(json::membro(m, "command"));
  json::Valor r{{"type", "result"}, {"command", nome}};
  // Internal commands such as "__mobile_confiaveis" stay out of the phone's reach.
  if (nome.starts_with("_")) {
    r["ok"] = false;
    r["message"] = texto_proibido;
  } else {
    auto v = pedir(p, nome, m);
    r["ok"] = v.has_value();
    if (v)
      r["data"] = std::move(*v);
    else
      r["message"] = v.error();
  }
  const auto texto = codificar_quadro(json::compacto(r), 1);
  for (uint32_t i = 0; i <= substituidos; ++i)
    if (!enviar_bytes(canal, texto)) return Seguir::nao;
  return Seguir::sim;
}

Seguir recusar(CanalBytes& canal, Conexao& c, json::Valor resposta) {
  c.autorizado = false;
  (void)enviar_texto(canal, resposta);
  return Seguir::nao;
}

// The phone's "pair": by stored token, or by the PIN of the open window.
Seguir tratar_par(const PonteCelular& p, plataforma::ConexaoTcp& socket, CanalSocket& canal, Conexao& c,
                  const json::Valor& m) {
  auto& e = *p.estado;
  c.id_celular = utf::prefixo_caracteres(texto_de(json::membro(m, "device")), max_id);
  const auto* token = json::membro(m, "token");
  std::optional<std::string> novo_token;

  if (!c.id_celular.empty() && token && token->is_string() && !token->get_ref<const std::string&>().empty()) {
    bool barrado;
    {
      std::lock_guard t(e.trava);
      barrado = endereco_barrado_travado(e, c.chave_par);
    }
    // An address in its back-off gets no test of its token at all.
    c.autorizado = !barrado && token_confere(p, c.id_celular, token->get<std::string>());
    if (!c.autorizado) {
      uint32_t n;
      {
        std::lock_guard t(e.trava);
        n = ++e.chaves_recusadas;
        recusar_chave_travado(e, c.chave_par);
      }
      anotar(p, fmt::format("[mobile] chave não reconhecida ({}) de {}", n, c.texto_par));
      return recusar(
          canal, c,
          {{"type", "pair_result"}, {"paired", false}, {"esquecido", true}, {"message", texto_chave_recusada}});
    }
    std::lock_guard t(e.trava);
    e.recusas_chave.erase(c.chave_par);
  } else {
    // Window, attempt count, comparison and the count of a failure in one
    // critical section, before anything is sent: a phone that hangs up
    // right after a guess gets no extra tries.
    const auto agora = p.sistema.relogio->monotonico();
    bool aberta, confere = false, fechar = false, parar_servico = false;
    uint32_t n = 0;
    {
      std::lock_guard t(e.trava);
      // Closed at the third refusal, so no fourth guess is ever compared,
      // however many are in flight at once.
      aberta = procura_aberta(e, agora);
      if (aberta) {
        confere = pin_confere(m, e.pin);
        if (!confere) {
          n = ++e.tentativas_pin;
          if (n >= max_tentativas_pin) {
            fechar = true;
            parar_servico = fechar_procura_travado(e);
          }
        }
      }
    }
    if (!confere) {
      if (aberta) anotar(p, fmt::format("[mobile] PIN incorreto ({}) de {}", n, c.texto_par));
      recusar(
          canal, c,
          {{"type", "pair_result"}, {"paired", false}, {"message", aberta ? texto_pin_errado : texto_procura_fechada}});
      if (fechar) terminar_fechamento(p, parar_servico);
      return Seguir::nao;
    }
    c.autorizado = true;
    if (!c.id_celular.empty()) {
      const auto nome = utf::prefixo_caracteres(texto_de(json::membro(m, "nome")), max_nome);
      novo_token = parear(p, c.id_celular, nome);
      if (!novo_token) {
        anotar(p, "[mobile] o gerador aleatório falhou; o celular não foi pareado");
        return recusar(canal, c, {{"type", "pair_result"}, {"paired", false}, {"message", texto_sem_token}});
      }
    }
  }

  json::Valor ok{{"type", "pair_result"}, {"paired", true}, {"message", texto_pareado}};
  if (novo_token) ok["token"] = *novo_token;
  if (!enviar_texto(canal, ok)) return Seguir::nao;

  // Registered as the connected phone; the previous one's connection ends.
  auto dup = socket.duplicar();
  if (!dup) return Seguir::nao;
  std::unique_ptr<plataforma::ConexaoTcp> anterior, vaga;
  {
    std::lock_guard t(e.trava);
    anterior = std::exchange(e.socket_celular, std::move(*dup));
    e.endereco_celular = c.par;
    e.celular_conectado = c.texto_par;
    lembrar_pareado_travado(e, c.chave_par);
    vaga = soltar_vaga_travado(e, c);
  }
  vaga.reset();
  canal.sem_prazo();
  if (anterior) anterior->encerrar();
  anterior.reset();
  fechar_procura(p);
  anotar(p, fmt::format("[mobile] celular conectado: {}", c.texto_par));

  auto estado = pedir(p, "get_state", json::Valor::object());
  json::Valor msg{{"type", "state"}, {"data", estado ? std::move(*estado) : json::Valor()}};
  return enviar_texto(canal, msg) ? Seguir::sim : Seguir::nao;
}

// Whether the connected-phone slot still holds this connection.
bool ainda_registrada(const PonteCelular& p, const Conexao& c) {
  std::lock_guard t(p.estado->trava);
  return p.estado->socket_celular && p.estado->endereco_celular == c.par;
}

// One message on the executor's side; Seguir::nao ends the connection.
Seguir tratar(const PonteCelular& p, plataforma::ConexaoTcp& socket, CanalSocket& canal, Conexao& c,
              const Pendente& pendente) {
  const auto& m = pendente.mensagem;
  const auto& tipo = m["type"].get_ref<const std::string&>();
  if (tipo == "command") {
    if (c.autorizado) return tratar_comando(p, canal, m, pendente.substituidos);
  } else if (tipo == "forget") {
    if (!c.autorizado) return Seguir::sim;
    if (!c.id_celular.empty()) esquecer_celular(p, c.id_celular);
    return Seguir::nao;
  } else if (tipo == "pair") {
    return tratar_par(p, socket, canal, c, m);
  }
  return Seguir::sim;
}

}  // namespace

bool endereco_barrado_travado(const EstadoPonte& e, const std::string& chave) {
  const auto it = e.recusas_chave.find(chave);
  return it != e.recusas_chave.end() && std::chrono::steady_clock::now() < it->second.bloqueada_ate;
}

std::unique_ptr<plataforma::ConexaoTcp> soltar_vaga_travado(EstadoPonte& e, Conexao& c) {
  if (!c.sem_par) return nullptr;
  c.sem_par = false;
  const auto vaga = e.vagas_sem_par.find(c.vaga);
  if (vaga == e.vagas_sem_par.end()) return nullptr;  // taken by the listener, counts and all
  auto socket = std::move(vaga->second.socket);
  e.vagas_sem_par.erase(vaga);
  --e.conexoes_sem_par;
  if (const auto it = e.sem_par_por_endereco.find(c.chave_par); it != e.sem_par_por_endereco.end() && --it->second == 0)
    e.sem_par_por_endereco.erase(it);
  return socket;
}

std::expected<void, std::string> sessao_websocket(const PonteCelular& p, plataforma::ConexaoTcp& socket, Conexao& c) {
  CanalSocket canal(socket, c.prazo);
  const auto pedido = coletar_pedido(canal);
  if (!pedido) return {};
  const auto resposta = responder_upgrade(ler_pedido(*pedido), c.host_local, c.porta_local);
  if (!enviar_bytes(canal, resposta.texto)) return std::unexpected("falha ao responder ao pedido de conexão");
  if (!resposta.aceito) return {};
  {
    std::lock_guard t(p.estado->trava);
    if (const auto v = p.estado->vagas_sem_par.find(c.vaga); c.sem_par && v != p.estado->vagas_sem_par.end())
      v->second.com_upgrade = true;
  }

  // One thread reads ahead (answering pings on the way), this one handles
  // the messages: a phone that sends faster than the controller answers
  // fills the bounded queue, where its volume commands merge, rather than
  // the socket's buffers.
  FilaPendentes fila;
  std::thread leitor;
  try {
    leitor = std::thread([&] {
      std::string bruta;
      for (;;) {
        const auto fim = ler_mensagem(canal, bruta);
        if (fim != FimLeitura::mensagem) return fila.terminar_leitura(fim);
        auto m = ler_json_mensagem(bruta);
        if (m && !fila.por(std::move(*m))) return;
      }
    });
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  while (auto pendente = fila.tirar()) {
    // What a registered phone sent before the bridge closed its connection
    // (switched off, or another phone took the place) is not run any more.
    if (!c.sem_par && !ainda_registrada(p, c)) break;
    if (tratar(p, socket, canal, c, *pendente) == Seguir::nao) break;
  }
  fila.fechar();
  socket.encerrar();  // the reader's blocked read ends
  leitor.join();
  if (fila.fim_leitura() == FimLeitura::grande_demais) return std::unexpected(std::string(texto_grande));
  return {};
}

bool token_confere(const PonteCelular& p, const std::string& id, const std::string& token) {
  const auto h = sha256_hex(token);
  std::lock_guard t(p.estado->trava);
  bool achou = false;
  for (const auto& c : p.estado->confiaveis)
    achou |= c.id == id && c.hash.size() == h.size() && CRYPTO_memcmp(c.hash.data(), h.data(), h.size()) == 0;
  return achou;
}

bool pin_confere(const json::Valor& m, const std::optional<std::string>& pin) {
  return pin && texto_de(json::membro(m, "pin")) == *pin;
}

void fechar_procura(const PonteCelular& p) {
  bool parar_servico;
  {
    std::lock_guard t(p.estado->trava);
    parar_servico = fechar_procura_travado(*p.estado);
  }
  terminar_fechamento(p, parar_servico);
}

std::optional<std::string> parear(const PonteCelular& p, const std::string& id, const std::string& nome) {
  const auto bytes = bytes_aleatorios(p, bytes_token);
  if (!bytes) return std::nullopt;
  auto token = base64_url(*bytes);
  const auto hash = sha256_hex(token);
  {
    std::lock_guard t(p.estado->trava);
    auto& l = p.estado->confiaveis;
    std::erase_if(l, [&](const CelularConfiavel& c) { return c.id == id; });
    l.push_back({id, hash, json::Valor(nome)});
    if (l.size() > max_confiaveis) l.erase(l.begin(), l.end() - max_confiaveis);
  }
  salvar_confiaveis(p);
  return token;
}

void esquecer_celular(const PonteCelular& p, const std::string& id) {
  std::size_t removidos;
  {
    std::lock_guard t(p.estado->trava);
    removidos = std::erase_if(p.estado->confiaveis, [&](const CelularConfiavel& c) { return c.id == id; });
    if (removidos > 0) acordar_servico_travado(*p.estado);  // the last one may have kept the service
  }
  if (removidos == 0) return;
  salvar_confiaveis(p);
  anotar(p, "[mobile] celular esquecido (desconectou pelo celular)");
}

void salvar_confiaveis(const PonteCelular& p) {
  json::Valor lista = json::Valor::array();
  for (auto& c : lista_confiaveis(p)) lista.push_back(std::move(c));
  auto r = pedir(p, "__mobile_confiaveis", json::Valor{{"lista", std::move(lista)}});
  if (!r) anotar(p, fmt::format("[mobile] não guardou os celulares: {}", r.error()));
}

}  // namespace mobile
