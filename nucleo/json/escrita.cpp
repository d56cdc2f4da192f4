#include "nucleo/json/escrita.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "nucleo/comum/utf.h"

namespace json {

std::string texto_float(double x) {
  if (!std::isfinite(x)) return "null";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string saida;
  if (!s.empty() && s[0] == '-') {
    saida.push_back('-');
    s.remove_prefix(1);
  }
  const auto pos_e = s.find('e');
  std::string digitos;
  for (char c : s.substr(0, pos_e))
    if (c != '.') digitos.push_back(c);
  int expoente = 0;
  std::from_chars(s.data() + pos_e + 1 + (s[pos_e + 1] == '+' ? 1 : 0), s.data() + s.size(), expoente);
  const int comprimento = static_cast<int>(digitos.size());
  const int k = expoente - (comprimento - 1);  // value = digitos × 10^k
  const int kk = comprimento + k;              // position of the decimal point
  if (k >= 0 && kk <= 16) {
    saida += digitos;
    saida.append(static_cast<std::size_t>(k), '0');
    saida += ".0";
  } else if (kk > 0 && kk <= 16) {
    saida += digitos.substr(0, static_cast<std::size_t>(kk));
    saida += '.';
    saida += digitos.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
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
  return saida;
}

namespace {

void escrever_texto(std::string& out, const std::string& s) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string valido = utf::valido(s) ? std::string() : utf::de_utf16(utf::para_utf16(s));
  const std::string& t = valido.empty() ? s : valido;
  out.push_back('"');
  for (unsigned char c : t) {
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
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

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
      out += std::to_string(v.get<int64_t>());
      return;
    case Valor::value_t::number_unsigned:
      out += std::to_string(v.get<uint64_t>());
      return;
    case Valor::value_t::number_float:
      out += texto_float(v.get<double>());
      return;
    case Valor::value_t::string:
      escrever_texto(out, v.get_ref<const std::string&>());
      return;
    case Valor::value_t::binary:
      out += "null";
      return;
    case Valor::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool primeiro = true;
      for (const auto& e : v) {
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
      for (const auto& [chave, e] : v.items()) {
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
  std::string s;
  escrever(s, v, -1, 0);
  return s;
}

std::string indentado(const Valor& v) {
  std::string s;
  escrever(s, v, 2, 0);
  return s;
}

}  // namespace json
