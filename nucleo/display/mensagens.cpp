/*
 * Builds the lines sent to the display and parses the ones it sends back. Outgoing objects are
 * picked key by key from larger JSON values by copiar_chaves, so unlisted keys stay behind.
 * Incoming bytes pass through BufferLinhas, then ler_linha_json, then ler_saudacao, and what one
 * stage cannot use does not reach the next. Only BufferLinhas holds state between calls: the tail
 * of a line still arriving.
 */
#include "nucleo/display/mensagens.h"

#include <array>

#include "nucleo/json/valores.h"

namespace display {

namespace {

constexpr std::array<const char*, 5> chaves_config{"girar", "tela", "foco", "apagar", "brilho"};
constexpr std::array<const char*, 10> chaves_midia{"app", "titulo", "artista", "tocando", "pos",
                                                   "dur", "alvo",   "capa_id", "nivel",   "bandas"};
constexpr std::array<const char*, 7> chaves_canal{"titulo", "nome", "alvo", "valor", "mudo", "ativo", "nivel"};
constexpr std::array<const char*, 4> chaves_capa{"w", "h", "pal", "d"};
constexpr std::size_t canais_sempre = 4;  // positions 0 to 3 go out whatever their target

// A listed key missing from `origem` is written as null, so the receiver finds the same set of
// keys in every message of a kind.
template <std::size_t N>
json::Valor copiar_chaves(const json::Valor& origem, const std::array<const char*, N>& chaves) {
  json::Valor r = json::Valor::object();
  for (const char* c : chaves) {
    const auto* v = json::membro(origem, c);
    r[c] = v ? *v : json::Valor();
  }
  return r;
}

std::string texto_nao_vazio(const json::Valor& obj, const char* chave) {
  const auto* v = json::membro(obj, chave);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A positive integer, else 0.
uint64_t inteiro_positivo(const json::Valor* v) {
  if (!v || !v->is_number_integer()) return 0;
  // Unsigned values are read first, because one above the int64_t maximum would turn negative in
  // the signed read below.
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  const int64_t x = v->get<int64_t>();
  return x > 0 ? static_cast<uint64_t>(x) : 0;
}

// Floating-point values do not match, so 4.0 is not 4. Splitting by signedness keeps a huge
// unsigned value from being compared as a negative one.
bool inteiro_igual(const json::Valor& v, int64_t x) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) return x >= 0 && v.get<uint64_t>() == static_cast<uint64_t>(x);
  return v.get<int64_t>() == x;
}

// Well-formed UTF-8 as it is; each byte of a bad sequence becomes U+FFFD.
std::string utf8_reparado(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    // The lead byte fixes the length; 0 marks a byte that cannot start a sequence, such as a stray
    // continuation byte.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3F);
    }
    // The smallest code point for each length rejects overlong forms: C0 80 decodes to 0, which is
    // below 0x80.
    constexpr std::array<uint32_t, 5> minimo{0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= minimo[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      r.append(s.substr(i, n));
      i += n;
    } else {
      r += "\xEF\xBF\xBD";
      // Moving on by one byte keeps valid text that follows a broken sequence: C3 28 gives U+FFFD
      // and then "(".
      ++i;
    }
  }
  return r;
}

bool espaco(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at `i` of well-formed UTF-8 and its length.
std::pair<uint32_t, std::size_t> ponto_em(std::string_view s, std::size_t i) {
  // Neither bounds nor continuation bytes are checked, so the text must have been through
  // utf8_reparado.
  const auto b = static_cast<uint8_t>(s[i]);
  const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
  for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3F);
  return {cp, n};
}

std::string_view aparado(std::string_view s) {
  while (!s.empty()) {
    const auto [cp, n] = ponto_em(s, 0);
    if (!espaco(cp)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // Backs up over continuation bytes to the start of the last code point, so a trailing C2 A0 is
    // removed whole as one space.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<uint8_t>(s[i]) & 0xC0) == 0x80) --i;
    if (!espaco(ponto_em(s, i).first)) break;
    s = s.substr(0, i);
  }
  return s;
}

}  // namespace

std::string linha_config(const json::Valor& config) {
  json::Valor m = copiar_chaves(config, chaves_config);
  m["t"] = "cfg";
  return json::compacto(m) + "\n";
}

// Missing or mistyped parts keep their keys in the result: texts become empty, midia null and
// canais an empty array.
json::Valor objeto_estado(const json::Valor& resposta) {
  json::Valor d = json::Valor::object();
  d["pc"] = texto_nao_vazio(resposta, "pc");
  d["controle"] = texto_nao_vazio(resposta, "controle");
  const auto* midia = json::membro(resposta, "midia");
  d["midia"] = midia && midia->is_object() ? copiar_chaves(*midia, chaves_midia) : json::Valor();
  std::string alvo_midia;
  if (midia && midia->is_object()) alvo_midia = texto_nao_vazio(*midia, "alvo");
  json::Valor canais = json::Valor::array();
  if (const auto* lista = json::membro(resposta, "canais"); lista && lista->is_array()) {
    for (std::size_t i = 0; i < lista->size(); ++i) {
      const auto& c = (*lista)[i];
      const auto* alvo = json::membro(c, "alvo");
      // The channel with the media's target goes out wherever it stands: if it is at position 6,
      // positions 0 to 3 and 6 are sent. An empty target matches no channel.
      const bool do_player = !alvo_midia.empty() && alvo && alvo->is_string() && *alvo == alvo_midia;
      if (i < canais_sempre || do_player) canais.push_back(copiar_chaves(c, chaves_canal));
    }
  }
  d["canais"] = std::move(canais);
  return d;
}

std::string texto_estado(const json::Valor& d) { return json::compacto(json::Valor{{"t", "estado"}, {"d", d}}); }

uint64_t numero_capa(const json::Valor& d) {
  const auto* midia = json::membro(d, "midia");
  return midia ? inteiro_positivo(json::membro(*midia, "capa_id")) : 0;
}

std::string linha_capa(uint64_t numero, const std::optional<json::Valor>& resposta) {
  // This form, with id 0 and no picture keys, goes out when the number is 0, there is no reply, or
  // the reply has no positive capa_id.
  json::Valor m{{"t", "capa"}, {"id", 0}};
  if (numero != 0 && resposta && inteiro_positivo(json::membro(*resposta, "capa_id")) != 0) {
    m = copiar_chaves(*resposta, chaves_capa);
    m["t"] = "capa";
    // The id is the reply's own, which can differ from `numero`. The condition above has proved
    // that the member exists.
    m["id"] = *json::membro(*resposta, "capa_id");
  }
  return json::compacto(m) + "\n";
}

std::optional<json::Valor> ler_linha_json(std::string_view bytes) {
  const std::string texto = utf8_reparado(bytes);
  // `t` is a view into `texto`, which must stay alive until the parse is done.
  const auto t = aparado(texto);
  if (t.empty() || t.front() != '{') return std::nullopt;
  auto v = json::ler(t);
  if (!v || !v->is_object()) return std::nullopt;
  return v;
}

// With "ab" pending, the bytes "c\nde" return "abc\n" and leave "de" pending.
std::vector<std::string> BufferLinhas::acrescentar(std::span<const uint8_t> bytes) {
  parcial_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  for (std::size_t fim; (fim = parcial_.find('\n', inicio)) != std::string::npos; inicio = fim + 1)
    linhas.push_back(parcial_.substr(inicio, fim + 1 - inicio));
  parcial_.erase(0, inicio);
  // Checked after the cut, so finished lines are returned even when the rest is dropped. The later
  // end of a dropped line comes out as a line of its own.
  if (parcial_.size() > limite_linha) parcial_.clear();
  return linhas;
}

std::optional<std::string> motivo_reinicio(const json::Valor* rr) {
  if (!rr) return std::nullopt;
  if (inteiro_igual(*rr, 4)) return "travou e reiniciou";
  if (inteiro_igual(*rr, 5) || inteiro_igual(*rr, 6) || inteiro_igual(*rr, 7)) return "watchdog";
  if (inteiro_igual(*rr, 9)) return "queda de energia (brownout)";
  return std::nullopt;
}

// For example, {"t":"ola","b":1,"rr":5} gives reiniciou true, rr_texto "5" and motivo "watchdog",
// with do_firmware false because app is missing.
std::optional<Saudacao> ler_saudacao(const json::Valor& obj) {
  const auto* t = json::membro(obj, "t");
  if (!t || !t->is_string() || *t != "ola") return std::nullopt;
  Saudacao s;
  const auto* app = json::membro(obj, "app");
  s.do_firmware = app && app->is_string() && *app == "pravex-display";
  if (const auto* v = json::membro(obj, "v"); v && !v->is_null())
    s.versao = v->is_string() ? v->get<std::string>() : json::compacto(*v);
  const auto* blk = json::membro(obj, "blk");
  s.blk = blk && blk->is_boolean() && blk->get<bool>();
  const auto* b = json::membro(obj, "b");
  s.reiniciou = b && !b->is_null() && !(b->is_boolean() && !b->get<bool>()) && !inteiro_igual(*b, 0);
  const auto* rr = json::membro(obj, "rr");
  s.rr_texto = rr ? json::compacto(*rr) : "None";
  s.motivo = motivo_reinicio(rr);
  return s;
}

}  // namespace display
