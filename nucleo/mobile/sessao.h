#pragma once
// One phone connection: the upgrade to WebSocket, the phone's messages,
// pairing by PIN or token and the trusted list. Runs on the connection's
// own thread; reaches the controller only through the command callback.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "nucleo/json/escrita.h"
#include "nucleo/mobile/ponte.h"

namespace mobile {

// What the connection's thread keeps of it.
struct Conexao {
  plataforma::EnderecoRede par;
  std::string texto_par;  // "address:port", for the log and `celular_conectado`
  bool autorizado = false;
  std::string id_celular;  // of the last "pair", at most 64 characters
  bool sem_par = true;     // still counted in `conexoes_sem_par`
  std::string chave_par;   // the peer's address without the port (chave_endereco)
  uint64_t vaga = 0;       // its number in `vagas_sem_par`
  std::string host_local;  // the address it connected to, as texto_endereco writes it
  uint16_t porta_local = 0;
  std::chrono::steady_clock::time_point prazo;  // closed then unless paired
};

// With the lock held: gives the connection's unpaired place back (nothing
// when the listener already took it for a newer connection). The duplicate
// the listener kept comes back, to be closed once the lock is released.
[[nodiscard]] std::unique_ptr<plataforma::ConexaoTcp> soltar_vaga_travado(EstadoPonte& estado, Conexao& conexao);
// With the lock held: whether the address (chave_endereco) is in its
// back-off after refused tokens.
bool endereco_barrado_travado(const EstadoPonte& estado, const std::string& chave);

// Serves the connection until it ends; the error that ended it, if any.
std::expected<void, std::string> sessao_websocket(const PonteCelular& ponte, plataforma::ConexaoTcp& socket,
                                                  Conexao& conexao);

// Whether a trusted entry has this id and the SHA-256 of this token.
bool token_confere(const PonteCelular& ponte, const std::string& id, const std::string& token);
// Whether the "pair" message's `pin`, as text, is the PIN.
bool pin_confere(const json::Valor& mensagem, const std::optional<std::string>& pin);
// Closes the pairing window; stops serving unless trusted phones keep it.
void fechar_procura(const PonteCelular& ponte);
// Trusts the phone and saves the list; its new token, or nothing when the
// random generator failed (nothing is then changed).
std::optional<std::string> parear(const PonteCelular& ponte, const std::string& id, const std::string& nome);
void esquecer_celular(const PonteCelular& ponte, const std::string& id);
// Hands the trusted list to the controller to be stored and saved.
void salvar_confiaveis(const PonteCelular& ponte);

}  // namespace mobile
