/*
 * Compares two settings rows field by field, flags and numbers before texts, and stops at the
 * first difference.
 */
#include "nucleo/ui/linha_modelo.h"

namespace ui::linha_modelo {

bool difere(const LinhaAjuste& a, const LinhaAjuste& b) {
  if (a.destaque != b.destaque || a.ligado != b.ligado || a.alterado != b.alterado) return true;
  if (a.maximo != b.maximo || a.minimo != b.minimo || a.tipo != b.tipo || a.valor_num != b.valor_num) return true;
  if (a.valor != b.valor || a.chave != b.chave || a.ajuda != b.ajuda || a.icone != b.icone ||
      a.texto_botao != b.texto_botao || a.unidade != b.unidade || a.rotulo != b.rotulo)
    return true;
  // IEEE comparison: a NaN width is unequal to everything.
  if (!(a.largura_item == b.largura_item) || !(a.largura_controle == b.largura_controle)) return true;
  // Shared pointers compare by address, so a rebuilt list with equal contents still counts as a
  // change.
  return a.cores != b.cores || a.opcoes != b.opcoes;
}

}  // namespace ui::linha_modelo
