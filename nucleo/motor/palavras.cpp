/*
 * Measures the words in one scan, then spaces their starts by length, or evenly when the count
 * found differs from n.
 */
#include "motor/palavras.h"

#include <algorithm>

#include "letra/caracteres.h"

namespace motor {

std::vector<double> quebrar_palavras(std::string_view texto, size_t n, double passo) {
  std::vector<size_t> comprimentos;
  size_t atual = 0;
  for (size_t i = 0; i < texto.size();) {
    if (letra::eh_espaco(letra::proximo_caractere(texto, i))) {
      // Leading or repeated spaces find atual at 0 and add no empty word.
      if (atual) comprimentos.push_back(atual);
      atual = 0;
    } else {
      ++atual;
    }
  }
  if (atual) comprimentos.push_back(atual);
  std::vector<double> atrasos(n);
  if (comprimentos.size() == n && n > 0) {
    double total = 0;
    for (size_t c : comprimentos) total += static_cast<double>(std::max<size_t>(c, 1));
    double soma = 0;
    for (size_t k = 0; k < n; ++k) {
      // soma holds only the earlier words' lengths: lengths 1 and 3 with passo 1 give 0 and 0.5.
      atrasos[k] = passo * static_cast<double>(n) * soma / total;
      soma += static_cast<double>(std::max<size_t>(comprimentos[k], 1));
    }
  } else {
    for (size_t k = 0; k < n; ++k) atrasos[k] = static_cast<double>(k) * passo;
  }
  return atrasos;
}

}  // namespace motor
