#include "nucleo/canais/pot.h"

#include <cstdlib>

namespace canais {

// b = previous position, d = channel value, v = new position:
//   engaged, |v-b| <= 1, |v-d| >= 2      -> record position only (wobble)
//   before the gate                      -> disengage, value untouched
//   value unknown and unreadable         -> engage
//   engaged                              -> value := v, overlay
//   not engaged, |v-d| <= 2              -> engage, value := v, overlay
//   not engaged, (b-d)*(v-d) <= 0        -> engage (crossed the value)
//   otherwise                            -> nothing
// Every message but the wobble queues the channel's (possibly unchanged)
// value to be written at the end of the tick.
MovimentoPot mover_pot(Pot& p, int32_t v, double agora, const std::function<std::optional<int>()>& ler_volume) {
  MovimentoPot r;
  const auto b = p.posicao;
  const auto d = p.valor;
  if (b && d && p.engatado && std::abs(v - *b) <= 1 && std::abs(v - *d) >= 2) {
    p.posicao = v;
    r.aplicar = false;
    return r;
  }
  p.posicao = v;
  if (agora < p.bloqueio) {
    p.engatado = false;
    return r;
  }
  if (!p.valor && ler_volume) {
    if (auto lido = ler_volume()) p.valor = *lido;
  }
  bool engatar = !p.valor.has_value();
  if (!engatar) {
    const int32_t atual = *p.valor;
    if (p.engatado) {
      if (atual != v) p.valor = v;
      r.mostrar = true;
      return r;
    }
    // Products of values within 0..127 fit easily in 64 bits.
    engatar =
        std::abs(v - atual) <= 2 || (b && static_cast<int64_t>(*b - atual) * static_cast<int64_t>(v - atual) <= 0);
    if (!engatar) return r;
  }
  p.engatado = true;
  if (!p.valor || *p.valor != v) p.valor = v;
  r.mostrar = true;
  return r;
}

void atualizar_sincronia_pot(Pot& p) { p.engatado = p.posicao && p.valor && std::abs(*p.posicao - *p.valor) < 3; }

}  // namespace canais
