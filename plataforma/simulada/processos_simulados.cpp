/*
 * Answers process and window queries from a map by pid and a list of windows, both under one lock.
 * Tests fill them in, and ending a process also takes away its windows and its place in front.
 * Data marked as unreadable comes back as nothing, the same answer an unknown pid gets.
 */
#include "plataforma/simulada/processos_simulados.h"

#include <algorithm>
#include <array>

#include "nucleo/comum/caminho.h"

namespace plataforma::simulada {

// For "ana" the result is the 12 prefix bytes followed by 97, 110 and 97, 15 bytes in all.
std::vector<uint8_t> ProcessosSimulados::sid_de(const std::string& usuario) {
  // S-1-5-21 followed by the name's bytes: distinct users, distinct SIDs.
  // Sized first and filled in place: GCC's optimiser misreads an insert
  // after the initializer list as out of bounds.
  static constexpr std::array<uint8_t, 12> prefixo{1, 4, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0};
  std::vector<uint8_t> sid(prefixo.size() + usuario.size());
  std::copy(prefixo.begin(), prefixo.end(), sid.begin());
  std::copy(usuario.begin(), usuario.end(), sid.begin() + prefixo.size());
  return sid;
}

std::optional<std::string> ProcessosSimulados::caminho_imagem(uint32_t pid) {
  std::lock_guard g(trava_);
  auto it = processos_.find(pid);
  // An empty path counts as unreadable too.
  if (it == processos_.end() || !it->second.caminho_legivel || it->second.caminho.empty()) return std::nullopt;
  return it->second.caminho;
}

std::optional<std::string> ProcessosSimulados::linha_comando(uint32_t pid) {
  std::lock_guard g(trava_);
  auto it = processos_.find(pid);
  if (it == processos_.end()) return std::nullopt;
  // Depends on the command line alone; the flag that hides the path and the owner is not looked
  // at.
  return it->second.linha_comando;
}

std::optional<std::vector<uint8_t>> ProcessosSimulados::sid_dono(uint32_t pid) {
  std::lock_guard g(trava_);
  auto it = processos_.find(pid);
  if (it == processos_.end() || !it->second.caminho_legivel) return std::nullopt;
  return sid_de(it->second.usuario);
}

std::optional<std::vector<EntradaProcesso>> ProcessosSimulados::instantaneo() {
  std::lock_guard g(trava_);
  if (falha_instantaneo) return std::nullopt;
  std::vector<EntradaProcesso> l;
  // Listed by rising pid, including processes whose path cannot be read; without a snapshot name
  // of its own, an entry takes the one in its path.
  for (const auto& [pid, p] : processos_) l.push_back({pid, p.nome_instantaneo.value_or(caminho::nome(p.caminho))});
  return l;
}

uint32_t ProcessosSimulados::processo_atual() {
  std::lock_guard g(trava_);
  return atual_;
}

std::optional<uint32_t> ProcessosSimulados::processo_janela_frente() {
  std::lock_guard g(trava_);
  return frente_;
}

std::vector<JanelaTopo> ProcessosSimulados::janelas() {
  std::lock_guard g(trava_);
  return janelas_;
}

void ProcessosSimulados::adicionar(uint32_t pid, DadosProcesso p) {
  std::lock_guard g(trava_);
  // A pid already present is replaced whole.
  processos_[pid] = std::move(p);
}

void ProcessosSimulados::adicionar(uint32_t pid, const std::string& caminho, std::optional<std::string> linha_comando,
                                   const std::string& usuario) {
  DadosProcesso p;
  p.caminho = caminho;
  p.linha_comando = std::move(linha_comando);
  p.usuario = usuario;
  // No lock is taken before this call, because the other overload takes it and the mutex is not
  // recursive.
  adicionar(pid, std::move(p));
}

void ProcessosSimulados::encerrar(uint32_t pid) {
  std::lock_guard g(trava_);
  processos_.erase(pid);
  std::erase_if(janelas_, [&](const JanelaTopo& j) { return j.pid == pid; });
  // An empty value never equals a pid, so this clears the front only when this process held it.
  if (frente_ == pid) frente_.reset();
}

void ProcessosSimulados::definir_atual(uint32_t pid) {
  std::lock_guard g(trava_);
  atual_ = pid;
}

void ProcessosSimulados::definir_frente(std::optional<uint32_t> pid) {
  std::lock_guard g(trava_);
  // Not checked against the map; the pid may be one that was never added.
  frente_ = pid;
}

void ProcessosSimulados::adicionar_janela(JanelaTopo j) {
  std::lock_guard g(trava_);
  // Id 0 asks for one made from the list's length: the first window gets 65536, the third 65540.
  if (j.id == 0) j.id = 0x10000 + janelas_.size() * 2;
  janelas_.push_back(std::move(j));
}

// The current pid and the snapshot failure switch keep their values.
void ProcessosSimulados::limpar() {
  std::lock_guard g(trava_);
  processos_.clear();
  janelas_.clear();
  frente_.reset();
}

}  // namespace plataforma::simulada
