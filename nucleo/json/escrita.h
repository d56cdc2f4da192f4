#pragma once
// The one writer of JSON text for every document and message, in the
// program's exact forms: keys sorted by bytes, integers as integers, floats
// always with a fraction or an exponent ("1.0", "0.5", "1e21"), non-finite
// floats as null, only the escapes JSON requires.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace json {

using Valor = nlohmann::json;

// {"a":1,"b":[1,2]}
std::string compacto(const Valor& v);
// Indented by two blanks per level, "key": value, no final line break.
std::string indentado(const Valor& v);
// Shortest text that reads back to the same double, in the forms above.
std::string texto_float(double x);

// A part already written by compacto, carried in a tree as that text: the
// phone's replies keep the parts that did not change this way, rather than
// copying, writing and freeing the same trees at every command. compacto
// copies it verbatim, indentado reads it back first. Readers of the tree see
// a binary value, so it goes only where nothing reads into the tree.
Valor texto_pronto(std::string_view texto_compacto);
// The text of a value made by texto_pronto; nothing for any other value.
std::optional<std::string_view> ler_texto_pronto(const Valor& v);

// Parses without exceptions (leitura.cpp); nothing on invalid text or past
// profundidade_maxima nested containers. Accepts and builds exactly what
// nlohmann's parser does: unsigned for an integer without '-', signed with
// it, double otherwise (refused if not finite); the last of duplicate keys;
// a leading UTF-8 BOM skipped; a NUL byte ends the text.
std::optional<Valor> ler(std::string_view texto, std::size_t profundidade_maxima = 128);

namespace detalhe {
inline void inserir(Valor::object_t&) {}
template <class V, class... R>
void inserir(Valor::object_t& o, std::string_view chave, V&& valor, R&&... resto) {
  o.emplace(std::string(chave), Valor(std::forward<V>(valor)));
  inserir(o, std::forward<R>(resto)...);
}
}  // namespace detalhe

// objeto("a", 1, "b", v): the object {"a": 1, "b": v}, its values moved in
// when given as temporaries. A braced list builds each pair as an array and
// copies every value on the way, which the replies built per command felt.
// As with the braced list, the first of duplicate keys stays.
template <class... A>
Valor objeto(A&&... pares) {
  static_assert(sizeof...(A) % 2 == 0, "chave e valor aos pares");
  Valor v(Valor::value_t::object);
  detalhe::inserir(v.get_ref<Valor::object_t&>(), std::forward<A>(pares)...);
  return v;
}

}  // namespace json
