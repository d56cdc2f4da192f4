/*
 * Binds the settings module's reader and writer to one `sistema` as two callbacks, so the View
 * asks for documents by name alone. Loading passes that name's defaults along, and an unknown name
 * gets an empty object as its defaults.
 */
#include "nucleo/modo_view/documentos.h"

#include "nucleo/ajustes/documentos.h"

namespace modo_view {

json::Valor padrao_documento(std::string_view nome) {
  if (nome == doc_modo_view) return ajustes::padrao_modo_view();
  if (nome == doc_letra) return ajustes::padrao_letra();
  if (nome == doc_widget) return ajustes::padrao_widget();
  return json::Valor::object();
}

DocumentosView documentos_em_arquivos(plataforma::Sistema sistema) {
  DocumentosView d;
  // Both lambdas hold their own copy of `sistema`, so they stay usable after this function
  // returns.
  d.carregar = [sistema](std::string_view nome) {
    return ajustes::carregar_documento(sistema, nome, padrao_documento(nome));
  };
  d.salvar = [sistema](std::string_view nome, const json::Valor& documento) {
    ajustes::salvar_documento(sistema, nome, documento);
  };
  return d;
}

}  // namespace modo_view
