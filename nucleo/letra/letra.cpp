/*
 * Turns a search reply into timed lyric lines and finds the line for a playback position.
 * `ler_resposta` checks the size, parses the JSON, lets `escolher_letra` pick one result and gives
 * its text to `analisar_lrc`, which reads the time tags and sorts. `linha_atual` depends on that
 * order, because it stops at the first line still to come. Unusable input gives an empty result
 * rather than an error, and no state is kept between calls.
 */
#include "nucleo/letra/letra.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "nucleo/comum/aparar.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/json/valores.h"

namespace letra {

namespace {

constexpr std::string_view nota = "\u266A";

bool digito(char c) { return c >= '0' && c <= '9'; }

// Minutes: an unsigned 32-bit decimal, digits only after an optional "+".
std::optional<uint32_t> ler_minutos(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (const char c : s) {
    if (!digito(c)) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so `v` is within 32 bits before the next multiplication and the
    // 64-bit sum cannot wrap, however long the text.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Only `a` is folded, and only for A to Z, so `b` has to be given in lower case.
bool igual_sem_caixa(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == y;
         });
}

// Seconds: a decimal real (sign, digits, optional fraction and exponent), or
// inf/infinity/nan in any case. None when the text is no such number.
std::optional<double> ler_segundos(std::string_view s) {
  bool negativo = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negativo = s.front() == '-';
    s.remove_prefix(1);
  }
  if (igual_sem_caixa(s, "inf") || igual_sem_caixa(s, "infinity")) return negativo ? -HUGE_VAL : HUGE_VAL;
  if (igual_sem_caixa(s, "nan")) return std::nan("");
  std::size_t i = 0, digitos = 0;
  int64_t primeiro_sig = 0;  // decimal position of the first non-zero digit
  bool achou_sig = false;
  int64_t posicao = 0;
  while (i < s.size() && digito(s[i])) {
    if (!achou_sig && s[i] != '0') achou_sig = true;
    // Counts whole digits from the first non-zero one: "012.5" gives 2. For "0.004" the fraction
    // loop then takes `primeiro_sig` down to -2, so in both cases the value is 0.d times ten to
    // that power.
    if (achou_sig) ++posicao;
    ++i, ++digitos;
  }
  primeiro_sig = posicao;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digito(s[i])) {
      if (!achou_sig) {
        if (s[i] != '0')
          achou_sig = true;
        else
          --primeiro_sig;
      }
      ++i, ++digitos;
    }
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (digitos == 0) return std::nullopt;
  int64_t expoente = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_neg = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      if (!digito(s[i])) return std::nullopt;
      // The cap keeps a very long exponent from overflowing the integer while leaving it far
      // outside the range of a double.
      expoente = std::min<int64_t>(expoente * 10 + (s[i] - '0'), int64_t{1} << 40);
    }
    if (exp_neg) expoente = -expoente;
  }
  if (i != s.size()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The same error code covers both ends of the range, so the magnitude decides: "1e400" has 1 +
  // 400 above 0 and is infinite, "1e-400" has 1 - 400 and becomes zero.
  if (r.ec == std::errc::result_out_of_range) {
    // Valid syntax beyond the range of a double: too large is infinite,
    // too small is zero.
    v = achou_sig && primeiro_sig + expoente > 0 ? HUGE_VAL : 0.0;
  } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    return std::nullopt;
  }
  return negativo ? -v : v;
}

// "01:02.50" gives 62.5. A tag such as "ar:name" fails on its minutes and yields no time. Seconds
// are not held to 0..59, so "1:90" is 150.
std::optional<double> ler_tag(std::string_view tag) {
  const auto dois_pontos = tag.find(':');
  if (dois_pontos == std::string_view::npos) return std::nullopt;
  const auto min = ler_minutos(tag.substr(0, dois_pontos));
  const auto seg = ler_segundos(tag.substr(dois_pontos + 1));
  if (!min || !seg) return std::nullopt;
  const double t = static_cast<double>(*min) * 60.0 + *seg;
  // A time that is not finite would sort after every line and stay current
  // for the rest of the track; it is no time of this track.
  if (!std::isfinite(t)) return std::nullopt;
  return t;
}

// Bracketed groups leave the text whether or not they are times, and the pieces between them are
// joined. "[00:10][00:20]la" adds "la" twice, at 10 and at 20; a line without a valid time adds
// nothing.
void analisar_linha(std::string_view resto, std::vector<LinhaLetra>& saida) {
  std::string texto;
  std::vector<double> tempos;
  for (;;) {
    const auto abre = resto.find('[');
    if (abre == std::string_view::npos) break;
    const auto fecha = resto.find(']', abre + 1);
    // An opening bracket that is never closed stays in the text as it is.
    if (fecha == std::string_view::npos) break;
    texto += resto.substr(0, abre);
    if (auto t = ler_tag(resto.substr(abre + 1, fecha - abre - 1))) tempos.push_back(*t);
    resto.remove_prefix(fecha + 1);
  }
  if (tempos.empty()) return;
  texto += resto;
  auto aparado = comum::aparar(texto);
  const std::string final = aparado.empty() ? std::string(nota) : std::move(aparado);
  for (const double t : tempos) {
    // Tested for each tag as well, because a single line can carry any number of them.
    if (saida.size() >= limite_linhas) return;
    saida.push_back({t, final});
  }
}

}  // namespace

std::vector<LinhaLetra> analisar_lrc(std::string_view texto) {
  std::vector<LinhaLetra> linhas;
  while (!texto.empty() && linhas.size() < limite_linhas) {
    const auto nl = texto.find('\n');
    auto linha = texto.substr(0, nl);
    if (nl != std::string_view::npos && !linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    analisar_linha(linha, linhas);
    if (nl == std::string_view::npos) break;
    texto.remove_prefix(nl + 1);
  }
  // Comparing the text after the time makes the order of simultaneous lines independent of their
  // order in the reply.
  std::stable_sort(linhas.begin(), linhas.end(), [](const LinhaLetra& a, const LinhaLetra& b) {
    const auto ka = numeros::chave_total(a.tempo), kb = numeros::chave_total(b.tempo);
    if (ka != kb) return ka < kb;
    return a.texto < b.texto;
  });
  return linhas;
}

std::optional<std::string> escolher_letra(const json::Valor& resultados, double duracao) {
  if (!resultados.is_array()) return std::nullopt;
  const std::string* melhor = nullptr;
  double melhor_dif = 0;
  for (const auto& r : resultados) {
    if (!r.is_object()) continue;
    const auto* letra = json::membro(r, "syncedLyrics");
    if (!letra || !letra->is_string() || letra->get_ref<const std::string&>().empty()) continue;
    const auto& texto = letra->get_ref<const std::string&>();
    // A duration of zero, below zero or NaN gives nothing to compare with, so the first usable
    // text wins.
    if (!(duracao > 0)) return texto;
    const auto* d = json::membro(r, "duration");
    const double dur = d && d->is_number() ? d->get<double>() : 0.0;
    const double dif = std::abs(dur - duracao);
    // The strict comparison keeps the earlier of two equal distances: for 200 seconds, candidates
    // of 203, 198 and 202 give the one of 198. A missing duration counts as 0.
    if (!melhor || dif < melhor_dif) {
      melhor = &texto;
      melhor_dif = dif;
    }
  }
  if (!melhor) return std::nullopt;
  return *melhor;
}

std::vector<LinhaLetra> ler_resposta(std::string_view corpo, double duracao) {
  // Tested before parsing, so that no tree is built from an oversized body.
  if (corpo.size() > limite_corpo) return {};
  const auto doc = json::ler(corpo);
  if (!doc) return {};
  const auto texto = escolher_letra(*doc, duracao);
  if (!texto) return {};
  return analisar_lrc(*texto);
}

std::string codificar_caractere(uint8_t b) {
  const bool livre = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                     b == '.' || b == '_' || b == '~';
  if (livre) return std::string(1, static_cast<char>(b));
  if (b == ' ') return "+";
  constexpr char hex[] = "0123456789ABCDEF";
  // The high four bits come first: byte 0xE9 becomes "%E9".
  return {'%', hex[b >> 4], hex[b & 15]};
}

std::string codificar_url(std::string_view texto) {
  std::string r;
  r.reserve(texto.size() * 3);
  // The cast matters where `char` is signed, since the encoder shifts and masks the byte. A
  // character of several UTF-8 bytes becomes several escapes: "é" gives "%C3%A9".
  for (const char c : texto) r += codificar_caractere(static_cast<uint8_t>(c));
  return r;
}

// A number is taken as it is, without limits; a negative one makes lines appear later.
double adiantamento(const json::Valor& letra_json) {
  const auto* a = json::membro(letra_json, "adiantar");
  return a && a->is_number() ? a->get<double>() : 100.0;
}

// With lines at 10 and 12 seconds, a position of 11.95 and 100 ms of advance give 12.05, so the
// second line shows. A line begins exactly at its time, and of lines with equal times the last one
// is chosen.
LinhaAtual linha_atual(const std::vector<LinhaLetra>& letra, double posicao, double adiantar_ms) {
  const double t = posicao + adiantar_ms / 1000.0;
  std::size_t passadas = 0;
  while (passadas < letra.size() && !(t < letra[passadas].tempo)) ++passadas;
  if (passadas == 0) return {};
  const std::size_t i = passadas - 1;
  LinhaAtual r;
  r.indice = i;
  r.texto = letra[i].texto;
  r.inicio = letra[i].tempo;
  // The last line has no successor and is given 4 seconds. It is still returned after that, so a
  // reader has to look at `fim` itself.
  r.fim = i + 1 < letra.size() ? letra[i + 1].tempo : letra[i].tempo + 4.0;
  return r;
}

}  // namespace letra
