#pragma once
// The phone bridge's handle and its shared state. The controller and every
// bridge thread hold a copy of the handle; copies share everything. One lock
// guards the state, held only to copy or set fields: no socket call, sleep or
// callback runs under it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/mensagens/mensagens.h"
#include "nucleo/plataforma/rede.h"
#include "nucleo/plataforma/sistema.h"

namespace mobile {

inline constexpr std::size_t max_confiaveis = 8;
inline constexpr std::size_t max_enderecos_pareados = 16;
inline constexpr uint16_t porta_descoberta = 37891;
inline constexpr uint16_t porta_servidor = 37892;

struct CelularConfiavel {
  std::string id;
  std::string hash;  // lower-case hex SHA-256 of the phone's token
  json::Valor nome;  // carried as stored; null when absent
  friend bool operator==(const CelularConfiavel&, const CelularConfiavel&) = default;
};

// The trusted phones of `mobile_confiaveis`: only objects whose `id` and
// `hash` are non-empty texts, at most eight.
std::vector<CelularConfiavel> confiaveis_da_config(const json::Valor& lista);
json::Valor para_json(const CelularConfiavel& c);

// Refused tokens from one address, and until when that address is turned
// away at once.
struct RecusasChave {
  uint32_t falhas = 0;
  std::chrono::steady_clock::time_point bloqueada_ate{};
};

// An unpaired connection as the listener sees it: enough to choose one to
// close when a new connection needs its place.
struct VagaSemPar {
  std::string chave;  // the peer's address without the port
  std::chrono::steady_clock::time_point inicio;
  bool com_upgrade = false;                        // the WebSocket upgrade was answered
  std::unique_ptr<plataforma::ConexaoTcp> socket;  // a duplicate; none when it could not be made
};

struct EstadoPonte {
  std::mutex trava;
  // Everything below is guarded by `trava`.
  std::vector<CelularConfiavel> confiaveis;
  std::optional<std::string> pin;                     // six digits
  std::optional<plataforma::Instante> prazo_procura;  // end of the pairing window
  uint32_t tentativas_pin = 0;                        // PINs compared and refused since the window opened
  uint32_t chaves_recusadas = 0;                      // unknown tokens since start-up, for the log
  // Peer addresses (no port) that paired since start-up, the latest last:
  // they keep a place and a discovery answer under any flood.
  std::vector<std::string> enderecos_pareados;
  std::optional<std::string> celular_conectado;  // "address:port" of the paired phone
  // A duplicate of the paired phone's socket, so that another thread can end
  // that connection while its own thread is blocked in a read.
  std::unique_ptr<plataforma::ConexaoTcp> socket_celular;
  std::optional<plataforma::EnderecoRede> endereco_celular;  // whose socket that is
  std::optional<std::string> erro;                           // why the last start failed
  uint64_t geracao = 0;                                      // of the serving threads; 0 while not serving
  bool ligada = false;                                       // keep serving trusted phones with no pairing window
  bool ativa = false;                                        // both sockets open, serving threads running
  uint32_t conexoes_sem_par = 0;                             // connections not yet paired, served now
  std::map<std::string, uint32_t> sem_par_por_endereco;      // the same, by peer address (no port)
  std::map<uint64_t, VagaSemPar> vagas_sem_par;              // the same, by connection number (oldest first)
  uint64_t proxima_vaga = 0;                                 // the last number given
  std::map<std::string, RecusasChave> recusas_chave;         // refused tokens, by peer address (no port)
  uint32_t threads_servindo = 0;                             // responder and listener threads alive, any generation
  std::condition_variable fim_servico;                       // signalled when one of them has closed its socket
  // The serving threads' wake-ups, one each, of the generation that serves:
  // they wait on their sockets with no period, so whatever changes their
  // test (esta_ativa) raises these, except the pairing window's end, which
  // they wait for.
  std::vector<std::shared_ptr<plataforma::SinalRede>> sinais_servico;
};

// Where the bridge listens; tests move it to ports of their own.
struct OpcoesPonte {
  plataforma::EnderecoRede descoberta = plataforma::EnderecoRede::ipv4(0, 0, 0, 0, porta_descoberta);
  plataforma::EnderecoRede servidor = plataforma::EnderecoRede::ipv4(0, 0, 0, 0, porta_servidor);
  // From accept, for the upgrade and the pairing together: a connection
  // that has not paired by then is closed, however it trickles its bytes.
  std::chrono::milliseconds prazo_sem_par{10000};
  // How long a new connection is left alone to present its token or PIN
  // before a connection from another address may take its unpaired place.
  std::chrono::milliseconds prazo_chance{1000};
};

// Fills the buffer with random bytes; false when the generator failed.
using GeradorAleatorio = std::function<bool(std::span<uint8_t>)>;

struct PonteCelular {
  std::shared_ptr<EstadoPonte> estado;
  // Runs a named command on the controller and waits at most 5 s.
  mensagens::FuncaoComando comando;
  // Posts the bridge-changed event on the controller's channel.
  std::shared_ptr<const std::function<void()>> avisar;
  // Incremented at every start, so that every start has its own generation.
  std::shared_ptr<std::atomic<uint64_t>> contador_geracao;
  plataforma::Sistema sistema;  // clock, environment, error log, network
  OpcoesPonte opcoes;
  GeradorAleatorio aleatorio;  // empty: the system's generator
};

PonteCelular criar(plataforma::Sistema sistema, std::vector<CelularConfiavel> confiaveis,
                   mensagens::FuncaoComando comando, std::function<void()> avisar, OpcoesPonte opcoes = {});

// Copies taken under the bridge's lock.
std::vector<json::Valor> lista_confiaveis(EstadoPonte& estado);
std::vector<json::Valor> lista_confiaveis(const PonteCelular& ponte);
std::optional<std::string> texto_estado(EstadoPonte& estado);
std::optional<std::string> texto_estado(const PonteCelular& ponte);

// With the lock held: the bridge serves and the pairing window has not ended.
bool procura_aberta(const EstadoPonte& estado, plataforma::Instante agora);
// Whether a serving thread of generation `g` goes on.
bool esta_ativa(const PonteCelular& ponte, uint64_t g);
// With the lock held: the serving threads test esta_ativa again now.
void acordar_servico_travado(EstadoPonte& estado);
// The key of a peer in the per-address counts: its address without the port.
std::string chave_endereco(plataforma::EnderecoRede e);
// With the lock held: whether a peer from that address (chave_endereco) has
// paired since start-up; and to note that one has.
bool endereco_pareado_travado(const EstadoPonte& estado, const std::string& chave);
void lembrar_pareado_travado(EstadoPonte& estado, const std::string& chave);

void avisar(const PonteCelular& ponte);
// n bytes from the system's generator; nothing when it fails.
std::optional<std::vector<uint8_t>> bytes_aleatorios(const PonteCelular& ponte, std::size_t n);

}  // namespace mobile
