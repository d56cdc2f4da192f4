/*
 * Turns bytes from the phone's connection into an upgrade request, then into whole messages, and
 * builds the replies that go back. The calls have an order: coletar_pedido gathers the request,
 * ler_pedido picks out its fields, responder_upgrade judges them, and ler_mensagem can read frames
 * once the client has had the 101 reply. No state is kept between calls, so a half-joined message
 * lives in ler_mensagem's locals and the caller's string. The text helpers share one rule: bytes
 * go through utf8_corrigido or de_latin1 before aparar, which expects valid UTF-8.
 */
#include "nucleo/mobile/protocolo.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "nucleo/json/valores.h"

namespace mobile {

namespace {

constexpr std::string_view fim_cabecalho = "\r\n\r\n";
constexpr std::size_t leitura_pedido = 1024;
constexpr std::string_view guid_websocket = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

constexpr uint8_t op_continuacao = 0, op_binario = 2, op_fechar = 8, op_ping = 9, op_pong = 10;
constexpr std::size_t max_controle = 125;
// The close frame's status for a broken frame (RFC 6455, 7.4.1).
constexpr std::string_view status_erro_protocolo = "\x03\xEA";  // 1002

// Whether the frame header breaks the base framing: reserved bits without an
// extension, a reserved opcode, a control frame that is long or fragmented,
// an unmasked client frame, or a continuation with no message to continue
// (or a new message before the last one ended).
bool quadro_invalido(uint8_t b0, uint8_t b1, uint64_t tam, bool em_mensagem) {
  const uint8_t opcode = b0 & 0x0F;
  const bool fin = b0 & 0x80;
  if (b0 & 0x70) return true;
  if (!(b1 & 0x80)) return true;
  // Opcodes 8 to 10 are judged here and return, so a ping or close may arrive between two
  // fragments without meeting the em_mensagem test below.
  if (opcode >= op_fechar) return opcode > op_pong || !fin || tam > max_controle;
  if (opcode > op_binario) return true;
  // Opcode 0 is right only inside a message, 1 and 2 only outside one. A text frame (1) with
  // em_mensagem true gives false != true, so it is refused.
  return (opcode == op_continuacao) != em_mensagem;
}

// Fills the whole span, since one ler may deliver only part of it. A peer that closes halfway
// counts as a failure, the same as an error; an empty span succeeds without reading.
bool ler_exato(CanalBytes& c, std::span<uint8_t> b) {
  std::size_t feito = 0;
  while (feito < b.size()) {
    const auto n = c.ler(b.subspan(feito));
    if (!n || *n == 0) return false;
    feito += *n;
  }
  return true;
}

// The request's bytes as characters of the same code (Latin-1), in UTF-8.
std::string de_latin1(std::string_view bytes) {
  std::string r;
  r.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      r.push_back(static_cast<char>(b));
    } else {
      // Two bytes hold the top two bits and the low six: 0xE9 becomes 0xC3 0xA9. No byte is
      // refused, so the result is valid UTF-8 whatever was received.
      r.push_back(static_cast<char>(0xC0 | b >> 6));
      r.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return r;
}

// Only `texto` is folded to lower case, so `prefixo` must be given in lower case already. The
// folding is ASCII only and does not depend on the locale.
bool comeca_sem_caixa(std::string_view texto, std::string_view prefixo) {
  if (texto.size() < prefixo.size()) return false;
  for (std::size_t i = 0; i < prefixo.size(); ++i) {
    char c = texto[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefixo[i]) return false;
  }
  return true;
}

// The raw digest bytes, not hex: 20 for SHA-1, 32 for SHA-256. A failed digest gives an empty
// string, which callers pass on as empty text.
std::string resumo(const EVP_MD* md, std::string_view dados) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> r{};
  unsigned int n = 0;
  if (EVP_Digest(dados.data(), dados.size(), r.data(), &n, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(r.data()), n);
}

// One code point of valid UTF-8 at `i`, with its length.
char32_t decodificar(std::string_view s, std::size_t i, std::size_t& tam) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return tam = 1, b;
  if (b < 0xE0 && i + 1 < s.size()) return tam = 2, (b & 0x1F) << 6 | (s[i + 1] & 0x3F);
  if (b < 0xF0 && i + 2 < s.size()) return tam = 3, (b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
  if (i + 3 < s.size())
    return tam = 4, (b & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
  // A sequence cut off by the end of the view yields U+FFFD with length 1, so nothing is read past
  // the end. espaco does not list U+FFFD, so trimming stops there.
  return tam = 1, 0xFFFD;
}

bool espaco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string base64_padrao(std::span<const uint8_t> bytes) {
  // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte. For a 20-byte digest the
  // buffer is 4 * 7 + 1 = 29, and the resize below cuts it to the 28 characters returned.
  std::string r(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), bytes.data(), static_cast<int>(bytes.size()));
  r.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return r;
}

// A view only, with no copy. Passing a temporary string is fine within one call expression, but
// the span must not be stored past it.
std::span<const uint8_t> bytes_de(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

}  // namespace

std::optional<std::string> coletar_pedido(CanalBytes& canal) {
  std::string pedido;
  std::array<uint8_t, leitura_pedido> buffer{};
  for (;;) {
    // The search covers everything collected, so a blank line split between two reads is still
    // found. It runs before the size test, so a request completed by the last read is accepted;
    // the string can reach 8192 + 1024 bytes.
    if (pedido.find(fim_cabecalho) != std::string::npos) return pedido;
    if (pedido.size() > limite_pedido) return std::nullopt;
    const auto n = canal.ler(buffer);
    if (!n || *n == 0) return std::nullopt;
    pedido.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
}

PedidoUpgrade ler_pedido(std::string_view bytes) {
  const auto texto = de_latin1(bytes);
  PedidoUpgrade p;
  std::string_view resto = texto;
  for (;;) {
    const auto fim = resto.find("\r\n");
    const auto linha = resto.substr(0, fim);
    const auto valor = [&] { return std::string(aparar(linha.substr(linha.find(':') + 1))); };
    if (comeca_sem_caixa(linha, "sec-websocket-key:"))
      p.chave = valor();
    else if (comeca_sem_caixa(linha, "origin:"))
      p.origem = valor();
    else if (comeca_sem_caixa(linha, "host:"))
      p.host = valor();
    // The last line has no line end and is examined before leaving. Going on would compute npos +
    // 2, which wraps to 1.
    if (fim == std::string_view::npos) break;
    resto.remove_prefix(fim + 2);
  }
  return p;
}

std::string chave_aceite(std::string_view chave) {
  std::string entrada(chave);
  entrada += guid_websocket;
  return base64(bytes_de(resumo(EVP_sha1(), entrada)));
}

bool origem_do_servidor(std::string_view origem, std::string_view host, uint16_t porta) {
  if (host.empty()) return false;
  uint16_t padrao = 0;
  for (const auto& [esquema, p] : {std::pair{"http://", 80}, {"ws://", 80}, {"https://", 443}, {"wss://", 443}}) {
    if (comeca_sem_caixa(origem, esquema)) {
      origem.remove_prefix(std::string_view(esquema).size());
      padrao = static_cast<uint16_t>(p);
      break;
    }
  }
  if (padrao == 0) return false;
  // host[:port]; a bracketed IPv6 literal keeps its colons.
  const auto fim_host = origem.starts_with('[') ? origem.find(']') + 1 : origem.find(':');
  // With an unclosed bracket, find gives npos and npos + 1 is 0: the name is empty, the rest
  // starts with "[", and the colon test below refuses it.
  const auto nome = origem.substr(0, fim_host);
  uint32_t p = padrao;
  if (fim_host != std::string_view::npos && fim_host < origem.size()) {
    auto resto = origem.substr(fim_host);
    // A colon and one to five digits. The value reaches 99999 at most, so it is kept in 32 bits:
    // in 16 bits, 65616 would wrap to 80 and match the wrong port.
    if (!resto.starts_with(':') || resto.size() < 2 || resto.size() > 6) return false;
    p = 0;
    for (char c : resto.substr(1)) {
      if (c < '0' || c > '9') return false;
      p = p * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  if (nome.size() != host.size() || p != porta) return false;
  for (std::size_t i = 0; i < nome.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(nome[i])) != std::tolower(static_cast<unsigned char>(host[i])))
      return false;
  return true;
}

RespostaUpgrade responder_upgrade(const PedidoUpgrade& pedido, std::string_view host_servidor,
                                  uint16_t porta_servidor) {
  if (!pedido.chave) return {"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", false};
  // Most phones send no Origin. Some mobile frameworks send one naming the
  // address they connected to, which is this server's own address and port;
  // anything else is a page hosted by a browser or another web runtime
  // (file://, app://, or a page whose name was rebound to this machine: its
  // Origin names that page's host, never our address literal).
  if (pedido.origem && !origem_do_servidor(*pedido.origem, host_servidor, porta_servidor))
    return {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", false};
  return {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
              chave_aceite(*pedido.chave) + "\r\n\r\n",
          true};
}

std::string codificar_quadro(std::span<const uint8_t> carga, uint8_t opcode) {
  std::string q;
  q.reserve(carga.size() + 10);
  q.push_back(static_cast<char>(0x80 | (opcode & 0x0F)));
  const uint64_t n = carga.size();
  // The length takes one of three forms: 5 is the single byte 5; 300 is 126, then 1 and 44; 70000
  // is 127, then eight bytes, highest first. The mask bit stays clear because a server's frames
  // are unmasked.
  if (n <= 125) {
    q.push_back(static_cast<char>(n));
  } else if (n <= 0xFFFF) {
    q.push_back(126);
    q.push_back(static_cast<char>(n >> 8));
    q.push_back(static_cast<char>(n));
  } else {
    q.push_back(127);
    for (int i = 7; i >= 0; --i) q.push_back(static_cast<char>(n >> (8 * i)));
  }
  q.append(reinterpret_cast<const char*>(carga.data()), carga.size());
  return q;
}

std::string codificar_quadro(std::string_view carga, uint8_t opcode) {
  return codificar_quadro(bytes_de(carga), opcode);
}

FimLeitura ler_mensagem(CanalBytes& canal, std::string& mensagem) {
  mensagem.clear();
  uint64_t coletado = 0;
  bool em_mensagem = false;  // a first fragment came without FIN
  for (;;) {
    std::array<uint8_t, 8> c{};
    if (!ler_exato(canal, std::span(c).first(2))) return FimLeitura::conexao;
    const uint8_t b0 = c[0], b1 = c[1];  // the extended length is read over them
    const bool fin = b0 & 0x80;
    const uint8_t opcode = b0 & 0x0F;
    uint64_t tam = b1 & 0x7F;
    if (tam == 126 || tam == 127) {
      const std::size_t n = tam == 126 ? 2 : 8;
      if (!ler_exato(canal, std::span(c).first(n))) return FimLeitura::conexao;
      tam = 0;
      for (std::size_t i = 0; i < n; ++i) tam = tam << 8 | c[i];
    }
    // Tested before the mask key is read, since an unmasked frame has none and the read would take
    // payload bytes or wait for more.
    if (quadro_invalido(b0, b1, tam, em_mensagem)) {
      (void)canal.escrever(bytes_de(codificar_quadro(status_erro_protocolo, op_fechar)));
      return FimLeitura::protocolo;
    }
    // Every frame counts, control frames too, before any payload is read.
    if (tam > limite_mensagem || tam + coletado > limite_mensagem) return FimLeitura::grande_demais;
    std::array<uint8_t, 4> chave{};
    if (!ler_exato(canal, chave)) return FimLeitura::conexao;
    // `tam` is at most 8192 by now, so the peer's declared length cannot force a large allocation.
    // It was compared alone first, which keeps the sum with `coletado` from wrapping.
    std::string carga(tam, '\0');
    if (!ler_exato(canal, {reinterpret_cast<uint8_t*>(carga.data()), carga.size()})) return FimLeitura::conexao;
    // XOR undoes the mask. The key index restarts at 0 with each frame, since every frame brings
    // its own key.
    for (std::size_t i = 0; i < carga.size(); ++i) carga[i] = static_cast<char>(carga[i] ^ chave[i % 4]);

    // A `continue` in here goes on to the next frame of the outer loop. Control frames leave
    // `mensagem`, `em_mensagem` and `coletado` as they were, so a fragmented message resumes after
    // them.
    switch (opcode) {
      case op_pong:
        continue;
      case op_ping:
        if (!canal.escrever(bytes_de(codificar_quadro(carga, op_pong)))) return FimLeitura::conexao;
        continue;
      case op_fechar:
        // Whatever its body says, the phone is leaving: an empty close answers it.
        (void)canal.escrever(bytes_de(codificar_quadro(std::string_view(), op_fechar)));
        return FimLeitura::fechamento;
      default:
        // Text and binary alike: invalid UTF-8 is replaced when the message
        // is read as JSON (ler_json_mensagem), not refused.
        mensagem += carga;
        if (!fin) {
          em_mensagem = true;
          // Feeds the limit test of the frames that follow: after a 5000-byte fragment, one of
          // 4000 makes 9000 and ends the read as grande_demais.
          coletado += tam;
          continue;
        }
        return FimLeitura::mensagem;
    }
  }
}

std::optional<json::Valor> ler_json_mensagem(std::string_view bytes) {
  auto v = json::ler(utf8_corrigido(bytes));
  if (!v || !v->is_object()) return std::nullopt;
  const auto* tipo = json::membro(*v, "type");
  if (!tipo || !tipo->is_string()) return std::nullopt;
  return v;
}

std::string texto_de(const json::Valor* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  return json::compacto(*v);
}

std::string utf8_corrigido(std::string_view s) {
  static constexpr std::string_view substituto = "\xEF\xBF\xBD";
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      r.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Lead byte: how many continuation bytes, and the range of the first one
    // (which rules out overlong forms, surrogates and values past U+10FFFF).
    std::size_t extra = 0;
    // Bounds for the first continuation byte only; later ones use 0x80 to 0xBF. E0 80 80 fails on
    // lo = 0xA0 as overlong, and ED A0 80 fails on hi = 0x9F as a surrogate.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
      extra = 1;
    else if (b == 0xE0)
      extra = 2, lo = 0xA0;
    else if (b == 0xED)
      extra = 2, hi = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF)
      extra = 2;
    else if (b == 0xF0)
      extra = 3, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3)
      extra = 3;
    else if (b == 0xF4)
      extra = 3, hi = 0x8F;
    std::size_t j = i + 1;
    bool ok = extra > 0;
    for (std::size_t k = 0; ok && k < extra; ++k, ++j) {
      if (j >= s.size()) {
        ok = false;
        break;
      }
      const auto c = static_cast<unsigned char>(s[j]);
      if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) ok = false;
      // Leaves before `j` advances, so `j` stays on the byte that broke the sequence and that byte
      // is examined again as a new start: E2 82 41 gives one U+FFFD and then "A".
      if (!ok) break;
    }
    if (ok) {
      r.append(s.substr(i, j - i));
    } else {
      // The valid start of a sequence is replaced as one.
      r += substituto;
      j = std::max(j, i + 1);
    }
    i = j;
  }
  return r;
}

// The result is a view into the argument, so it lives no longer than that text. Text that is all
// white space gives an empty view.
std::string_view aparar(std::string_view t) {
  std::size_t ini = 0, fim = t.size();
  while (ini < fim) {
    std::size_t n = 1;
    if (!espaco(decodificar(t, ini, n))) break;
    ini += n;
  }
  while (fim > ini) {
    std::size_t p = fim - 1;
    while (p > ini && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) --p;
    std::size_t n = 1;
    // The character found by stepping back must end exactly at `fim`. In "a", 0x20, 0xA0 the step
    // back lands on the space, whose length 1 does not reach the end, so the stray byte is kept.
    if (!espaco(decodificar(t, p, n)) || p + n != fim) break;
    fim = p;
  }
  return t.substr(ini, fim - ini);
}

std::string sha256_hex(std::string_view texto) {
  static constexpr char digitos[] = "0123456789abcdef";
  std::string r;
  for (unsigned char b : resumo(EVP_sha256(), texto)) {
    // High half first, so 0x0A becomes "0a" and a digest is always 64 characters. If hashing
    // failed the loop has no bytes and the result is empty.
    r.push_back(digitos[b >> 4]);
    r.push_back(digitos[b & 15]);
  }
  return r;
}

std::string base64(std::span<const uint8_t> bytes) { return base64_padrao(bytes); }

std::string base64_url(std::span<const uint8_t> bytes) {
  auto r = base64_padrao(bytes);
  while (!r.empty() && r.back() == '=') r.pop_back();
  // Swaps the two characters that have a meaning of their own in URLs. The length is unchanged, so
  // a decoder can work out the dropped fill from it.
  for (auto& c : r) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  return r;
}

}  // namespace mobile
