/*
 * Hands out a reference into the caller's vector, growing it first; a later growth can invalidate
 * references given earlier.
 */
#include "nucleo/capa/vu.h"

namespace capa {

vu::MedidorVu& imagem_vu_canal(MedidoresCanais& lista, plataforma::Relogio& relogio, std::size_t indice) {
  constexpr double largura = 146, altura = 46;
  while (lista.medidores.size() <= indice) lista.medidores.push_back(vu::novo_medidor(relogio, largura, altura, true));
  return lista.medidores[indice];
}

}  // namespace capa
