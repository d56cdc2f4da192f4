/*
 * Simulates a tree of windows that the program queries and tests arrange. janelas_ maps each
 * handle to its record, ordem_ lists only the top-level handles, and the mother and child links
 * are kept in step by adicionar_filha() and remover(). Public methods take trava_, which is not
 * recursive, so the private helpers achar() and novo_id() rely on the caller holding it. A query
 * about an unknown handle gets a neutral answer: false, 0, an empty string or nullopt.
 */
#include "plataforma/simulada/janelas_simuladas.h"

#include <algorithm>
#include <functional>

#include "nucleo/comum/utf.h"

namespace plataforma::simulada {

// The pointer is good only while the caller holds the lock, since remover() and limpar() erase
// records.
const JanelasSimuladas::Registro* JanelasSimuladas::achar(Janela j) const {
  auto it = janelas_.find(j);
  return it == janelas_.end() ? nullptr : &it->second;
}

std::vector<Janela> JanelasSimuladas::listar() {
  std::lock_guard g(trava_);
  return ordem_;
}

std::vector<Janela> JanelasSimuladas::filhas(Janela j) {
  std::lock_guard g(trava_);
  std::vector<Janela> todas;
  // Walks depth first, so each child is followed by its own descendants: if j has A and B, and A
  // has A1, the result is A, A1, B. It recurses through this lambda because calling filhas() again
  // would lock trava_ twice.
  std::function<void(Janela)> descer = [&](Janela m) {
    if (const Registro* r = achar(m))
      for (Janela f : r->filhas) {
        todas.push_back(f);
        descer(f);
      }
  };
  descer(j);
  return todas;
}

bool JanelasSimuladas::visivel(Janela j) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  return r && r->dados.visivel;
}

bool JanelasSimuladas::minimizada(Janela j) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  return r && r->dados.minimizada;
}

std::string JanelasSimuladas::titulo(Janela j, size_t max_caracteres) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  return r ? utf::prefixo_caracteres(r->dados.titulo, max_caracteres) : std::string();
}

std::string JanelasSimuladas::classe(Janela j, size_t max_caracteres) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  return r ? utf::prefixo_caracteres(r->dados.classe, max_caracteres) : std::string();
}

uint32_t JanelasSimuladas::processo(Janela j) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  return r ? r->dados.pid : 0;
}

std::optional<std::string> JanelasSimuladas::executavel(Janela j) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  return r ? r->dados.exe : std::nullopt;
}

std::optional<Retangulo> JanelasSimuladas::area_cliente(Janela j) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  if (!r) return std::nullopt;
  return r->dados.area;
}

bool JanelasSimuladas::postar(Janela j, uint32_t msg, uint64_t wparam, int64_t lparam) {
  std::lock_guard g(trava_);
  if (!achar(j)) return false;
  mensagens_.push_back({j, msg, wparam, lparam, true});
  return true;
}

// The time limit is ignored: a hung window fails at once instead of making the test wait.
bool JanelasSimuladas::enviar(Janela j, uint32_t msg, uint64_t wparam, int64_t lparam, std::chrono::milliseconds) {
  std::lock_guard g(trava_);
  const Registro* r = achar(j);
  if (!r) return false;
  // Recorded before the hung check, so a test sees the attempt even when the result is false. An
  // unknown handle records nothing.
  mensagens_.push_back({j, msg, wparam, lparam, false});
  return !r->dados.pendurada;
}

// A requested handle is honoured if it is nonzero and free; otherwise the counter picks one.
// proximo_ moves only when its value is taken: the first automatic handle is 0x10010, and the next
// is 0x10020 if the first window still exists.
Janela JanelasSimuladas::novo_id(Janela pedido) {
  if (pedido != 0 && !janelas_.contains(pedido)) return pedido;
  while (janelas_.contains(proximo_)) proximo_ += 0x10;
  return proximo_;
}

Janela JanelasSimuladas::adicionar(DadosJanela d, Janela id) {
  std::lock_guard g(trava_);
  const Janela j = novo_id(id);
  janelas_[j] = Registro{std::move(d), 0, {}};
  ordem_.push_back(j);
  return j;
}

Janela JanelasSimuladas::adicionar_filha(Janela mae, DadosJanela d, Janela id) {
  std::lock_guard g(trava_);
  // Returns 0 and stores nothing when the mother is unknown. A child is not put in ordem_, so
  // listar() leaves it out and only filhas() finds it.
  if (!janelas_.contains(mae)) return 0;
  const Janela j = novo_id(id);
  janelas_[j] = Registro{std::move(d), mae, {}};
  janelas_[mae].filhas.push_back(j);
  return j;
}

void JanelasSimuladas::alterar(Janela j, const std::function<void(DadosJanela&)>& f) {
  std::lock_guard g(trava_);
  // `f` runs with trava_ held, so it must not call back into this object. It receives only the
  // window's data, never the tree links.
  if (auto it = janelas_.find(j); it != janelas_.end()) f(it->second.dados);
}

void JanelasSimuladas::remover(Janela j) {
  std::lock_guard g(trava_);
  auto it = janelas_.find(j);
  if (it == janelas_.end()) return;
  // Copied before the erase below, which destroys the record holding the list.
  std::vector<Janela> pilha = it->second.filhas;
  // Without this the mother would go on listing a handle that no longer exists.
  if (it->second.mae != 0) std::erase(janelas_[it->second.mae].filhas, j);
  janelas_.erase(it);
  std::erase(ordem_, j);
  // Removes the whole subtree with an explicit stack, adding each record's children before erasing
  // it, so no orphan stays in janelas_.
  while (!pilha.empty()) {
    const Janela f = pilha.back();
    pilha.pop_back();
    if (auto fi = janelas_.find(f); fi != janelas_.end()) {
      pilha.insert(pilha.end(), fi->second.filhas.begin(), fi->second.filhas.end());
      janelas_.erase(fi);
    }
  }
}

// Only the windows go. The recorded messages, frente_ and the handle counter are kept.
void JanelasSimuladas::limpar() {
  std::lock_guard g(trava_);
  janelas_.clear();
  ordem_.clear();
}

std::vector<MensagemJanela> JanelasSimuladas::mensagens() const {
  std::lock_guard g(trava_);
  return mensagens_;
}

void JanelasSimuladas::esquecer_mensagens() {
  std::lock_guard g(trava_);
  mensagens_.clear();
}

bool JanelasSimuladas::restaurar(Janela j) {
  std::lock_guard g(trava_);
  auto it = janelas_.find(j);
  if (it == janelas_.end()) return false;
  it->second.dados.minimizada = false;
  return true;
}

bool JanelasSimuladas::trazer_para_frente(Janela j) {
  std::lock_guard g(trava_);
  if (!janelas_.contains(j)) return false;
  frente_ = j;
  return true;
}

Janela JanelasSimuladas::frente() const {
  std::lock_guard g(trava_);
  return frente_;
}

}  // namespace plataforma::simulada
