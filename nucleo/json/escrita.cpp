/*
 * Writes a value tree as JSON text in one recursive walk, escrever, which appends to a single
 * string. compacto runs it with a negative indent, which turns off line breaks and blanks, and
 * indentado with an indent of two. Parts already written travel in the tree as specially marked
 * binary values: texto_pronto wraps them, and the walk unwraps them through ler_texto_pronto,
 * copying the text in compact form or parsing it again to indent it.
 */
#include "nucleo/json/escrita.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "nucleo/comum/utf.h"

namespace json {

namespace {

// Appends the number's text to `saida`, with no allocation but the text's
// own growth: every float of every message passes here.
void anexar_float(std::string& saida, double x) {
  // JSON has no spelling for infinities or NaN, and the code below counts on finding an 'e' in the
  // text.
  if (!std::isfinite(x)) {
    saida += "null";
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back to the same double, at
  // most 17, so both buffers are ample.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!s.empty() && s[0] == '-') {
    saida.push_back('-');
    s.remove_prefix(1);
  }
  // From "1.25e+02" this gathers the digits 125 and the exponent 2; then k = 2 - 2 = 0 and kk = 3,
  // which is written "125.0".
  const auto pos_e = s.find('e');
  char digitos_buf[32];
  std::size_t n = 0;
  for (char c : s.substr(0, pos_e))
    if (c != '.') digitos_buf[n++] = c;
  const std::string_view digitos(digitos_buf, n);
  int expoente = 0;
  // from_chars does not accept a leading '+', so it is stepped over; a '-' is read as part of the
  // number.
  std::from_chars(s.data() + pos_e + 1 + (s[pos_e + 1] == '+' ? 1 : 0), s.data() + s.size(), expoente);
  const int comprimento = static_cast<int>(digitos.size());
  const int k = expoente - (comprimento - 1);  // value = digitos × 10^k
  const int kk = comprimento + k;              // position of the decimal point
  // Whole numbers up to 16 digits: 1e15 has kk = 16 and is written out with its zeros, while 1e16
  // has kk = 17 and becomes "1e16". Zero gives "0.0".
  if (k >= 0 && kk <= 16) {
    saida += digitos;
    saida.append(static_cast<std::size_t>(k), '0');
    saida += ".0";
  } else if (kk > 0 && kk <= 16) {
    saida += digitos.substr(0, static_cast<std::size_t>(kk));
    saida += '.';
    saida += digitos.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // Small fractions: 0.00001 has kk = -4 and gets four zeros after the point; 0.000001 has kk =
    // -5 and becomes "1e-6".
    saida += "0.";
    saida.append(static_cast<std::size_t>(-kk), '0');
    saida += digitos;
  } else {
    saida += digitos[0];
    if (comprimento > 1) {
      saida += '.';
      saida += digitos.substr(1);
    }
    saida += 'e';
    saida += std::to_string(kk - 1);
  }
}

}  // namespace

std::string texto_float(double x) {
  std::string saida;
  anexar_float(saida, x);
  return saida;
}

namespace {
// Marks the binary values that hold written text; other binary values (none
// is made by the program) are still written as null.
constexpr std::uint64_t subtipo_texto_pronto = 0x70;
}  // namespace

// Copies the bytes, so the caller's text need not outlive the value. The text is not checked here,
// and compacto will emit it as it stands.
Valor texto_pronto(std::string_view texto_compacto) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(texto_compacto.data());
  return Valor::binary(Valor::binary_t::container_type(b, b + texto_compacto.size()), subtipo_texto_pronto);
}

std::optional<std::string_view> ler_texto_pronto(const Valor& v) {
  if (!v.is_binary()) return std::nullopt;
  const auto& b = v.get_binary();
  if (!b.has_subtype() || b.subtype() != subtipo_texto_pronto) return std::nullopt;
  // The view points into v's own bytes and lasts as long as v is alive and unchanged.
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

namespace {

void escrever_texto(std::string& out, const std::string& s) {
  static constexpr char hex[] = "0123456789abcdef";
  // Ill-formed UTF-8 takes a round trip through UTF-16 first, as ler refuses such bytes in a
  // string. Well-formed text leaves valido empty, and s is then used without a copy.
  const std::string valido = utf::valido(s) ? std::string() : utf::de_utf16(utf::para_utf16(s));
  const std::string& t = valido.empty() ? s : valido;
  out.push_back('"');
  // Runs that need no escape go in whole.
  std::size_t corrido = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and be taken for
    // control characters; they pass through unescaped.
    const auto c = static_cast<unsigned char>(t[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(t, corrido, i - corrido);
    corrido = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  // The tail after the last escape, or the whole text when there was none.
  out.append(t, corrido);
  out.push_back('"');
}

template <typename T>
void anexar_inteiro(std::string& out, T x) {
  // The longest 64-bit integers take 20 characters, sign included.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

// nivel is the depth of v itself: its elements are indented at nivel + 1 and its closing bracket
// at nivel. The recursion uses the thread's stack, one call per nested value.
void escrever(std::string& out, const Valor& v, int recuo, int nivel) {
  const auto quebra = [&](int n) {
    if (recuo < 0) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(n) * static_cast<std::size_t>(recuo), ' ');
  };
  switch (v.type()) {
    case Valor::value_t::null:
    case Valor::value_t::discarded:
      out += "null";
      return;
    case Valor::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Valor::value_t::number_integer:
      anexar_inteiro(out, v.get<int64_t>());
      return;
    case Valor::value_t::number_unsigned:
      anexar_inteiro(out, v.get<uint64_t>());
      return;
    case Valor::value_t::number_float:
      anexar_float(out, v.get<double>());
      return;
    case Valor::value_t::string:
      escrever_texto(out, v.get_ref<const std::string&>());
      return;
    case Valor::value_t::binary: {
      const auto texto = ler_texto_pronto(v);
      if (!texto) {
        out += "null";
      } else if (recuo < 0) {
        out += *texto;
      } else if (const auto arvore = ler(*texto)) {
        // Passing the current nivel lines the parsed part up as if it had been an ordinary
        // subtree.
        escrever(out, *arvore, recuo, nivel);
      } else {
        out += "null";
      }
      return;
    }
    case Valor::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool primeiro = true;
      for (const auto& e : v.get_ref<const Valor::array_t&>()) {
        // The comma goes before each element but the first, so none trails.
        if (!primeiro) out.push_back(',');
        primeiro = false;
        quebra(nivel + 1);
        escrever(out, e, recuo, nivel + 1);
      }
      quebra(nivel);
      out.push_back(']');
      return;
    }
    case Valor::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool primeiro = true;
      for (const auto& [chave, e] : v.get_ref<const Valor::object_t&>()) {
        if (!primeiro) out.push_back(',');
        primeiro = false;
        quebra(nivel + 1);
        escrever_texto(out, chave);
        out += recuo < 0 ? ":" : ": ";
        escrever(out, e, recuo, nivel + 1);
      }
      quebra(nivel);
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string compacto(const Valor& v) {
  // The phone's state goes out as a few kilobytes many times a second: a
  // text sized as the last one on this thread grows once at most, instead of
  // a dozen doublings, each a copy.
  thread_local std::size_t ultimo = 0;
  std::string s;
  s.reserve(ultimo);
  escrever(s, v, -1, 0);
  // Capped at 1 MiB, so that one huge text does not make later calls on this thread reserve as
  // much.
  ultimo = std::min<std::size_t>(s.size(), std::size_t{1} << 20);
  return s;
}

std::string indentado(const Valor& v) {
  std::string s;
  escrever(s, v, 2, 0);
  return s;
}

}  // namespace json
