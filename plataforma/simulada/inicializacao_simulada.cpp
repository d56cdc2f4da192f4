/*
 * Keeps each logon entry as one finished command string under its name, the way a reader of the
 * entry would see it.
 */
#include "plataforma/simulada/inicializacao_simulada.h"

namespace plataforma::simulada {

std::optional<std::string> InicializacaoSimulada::ler(const std::string& nome) {
  std::lock_guard l(trava_);
  if (falhar_) return std::nullopt;
  auto it = entradas_.find(nome);
  // A missing entry and a simulated failure both come back as nullopt, so the caller cannot tell
  // them apart.
  if (it == entradas_.end()) return std::nullopt;
  return it->second;
}
bool InicializacaoSimulada::gravar(const std::string& nome, const std::string& programa,
                                   const std::vector<std::string>& argumentos) {
  std::lock_guard l(trava_);
  if (falhar_) return false;
  // The Run key's form: the quoted program, then the arguments.
  std::string comando = "\"" + programa + "\"";
  for (const auto& a : argumentos) comando += " " + a;
  // An existing entry is replaced. Program C:\a.exe with the argument --min is stored as
  // "C:\a.exe" --min, quotes included.
  entradas_[nome] = comando;
  return true;
}
bool InicializacaoSimulada::remover(const std::string& nome) {
  std::lock_guard l(trava_);
  if (falhar_) return false;
  // Removing a name that is not there still counts as success.
  entradas_.erase(nome);
  return true;
}
std::map<std::string, std::string> InicializacaoSimulada::entradas() const {
  std::lock_guard l(trava_);
  return entradas_;
}
void InicializacaoSimulada::falhar(bool f) {
  std::lock_guard l(trava_);
  falhar_ = f;
}

}  // namespace plataforma::simulada
