#pragma once
// The settings documents beside config.json (widget.json, letra.json,
// modo-view.json) and the setting key that addresses a value in any of the
// four. The three documents are never cached: every read loads the file over
// its defaults and every change rewrites it whole.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/config/configuracao.h"
#include "nucleo/json/escrita.h"
#include "nucleo/plataforma/sistema.h"

namespace controlador {
struct Controlador;
}

namespace ajustes {

using Documento = json::Valor;  // always an object, keys sorted by bytes

inline constexpr std::string_view arquivo_widget = "widget.json";
inline constexpr std::string_view arquivo_letra = "letra.json";
inline constexpr std::string_view arquivo_modo_view = "modo-view.json";

// letra.json's change counter after one more write: one higher when it is
// an integer that fits a signed 64-bit integer, else 1.
json::Valor proximo_contador(const json::Valor* v);

Documento padrao_widget();
Documento padrao_letra();
Documento padrao_modo_view();
// The config.json settings the page compares and resets against.
Documento padrao_config();

struct DocumentoPrefixo {
  std::string arquivo;
  Documento padrao;
};
// "w", "l" or "v": that document; anything else (including "c"): nothing.
std::optional<DocumentoPrefixo> documento_por_prefixo(std::string_view prefixo);

// A setting key split at its first ':' into (prefix, name); no ':' gives
// ("c", the whole key).
std::pair<std::string_view, std::string_view> dividir_chave(std::string_view chave);

// The file in the data folder laid over the defaults; anything unreadable,
// past 1 MiB or not a JSON object gives the defaults alone (the file moved
// aside, the log saying so); what is no regular file stays where it is.
// Never fails.
Documento carregar_documento(const plataforma::Sistema& s, std::string_view arquivo, Documento padrao);
Documento carregar_widget(const plataforma::Sistema& s);
Documento carregar_letra(const plataforma::Sistema& s);
// The map as compact JSON, replacing the file; failures are ignored. What
// is no regular file is moved aside first; a folder is left, unwritten.
void salvar_documento(const plataforma::Sistema& s, std::string_view arquivo, const Documento& documento);

// JSON equality where the integer 100 and the double 100.0 differ.
bool iguais(const json::Valor& a, const json::Valor& b);

struct ValorAjuste {
  json::Valor atual;   // null when there is none
  json::Valor padrao;  // null when there is none
};
ValorAjuste ler_ajuste(const plataforma::Sistema& s, const config::Configuracao& config, std::string_view chave);
bool alterado(const plataforma::Sistema& s, const config::Configuracao& config, std::string_view chave);
// Stores the value where the key points (letra.json's counter `v` grows by
// one; for config.json, a value not of its field's kind is refused), drops
// it for a key of no document, and always sets `alterado`.
void definir_ajuste(controlador::Controlador& c, std::string_view chave, json::Valor valor);

}  // namespace ajustes
