// The reader of every document and message. It builds the value tree in one
// pass without a token buffer or exceptions, and accepts and builds exactly
// what nlohmann's own parser does (the program's documents were written and
// tested against it): the same texts rejected, the same number kinds, the
// last of duplicate keys kept. The widget reads 45 state messages a second,
// which is why it is ours.
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "nucleo/json/escrita.h"

namespace json {

namespace {

using Texto = Valor::string_t;

bool branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digito(char c) { return c >= '0' && c <= '9'; }

void pular_brancos(const char*& p, const char* fim) {
  while (p != fim && branco(*p)) ++p;
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits after "\u"; -1 unless there are four.
int quatro_hex(const char*& p, const char* fim) {
  if (fim - p < 4) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = valor_hex(p[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  p += 4;
  return v;
}

void anexar_utf8(Texto& s, unsigned cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence of two to four bytes at p, 0 if
// it is not one. Overlong forms, encoded surrogates and code points past
// U+10FFFF are refused, as in the table of well-formed byte sequences.
std::size_t sequencia_utf8(const char* p, const char* fim) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto entre = [&](std::size_t i, unsigned lo, unsigned hi) {
    return p + i < fim && b(i) >= lo && b(i) <= hi;
  };
  const unsigned c = b(0);
  if (c >= 0xC2 && c <= 0xDF) return entre(1, 0x80, 0xBF) ? 2 : 0;
  if (c == 0xE0) return entre(1, 0xA0, 0xBF) && entre(2, 0x80, 0xBF) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return entre(1, 0x80, 0xBF) && entre(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xED) return entre(1, 0x80, 0x9F) && entre(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xF0) return entre(1, 0x90, 0xBF) && entre(2, 0x80, 0xBF) && entre(3, 0x80, 0xBF) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return entre(1, 0x80, 0xBF) && entre(2, 0x80, 0xBF) && entre(3, 0x80, 0xBF) ? 4 : 0;
  if (c == 0xF4) return entre(1, 0x80, 0x8F) && entre(2, 0x80, 0xBF) && entre(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// After the backslash: one escape appended to s.
bool ler_escape(const char*& p, const char* fim, Texto& s) {
  if (p == fim) return false;
  const char c = *p++;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      s.push_back(c);
      return true;
    case 'b':
      s.push_back('\b');
      return true;
    case 'f':
      s.push_back('\f');
      return true;
    case 'n':
      s.push_back('\n');
      return true;
    case 'r':
      s.push_back('\r');
      return true;
    case 't':
      s.push_back('\t');
      return true;
    case 'u':
      break;
    default:
      return false;
  }
  const int alto = quatro_hex(p, fim);
  if (alto < 0 || (alto >= 0xDC00 && alto <= 0xDFFF)) return false;
  if (alto < 0xD800 || alto > 0xDBFF) {
    anexar_utf8(s, static_cast<unsigned>(alto));
    return true;
  }
  // A high surrogate counts only with its low half escaped right after it.
  if (fim - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
  p += 2;
  const int baixo = quatro_hex(p, fim);
  if (baixo < 0xDC00 || baixo > 0xDFFF) return false;
  anexar_utf8(s, 0x10000 + ((static_cast<unsigned>(alto) - 0xD800) << 10) + (static_cast<unsigned>(baixo) - 0xDC00));
  return true;
}

// After the opening quote, up to and past the closing one. Runs without
// escapes are appended whole.
bool ler_texto(const char*& p, const char* fim, Texto& s) {
  const char* trecho = p;
  while (p != fim) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      s.append(trecho, p);
      ++p;
      return true;
    }
    if (c == '\\') {
      s.append(trecho, p);
      ++p;
      if (!ler_escape(p, fim, s)) return false;
      trecho = p;
    } else if (c < 0x20) {
      return false;
    } else if (c < 0x80) {
      ++p;
    } else {
      const std::size_t n = sequencia_utf8(p, fim);
      if (n == 0) return false;
      p += n;
    }
  }
  return false;
}

// What strtod gives where from_chars reports a result out of range (it then
// leaves the value alone): zero of the sign for an underflow, an infinity
// (which the caller refuses) for an overflow. The C locale keeps '.' the
// decimal point whatever the program's locale is.
double por_strtod(const char* inicio, const char* fim) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copia(inicio, fim);
  return strtod_l(copia.c_str(), nullptr, c);
}

// A number by the JSON grammar. Integers without '-' are unsigned, with '-'
// signed, each while it fits its 64 bits; anything else (a fraction, an
// exponent, an integer too large) is the double strtod would give, and
// refused when that is not finite.
bool ler_numero(const char*& p, const char* fim, Valor& alvo) {
  const char* const inicio = p;
  const bool negativo = *p == '-';
  if (negativo) ++p;
  const char* const digitos = p;
  if (p == fim || !digito(*p)) return false;
  if (*p == '0') {
    ++p;
  } else {
    while (p != fim && digito(*p)) ++p;
  }
  const char* const fim_inteiro = p;
  bool inteiro = true;
  if (p != fim && *p == '.') {
    ++p;
    if (p == fim || !digito(*p)) return false;
    while (p != fim && digito(*p)) ++p;
    inteiro = false;
  }
  if (p != fim && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != fim && (*p == '+' || *p == '-')) ++p;
    if (p == fim || !digito(*p)) return false;
    while (p != fim && digito(*p)) ++p;
    inteiro = false;
  }
  if (inteiro && fim_inteiro - digitos <= 20) {
    constexpr uint64_t maximo = std::numeric_limits<uint64_t>::max();
    uint64_t v = 0;
    bool cabe = true;
    for (const char* q = digitos; q != fim_inteiro; ++q) {
      const auto d = static_cast<uint64_t>(*q - '0');
      if (v > (maximo - d) / 10) {
        cabe = false;
        break;
      }
      v = v * 10 + d;
    }
    constexpr uint64_t magnitude_minima = uint64_t{1} << 63;
    if (cabe && !negativo) {
      alvo = v;
      return true;
    }
    if (cabe && v <= magnitude_minima) {
      alvo = v == magnitude_minima ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v);
      return true;
    }
  }
  double x = 0;
  const auto r = std::from_chars(inicio, p, x);
  if (r.ec != std::errc() || r.ptr != p) x = por_strtod(inicio, p);
  if (!std::isfinite(x)) return false;
  alvo = x;
  return true;
}

bool ler_literal(const char*& p, const char* fim, std::string_view literal) {
  if (static_cast<std::size_t>(fim - p) < literal.size() || std::memcmp(p, literal.data(), literal.size()) != 0)
    return false;
  p += literal.size();
  return true;
}

// A key and its colon; alvo becomes the key's slot in the object. A key
// given twice keeps the value given last, as the slot is overwritten.
bool ler_chave(const char*& p, const char* fim, Valor& objeto, Valor*& alvo) {
  pular_brancos(p, fim);
  if (p == fim || *p != '"') return false;
  ++p;
  Texto chave;
  if (!ler_texto(p, fim, chave)) return false;
  pular_brancos(p, fim);
  if (p == fim || *p != ':') return false;
  ++p;
  alvo = &objeto.get_ref<Valor::object_t&>().try_emplace(std::move(chave)).first->second;
  return true;
}

Valor& proximo_elemento(Valor& lista) { return lista.get_ref<Valor::array_t&>().emplace_back(); }

}  // namespace

// Iterative, with the open containers on a stack of their own, so a limit
// far above 128 never costs the thread's stack. A container's slot stays
// where it is while it is open: only the innermost container grows.
std::optional<Valor> ler(std::string_view texto, std::size_t profundidade_maxima) {
  const char* p = texto.data();
  const char* const fim = p + texto.size();
  if (texto.starts_with("\xEF\xBB\xBF")) p += 3;
  Valor raiz;
  Valor* alvo = &raiz;
  std::vector<Valor*> abertos;
  for (;;) {
    pular_brancos(p, fim);
    if (p == fim) return std::nullopt;
    bool completo = true;
    switch (*p) {
      case '{':
      case '[': {
        if (abertos.size() >= profundidade_maxima) return std::nullopt;
        const bool objeto = *p == '{';
        ++p;
        *alvo = objeto ? Valor::value_t::object : Valor::value_t::array;
        abertos.push_back(alvo);
        pular_brancos(p, fim);
        if (p != fim && *p == (objeto ? '}' : ']')) {
          ++p;
          abertos.pop_back();
        } else if (objeto) {
          if (!ler_chave(p, fim, *abertos.back(), alvo)) return std::nullopt;
          completo = false;
        } else {
          alvo = &proximo_elemento(*abertos.back());
          completo = false;
        }
        break;
      }
      case '"':
        ++p;
        *alvo = Valor::value_t::string;
        if (!ler_texto(p, fim, alvo->get_ref<Texto&>())) return std::nullopt;
        break;
      case 't':
        if (!ler_literal(p, fim, "true")) return std::nullopt;
        *alvo = true;
        break;
      case 'f':
        if (!ler_literal(p, fim, "false")) return std::nullopt;
        *alvo = false;
        break;
      case 'n':
        if (!ler_literal(p, fim, "null")) return std::nullopt;
        *alvo = nullptr;
        break;
      default:
        if (*p != '-' && !digito(*p)) return std::nullopt;
        if (!ler_numero(p, fim, *alvo)) return std::nullopt;
    }
    // After a whole value: close what ends here, then find the next slot.
    while (completo) {
      pular_brancos(p, fim);
      // A NUL byte ends the text as its end does (nlohmann reads C strings
      // the same way); whatever follows it is not read.
      if (abertos.empty()) return p == fim || *p == '\0' ? std::optional<Valor>(std::move(raiz)) : std::nullopt;
      if (p == fim) return std::nullopt;
      Valor& aberto = *abertos.back();
      const bool objeto = aberto.is_object();
      if (*p == ',') {
        ++p;
        if (objeto) {
          if (!ler_chave(p, fim, aberto, alvo)) return std::nullopt;
        } else {
          alvo = &proximo_elemento(aberto);
        }
        completo = false;
      } else if (*p == (objeto ? '}' : ']')) {
        ++p;
        abertos.pop_back();
      } else {
        return std::nullopt;
      }
    }
  }
}

}  // namespace json
