/*
 * Stands in for the shell by recording each request and launching nothing. Both calls store their
 * arguments under the mutex and then return what the setters arranged, so a start that is set to
 * fail is still recorded.
 */
#include "plataforma/simulada/shell_simulado.h"

namespace plataforma::simulada {

namespace {
// A long run must not grow the records without bound.
constexpr std::size_t maximo_registros = 256;
// Drops the oldest entry before adding, so the 257th call pushes out the first and the size stays
// at 256. Callers hold trava_.
template <typename T>
void guardar(std::vector<T>& v, T x) {
  if (v.size() >= maximo_registros) v.erase(v.begin());
  v.push_back(std::move(x));
}
}  // namespace

int64_t ShellSimulado::executar(const std::string& verbo, const std::string& arquivo,
                                const std::optional<std::string>& parametros, const std::optional<std::string>& pasta,
                                int mostrar) {
  std::lock_guard g(trava_);
  guardar(chamadas_, ChamadaShell{verbo, arquivo, parametros, pasta, mostrar});
  return resultado_;
}

bool ShellSimulado::iniciar_processo(const std::string& programa, const std::vector<std::string>& argumentos) {
  std::lock_guard g(trava_);
  guardar(processos_, ProcessoIniciado{programa, argumentos});
  return !inicio_falha_;
}

void ShellSimulado::definir_resultado(int64_t r) {
  std::lock_guard g(trava_);
  resultado_ = r;
}
void ShellSimulado::definir_inicio_falha(bool f) {
  std::lock_guard g(trava_);
  inicio_falha_ = f;
}
std::vector<ChamadaShell> ShellSimulado::chamadas() const {
  std::lock_guard g(trava_);
  return chamadas_;
}
std::vector<ProcessoIniciado> ShellSimulado::processos() const {
  std::lock_guard g(trava_);
  return processos_;
}

}  // namespace plataforma::simulada
