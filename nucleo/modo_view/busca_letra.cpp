#include "nucleo/modo_view/busca_letra.h"

namespace modo_view {

void buscar_letra(comum::Emissor<RespostaLetra> emissor, std::string titulo, std::string artista, int64_t duracao,
                  letra::OpcoesBusca opcoes) {
  try {
    auto linhas = letra::buscar(artista, titulo, static_cast<double>(duracao), opcoes);
    // Shown while the advanced position is under 5 s; the empty second line
    // then clears it.
    if (linhas.empty()) linhas = {{0, "Sem letra sincronizada"}, {5, ""}};
    emissor.enviar({std::move(titulo), std::move(artista), duracao, std::move(linhas)});
  } catch (...) {
    // A failed search ends only this thread.
  }
}

}  // namespace modo_view
