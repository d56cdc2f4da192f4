/*
 * Holds a registry as a flat map from a normalised key string to a node, which has the keys of its
 * children and its values. The registry object and the open handles share this tree and its single
 * mutex. A handle stores only the key string and finds the node again on each call, so deleting a
 * key makes its open handles fail instead of leaving them with a dead pointer. Names keep their
 * spelling but are compared in lower case.
 */
#include "plataforma/simulada/registro_simulado.h"

#include <algorithm>

#include "nucleo/comum/utf.h"

namespace plataforma::simulada {

namespace {
struct No {
  std::string nome;                 // as written
  std::vector<std::string> filhos;  // lower-case full keys, in creation order
  std::vector<ValorRegistro> valores;
};

// Turns "/Software/Teste/" into "Software\Teste", so spellings that differ in slashes or outer
// separators reach the same key.
std::string normalizar(std::string c) {
  std::replace(c.begin(), c.end(), '/', '\\');
  while (!c.empty() && c.back() == '\\') c.pop_back();
  while (!c.empty() && c.front() == '\\') c.erase(c.begin());
  return c;
}
}  // namespace

struct RegistroSimulado::Arvore {
  std::mutex trava;
  std::map<std::string, No> nos;  // "<raiz>|<visao>|<lower path>"
  int aberturas = 0;

  // "Software\Teste" under maquina_local gives "M3|software\teste" in the de32 view and
  // "M6|software\teste" in the other. The two views are therefore separate trees.
  static std::string chave(RaizRegistro r, VisaoRegistro v, const std::string& caminho) {
    const char visao = v == VisaoRegistro::de32 ? '3' : '6';
    return std::string(1, r == RaizRegistro::maquina_local ? 'M' : 'U') + visao + "|" +
           utf::minusculas(normalizar(caminho));
  }
  // The caller holds the lock. Missing parents are made first: "A\B" in an empty tree makes A,
  // lists B's key under it, then makes B. The returned reference survives later insertions, as
  // std::map does not move its nodes.
  No& criar(RaizRegistro r, VisaoRegistro v, const std::string& caminho) {
    const auto c = normalizar(caminho);
    const auto k = chave(r, v, c);
    // Returning early also keeps an existing key from being listed twice under its parent.
    if (auto it = nos.find(k); it != nos.end()) return it->second;
    const auto barra = c.rfind('\\');
    if (barra != std::string::npos) {
      auto& pai = criar(r, v, c.substr(0, barra));
      pai.filhos.push_back(k);
    }
    auto& n = nos[k];
    n.nome = barra == std::string::npos ? c : c.substr(barra + 1);
    return n;
  }
};

namespace {
class ChaveSim final : public ChaveRegistro {
 public:
  ChaveSim(std::shared_ptr<RegistroSimulado::Arvore> a, std::string k, bool escrita)
      : a_(std::move(a)), k_(std::move(k)), escrita_(escrita) {}

  std::optional<std::string> subchave(uint32_t i, std::size_t max_nome) override {
    std::lock_guard g(a_->trava);
    auto* n = no();
    if (!n || i >= n->filhos.size()) return std::nullopt;
    auto f = a_->nos.find(n->filhos[i]);
    // The limit counts UTF-16 units and leaves room for a closing zero: a name of 5 units needs a
    // limit of 6. A name that is too long gets the same answer as the end of the list.
    if (f == a_->nos.end() || utf::contar_utf16(f->second.nome) >= max_nome) return std::nullopt;
    return f->second.nome;
  }
  std::optional<ValorRegistro> valor(const std::string& nome) override {
    std::lock_guard g(a_->trava);
    auto* n = no();
    if (!n) return std::nullopt;
    for (const auto& v : n->valores)
      if (utf::minusculas(v.nome) == utf::minusculas(nome)) return v;
    return std::nullopt;
  }
  std::expected<ValorRegistro, FimValor> valor_indice(uint32_t i, std::size_t max_nome,
                                                      std::size_t max_dados) override {
    std::lock_guard g(a_->trava);
    auto* n = no();
    if (!n) return std::unexpected(FimValor::falha);
    if (i >= n->valores.size()) return std::unexpected(FimValor::fim);
    const auto& v = n->valores[i];
    // The name must leave room for its closing zero, while the data may fill its limit exactly.
    if (utf::contar_utf16(v.nome) >= max_nome || v.dados.size() > max_dados)
      return std::unexpected(FimValor::grande_demais);
    return v;
  }
  bool definir_valor(const ValorRegistro& valor) override {
    std::lock_guard g(a_->trava);
    auto* n = no();
    // Writing needs a key that still exists and a handle opened for writing.
    if (!n || !escrita_) return false;
    for (auto& v : n->valores)
      if (utf::minusculas(v.nome) == utf::minusculas(valor.nome)) {
        // Takes over the new spelling of the name as well, and keeps the value's place in the
        // index order.
        v = valor;
        return true;
      }
    n->valores.push_back(valor);
    return true;
  }
  bool apagar_valor(const std::string& nome) override {
    std::lock_guard g(a_->trava);
    auto* n = no();
    if (!n || !escrita_) return false;
    // False when no value had that name.
    return std::erase_if(n->valores,
                         [&](const ValorRegistro& v) { return utf::minusculas(v.nome) == utf::minusculas(nome); }) > 0;
  }

 private:
  // Call with the lock held, and drop the pointer before releasing it: another thread could then
  // delete the node.
  No* no() {
    auto it = a_->nos.find(k_);
    return it == a_->nos.end() ? nullptr : &it->second;
  }
  std::shared_ptr<RegistroSimulado::Arvore> a_;
  std::string k_;
  bool escrita_;
};
}  // namespace

RegistroSimulado::RegistroSimulado() : arvore_(std::make_shared<Arvore>()) {}

std::unique_ptr<ChaveRegistro> RegistroSimulado::abrir(RaizRegistro raiz, const std::string& caminho,
                                                       VisaoRegistro visao, bool escrita) {
  std::lock_guard g(arvore_->trava);
  // Counts attempts, including those on keys that do not exist.
  ++arvore_->aberturas;
  auto k = Arvore::chave(raiz, visao, caminho);
  if (!arvore_->nos.contains(k)) return nullptr;
  return std::make_unique<ChaveSim>(arvore_, std::move(k), escrita);
}

void RegistroSimulado::criar_chave(RaizRegistro raiz, const std::string& caminho, VisaoRegistro visao) {
  std::lock_guard g(arvore_->trava);
  arvore_->criar(raiz, visao, caminho);
}

void RegistroSimulado::definir(RaizRegistro raiz, const std::string& caminho, ValorRegistro valor,
                               VisaoRegistro visao) {
  std::lock_guard g(arvore_->trava);
  // Makes the key and its parents if needed, and needs no handle opened for writing.
  auto& n = arvore_->criar(raiz, visao, caminho);
  for (auto& v : n.valores)
    if (utf::minusculas(v.nome) == utf::minusculas(valor.nome)) {
      v = std::move(valor);
      return;
    }
  n.valores.push_back(std::move(valor));
}

void RegistroSimulado::definir_texto(RaizRegistro raiz, const std::string& caminho, const std::string& nome,
                                     const std::string& texto, VisaoRegistro visao) {
  // The lock is left to definir; taking it here as well would deadlock.
  definir(raiz, caminho, ValorRegistro{nome, reg_sz, bytes_texto(texto)}, visao);
}

void RegistroSimulado::apagar_chave(RaizRegistro raiz, const std::string& caminho, VisaoRegistro visao) {
  std::lock_guard g(arvore_->trava);
  const auto k = Arvore::chave(raiz, visao, caminho);
  // Removes the key and everything below it. The separator check matters: deleting "a\b" takes
  // "a\b\c" but leaves "a\bc".
  std::erase_if(arvore_->nos, [&](const auto& p) {
    return p.first == k ||
           (p.first.size() > k.size() && p.first.compare(0, k.size(), k) == 0 && p.first[k.size()] == '\\');
  });
  // Unlinks the key from its parent; a leftover entry would make subchave return nothing at that
  // index and end a listing early. The lists of deeper keys went with their nodes.
  for (auto& [_, n] : arvore_->nos) std::erase(n.filhos, k);
}

std::optional<ValorRegistro> RegistroSimulado::ler(RaizRegistro raiz, const std::string& caminho,
                                                   const std::string& nome, VisaoRegistro visao) const {
  // Reads the tree directly, so it does not add to the count of openings.
  std::lock_guard g(arvore_->trava);
  auto it = arvore_->nos.find(Arvore::chave(raiz, visao, caminho));
  if (it == arvore_->nos.end()) return std::nullopt;
  for (const auto& v : it->second.valores)
    if (utf::minusculas(v.nome) == utf::minusculas(nome)) return v;
  return std::nullopt;
}

void RegistroSimulado::limpar() {
  std::lock_guard g(arvore_->trava);
  // Open handles stay valid objects but find no node; the count of openings is kept.
  arvore_->nos.clear();
}

int RegistroSimulado::aberturas() const {
  std::lock_guard g(arvore_->trava);
  return arvore_->aberturas;
}

std::vector<uint8_t> RegistroSimulado::bytes_texto(const std::string& texto) {
  std::vector<uint8_t> b;
  // Text is stored as UTF-16, low byte first, with its closing zero: "Oi" becomes 4F 00 69 00 00
  // 00.
  for (char16_t c : utf::para_utf16(texto) + u'\0') {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

}  // namespace plataforma::simulada
