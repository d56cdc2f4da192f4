#include "nucleo/modo_view/busca_letra.h"

#include <exception>

#include "nucleo/erros/registro.h"

namespace modo_view {

void buscar_letra(const plataforma::Sistema& sistema, comum::Emissor<RespostaLetra> emissor, std::string titulo,
                  std::string artista, int64_t duracao, letra::OpcoesBusca opcoes) {
  try {
    auto linhas = letra::buscar(artista, titulo, static_cast<double>(duracao), opcoes);
    // Shown while the advanced position is under 5 s; the empty second line
    // then clears it.
    if (linhas.empty()) linhas = {{0, "Sem letra sincronizada"}, {5, ""}};
    emissor.enviar({std::move(titulo), std::move(artista), duracao, std::move(linhas)});
  } catch (const std::exception& ex) {
    erros::anotar_falha(sistema, ex.what());
  } catch (...) {
    erros::anotar_falha(sistema, "exceção desconhecida na busca de letra do View");
  }
}

}  // namespace modo_view
