/*
 * Turns the shell service's numeric result into success or failure, and picks a work area from
 * candidates in order of preference.
 */
#include "nucleo/sistema/shell.h"

namespace sistema {

namespace {

constexpr int64_t limite_sucesso = 32;

// Inverted edges count as empty, as does zero width or height.
bool vazio(const plataforma::Retangulo& r) { return r.esquerda >= r.direita || r.topo >= r.baixo; }

}  // namespace

bool executar_shell(plataforma::Shell* shell, const std::string& verbo, const std::string& arquivo,
                    const std::optional<std::string>& parametros, const std::optional<std::string>& pasta,
                    int mostrar) {
  if (!shell) return false;
  return shell->executar(verbo, arquivo, parametros, pasta, mostrar) > limite_sucesso;
}

plataforma::Retangulo escolher_area_de_trabalho(const std::optional<plataforma::Retangulo>& monitor_da_frente,
                                                const std::optional<plataforma::Retangulo>& primario,
                                                const plataforma::Retangulo& tela) {
  // Only this candidate is tested for emptiness; the primary monitor's area is returned as given.
  if (monitor_da_frente && !vazio(*monitor_da_frente)) return *monitor_da_frente;
  if (primario) return *primario;
  return tela;
}

}  // namespace sistema
