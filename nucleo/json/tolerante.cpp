/*
 * Parses the whole text in one go and turns to a hand scanner only when that fails. The scanner
 * finds where each key and value ends by quotes and brackets alone, then gives each slice to ler.
 * An object that ler refuses is scanned again from the inside, so only its unreadable members are
 * lost.
 */
#include "nucleo/json/tolerante.h"

namespace json {

namespace {

constexpr std::string_view brancos = " \t\r\n";

void pular_brancos(std::string_view t, std::size_t& i) {
  while (i < t.size() && brancos.find(t[i]) != std::string_view::npos) ++i;
}

// The end of the string token that starts at `i` (just past its closing
// quote), or npos when it never closes.
std::size_t fim_texto(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      // Skips the escaped character, so \" does not close the string. A backslash as the last byte
      // ends the loop and gives npos.
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value that starts at `i`: the first ',' or '}' outside
// strings and brackets; npos when the brackets do not balance first.
std::size_t fim_valor(std::string_view t, std::size_t i) {
  // The closers still owed, innermost last. In [1,2],"b" the first comma is passed over because
  // ']' is still owed; the second one ends the value.
  std::vector<char> abertos;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      i = fim_texto(t, i);
      if (i == std::string_view::npos) return i;
      continue;
    }
    if (c == '{' || c == '[') {
      abertos.push_back(c == '{' ? '}' : ']');
    } else if (c == '}' || c == ']') {
      if (abertos.empty()) return c == '}' ? i : std::string_view::npos;
      if (abertos.back() != c) return std::string_view::npos;
      abertos.pop_back();
    } else if (c == ',' && abertos.empty()) {
      return i;
    }
    ++i;
  }
  return std::string_view::npos;
}

std::optional<ObjetoTolerante> ler_objeto(std::string_view t, std::size_t profundidade, const std::string& prefixo) {
  // Each nested object is read with one level less, which bounds the recursion.
  if (profundidade == 0) return std::nullopt;
  ObjetoTolerante r{Valor::object(), {}};
  std::size_t i = 0;
  pular_brancos(t, i);
  if (i >= t.size() || t[i] != '{') return std::nullopt;
  ++i;
  pular_brancos(t, i);
  if (i < t.size() && t[i] == '}') {
    ++i;
  } else {
    for (;;) {
      pular_brancos(t, i);
      // Also reached after a comma, so {"a":1,} is refused.
      if (i >= t.size() || t[i] != '"') return std::nullopt;
      const auto fim_chave = fim_texto(t, i);
      if (fim_chave == std::string_view::npos) return std::nullopt;
      // The slice keeps its quotes, so ler decodes the escapes. A key that does not read fails the
      // whole object.
      const auto chave = ler(t.substr(i, fim_chave - i));
      if (!chave || !chave->is_string()) return std::nullopt;
      i = fim_chave;
      pular_brancos(t, i);
      if (i >= t.size() || t[i] != ':') return std::nullopt;
      ++i;
      const auto fim = fim_valor(t, i);
      if (fim == std::string_view::npos) return std::nullopt;
      auto bruto = t.substr(i, fim - i);
      const auto ini = bruto.find_first_not_of(brancos);
      if (ini == std::string_view::npos) return std::nullopt;
      bruto = bruto.substr(ini, bruto.find_last_not_of(brancos) - ini + 1);
      const std::string nome = prefixo + chave->get<std::string>();
      if (auto v = ler(bruto, profundidade - 1)) {
        r.documento[chave->get<std::string>()] = std::move(*v);
        // A later duplicate replaces an earlier unreadable one.
        std::erase_if(r.ilegiveis, [&](const std::string& n) { return n == nome || n.starts_with(nome + "."); });
      } else if (auto dentro =
                     bruto.starts_with('{') ? ler_objeto(bruto, profundidade - 1, nome + ".") : std::nullopt) {
        r.documento[chave->get<std::string>()] = std::move(dentro->documento);
        for (auto& n : dentro->ilegiveis) r.ilegiveis.push_back(std::move(n));
      } else {
        // An unreadable duplicate also drops the earlier readable value: {"a":1,"a":1e999} ends
        // without "a" and names it. An inner object with broken structure or too many levels lands
        // here as a whole.
        r.documento.erase(chave->get<std::string>());
        r.ilegiveis.push_back(nome);
      }
      // fim_valor stopped on a ',' or a '}', so t[i] is within the text.
      i = fim;
      if (t[i] == '}') {
        ++i;
        break;
      }
      ++i;  // the comma
    }
  }
  pular_brancos(t, i);
  if (i != t.size()) return std::nullopt;
  return r;
}

}  // namespace

std::optional<ObjetoTolerante> ler_objeto_tolerante(std::string_view texto, std::size_t profundidade_maxima) {
  // A text that parses but is no object ends here; the scanner is not tried on it.
  if (auto v = ler(texto, profundidade_maxima)) {
    if (!v->is_object()) return std::nullopt;
    return ObjetoTolerante{std::move(*v), {}};
  }
  return ler_objeto(texto, profundidade_maxima, "");
}

}  // namespace json
