/*
 * Both calls choose their target anew each time: a system equalizer, when set, takes precedence
 * and leaves the EqualizadorApo record untouched. Otherwise the file services are used, and
 * without those the check answers absent and the write fails.
 */
#include "nucleo/equalizador/sistema.h"

#include <utility>

namespace equalizador {

uint8_t verificar_eq(const plataforma::Sistema& s, EqualizadorApo& apo) {
  if (s.equalizador) return s.equalizador->disponivel() ? apo_ok : apo_ausente;
  if (!s.arquivos) return apo_ausente;
  return garantir_include(*s.arquivos, apo);
}

bool verificar_de_novo(const plataforma::Sistema& s, uint8_t estado) {
  return estado == apo_pendente || (s.equalizador && estado != apo_ok);
}

bool gravar_eq(const plataforma::Sistema& s, EqualizadorApo& apo, bool ligado, const GanhosEq& ganhos,
               std::string perfil) {
  if (s.equalizador) return s.equalizador->aplicar(estado_eq_sistema(ligado, ganhos, std::move(perfil)));
  if (!s.arquivos) return false;
  return gravar_arquivo_eq(*s.arquivos, apo, ligado, ganhos);
}

}  // namespace equalizador
