#pragma once
// The two settings documents the widget host reads and writes, widget.json
// and letra.json, each laid over its built-in defaults. The host takes them
// as hooks so that the settings module's own loaders can stand in.
#include <functional>

#include "json/escrita.h"
#include "plataforma/sistema.h"

namespace widget {

struct DocumentosWidget {
  // The document from the data folder over its defaults; a missing or
  // unreadable file gives the defaults.
  std::function<json::Valor(const plataforma::Sistema&)> carregar_widget;
  std::function<json::Valor(const plataforma::Sistema&)> carregar_letra;
  // Writes the document whole; failures are not reported.
  std::function<void(const plataforma::Sistema&, const json::Valor&)> salvar_widget;
  std::function<void(const plataforma::Sistema&, const json::Valor&)> salvar_letra;
};

json::Valor padrao_documento_widget();
json::Valor padrao_documento_letra();

// Over the data folder of `sistema` (compact JSON, written by replacement).
DocumentosWidget documentos_no_disco();

}  // namespace widget
