/*
 * Drives the bridge's WebSocket protocol functions with bytes in memory, without sockets or
 * threads. Upgrade requests go as text through ler_pedido and responder_upgrade, or are first
 * gathered from a channel by coletar_pedido. Frames built by quadro are queued in a CanalMemoria,
 * and the local ler turns each reading into either the message or the reason it stopped. A channel
 * keeps its read position and its accumulated output between calls, so successive readings on one
 * channel depend on their order. The remaining tests call the JSON, text, hash and base64 helpers
 * directly.
 */
#include <gtest/gtest.h>

#include <expected>
#include <vector>

#include "apoio_ponte.h"
#include "nucleo/json/valores.h"
#include "nucleo/mobile/protocolo.h"

namespace {

using json::Valor;
using mobile::FimLeitura;

// Bytes in memory as the phone's connection; what the bridge writes is kept.
class CanalMemoria final : public mobile::CanalBytes {
 public:
  // por_leitura caps what one read returns. The default of 1048576 exceeds the inputs used with
  // it, so they arrive whole if the buffer allows; a small value splits headers and payloads
  // across reads.
  explicit CanalMemoria(std::string entrada, std::size_t por_leitura = 1 << 20)
      : entrada_(std::move(entrada)), por_leitura_(por_leitura) {}
  std::optional<std::size_t> ler(std::span<uint8_t> b) override {
    // Once the input is used up the middle term is 0, so the end of the stream shows as a read of
    // zero bytes, not as an empty optional.
    const auto n = std::min({b.size(), entrada_.size() - pos_, por_leitura_});
    std::copy_n(entrada_.data() + pos_, n, b.data());
    pos_ += n;
    lido_ = pos_;
    return n;
  }
  bool escrever(std::span<const uint8_t> d) override {
    // Output piles up over the channel's life; a test that wants only the next reply clears saida
    // first.
    saida.append(reinterpret_cast<const char*>(d.data()), d.size());
    return true;
  }
  std::size_t lido() const { return lido_; }
  std::string saida;

 private:
  std::string entrada_;
  std::size_t por_leitura_;
  std::size_t pos_ = 0, lido_ = 0;
};

// The defaults give a complete, masked frame, as a client must send it. Passing false for fin
// leaves the message open for a continuation; false for mascara breaks the protocol on purpose.
std::string quadro(std::string_view carga, uint8_t opcode, bool fin = true, bool mascara = true) {
  return apoio::ClienteCru::quadro(carga, opcode, fin, mascara);
}

// The message, or why reading stopped.
std::expected<std::string, FimLeitura> ler(mobile::CanalBytes& c) {
  std::string m;
  const auto fim = mobile::ler_mensagem(c, m);
  // Whatever was gathered before a failed reading is dropped with m, so the tests see only the
  // reason.
  if (fim != FimLeitura::mensagem) return std::unexpected(fim);
  return m;
}

TEST(Upgrade, ChaveDoExemploDoRfcEMaiusculasNoNome) {
  // The accept value is the base64 of the SHA-1 of the key followed by the protocol's fixed GUID.
  EXPECT_EQ(mobile::chave_aceite("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  // Any case in the header's name; the key keeps its own; the last one counts.
  const auto p = mobile::ler_pedido(
      "GET /qualquer HTTP/1.0\r\nsEc-WeBsOcKeT-kEy: primeira\r\nSEC-WEBSOCKET-KEY:   \tdGhlIHNhbXBsZSBub25jZQ==  "
      "\r\n\r\n");
  ASSERT_TRUE(p.chave);
  EXPECT_EQ(*p.chave, "dGhlIHNhbXBsZSBub25jZQ==");
  // No server address is passed, which is enough here because the request carries no Origin to
  // compare.
  EXPECT_EQ(mobile::responder_upgrade(p).texto,
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

TEST(Upgrade, RespostasPorPedido) {
  // The server as the phone reached it: 192.168.0.5, port 37892.
  struct Caso {
    // Complete header lines, each with its own CRLF; the loop adds the request line before them
    // and the blank line after.
    const char* cabecalhos;
    const char* inicio_resposta;
  };
  const Caso casos[] = {
      {"Host: x\r\n", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"},
      {"X-Sec-WebSocket-Key: abc\r\n", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"},
      {"Sec-WebSocket-Key: abc\r\n", "HTTP/1.1 101"},
      // Mobile frameworks name the address they connected to, in any scheme.
      {"Sec-WebSocket-Key: abc\r\nOrigin: http://192.168.0.5:37892\r\n", "HTTP/1.1 101"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: ws://192.168.0.5:37892\r\n", "HTTP/1.1 101"},
      {"Sec-WebSocket-Key: abc\r\nORIGIN: HTTPS://192.168.0.5:37892\r\n", "HTTP/1.1 101"},
      // Another port of the same host is another origin: some other server's page.
      {"Sec-WebSocket-Key: abc\r\nOrigin: http://192.168.0.5:8080\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: http://192.168.0.5\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: http://192.168.0.50:37892\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: http://192.168.0.5:37892/\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: http://192.168.0.5:378920\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: http://user@192.168.0.5:37892\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: https://exemplo.com\r\n",
       "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: null\r\n", "HTTP/1.1 403"},
      // A page name rebound to this machine sends its own name, whatever Host says.
      {"Host: 192.168.0.5:37892\r\nSec-WebSocket-Key: abc\r\nOrigin: http://pagina.exemplo:37892\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: app://192.168.0.5:37892\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin: file://\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\norigin: chrome-extension://abcdefghijklmnop\r\n", "HTTP/1.1 403"},
      {"Sec-WebSocket-Key: abc\r\nOrigin:\r\n", "HTTP/1.1 403"},
  };
  for (const auto& c : casos) {
    const std::string pedido = std::string("GET / HTTP/1.1\r\n") + c.cabecalhos + "\r\n";
    const auto r = mobile::responder_upgrade(mobile::ler_pedido(pedido), "192.168.0.5", 37892);
    EXPECT_TRUE(r.texto.starts_with(c.inicio_resposta)) << c.cabecalhos;
    // The expected flag comes from the expected text, so aceito and the status line cannot
    // disagree.
    EXPECT_EQ(r.aceito, std::string_view(c.inicio_resposta).starts_with("HTTP/1.1 101")) << c.cabecalhos;
  }
  // IPv6: the bracketed literal; with no address known, no Origin passes.
  const auto v6 =
      mobile::ler_pedido("GET / HTTP/1.1\r\nSec-WebSocket-Key: a\r\nOrigin: http://[FE80::1]:37892\r\n\r\n");
  // The header says FE80 and the argument fe80: letter case does not matter in the address.
  EXPECT_TRUE(mobile::responder_upgrade(v6, "[fe80::1]", 37892).aceito);
  EXPECT_FALSE(mobile::responder_upgrade(v6, "[fe80::2]", 37892).aceito);
  EXPECT_FALSE(mobile::responder_upgrade(v6).aceito);
}

TEST(Upgrade, ColetaAteALinhaEmBrancoENoMaximo8192Bytes) {
  // The blank line may arrive split across reads.
  CanalMemoria aos_poucos("GET / HTTP/1.1\r\nSec-WebSocket-Key: k\r\n\r\n{depois}", 3);
  // In reads of 3 bytes, the blank line's CRLF pair comes as bytes 36 to 38 and then byte 39
  // together with the start of {depois}. The check is on the prefix, leaving open whether those
  // extra bytes are kept.
  const auto p = mobile::coletar_pedido(aos_poucos);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->starts_with("GET / HTTP/1.1\r\nSec-WebSocket-Key: k\r\n\r\n"));

  // Of 20004 bytes, eight reads of 1024 reach 8192; the bound below allows one read more to notice
  // the excess.
  CanalMemoria longo(std::string(20000, 'a') + "\r\n\r\n", 1024);
  EXPECT_FALSE(mobile::coletar_pedido(longo));
  EXPECT_LE(longo.lido(), 8192u + 1024u);  // gave up without reading on

  // The stream ends after the header's own CRLF, so the collector has to give up on a zero-byte
  // read instead of waiting for the blank line.
  CanalMemoria cortado("GET / HTTP/1.1\r\nSec-WebSocket-Key: k\r\n");
  EXPECT_FALSE(mobile::coletar_pedido(cortado));
}

TEST(Quadros, CodificacaoNaFormaMaisCurta) {
  struct Caso {
    std::size_t tamanho;
    std::string cabecalho;
  };
  // Lengths to 125 fit in the second byte; 126 there announces two length bytes and 127 announces
  // eight, both big-endian. The cases sit on either side of each switch. Headers holding zero
  // bytes need an explicit size, or the string would end at the first one.
  const Caso casos[] = {
      {0, std::string("\x81\x00", 2)},
      {125, "\x81\x7D"},
      {126, std::string("\x81\x7E\x00\x7E", 4)},
      {65535, "\x81\x7E\xFF\xFF"},
      {65536, std::string("\x81\x7F\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
  };
  for (const auto& c : casos) {
    const auto q = mobile::codificar_quadro(std::string(c.tamanho, 'x'), 1);
    EXPECT_EQ(q.substr(0, c.cabecalho.size()), c.cabecalho) << c.tamanho;
    // No room is left for a masking key: what the bridge sends goes unmasked.
    EXPECT_EQ(q.size(), c.cabecalho.size() + c.tamanho);
  }
  EXPECT_EQ(mobile::codificar_quadro(std::string_view(), 8), std::string("\x88\x00", 2));
}

TEST(Quadros, LeituraDeMensagens) {
  // Fragments joined, pongs dropped, pings answered.
  CanalMemoria c(quadro("{\"a\":", 1, false) + quadro("ok", 10) + quadro("pi", 9) + quadro("1}", 0) + quadro("bin", 2) +
                 quadro("", 8));
  // One call goes through four frames: the opening fragment, the pong, the ping and the
  // continuation. Control frames in the middle leave the open message intact.
  EXPECT_EQ(ler(c), "{\"a\":1}");
  // The only output is a pong with the ping's own payload, so the phone's unasked pong drew no
  // reply.
  EXPECT_EQ(c.saida, mobile::codificar_quadro(std::string_view("pi"), 10));
  EXPECT_EQ(ler(c), "bin");
  // The phone's close is answered with an empty close frame.
  c.saida.clear();
  EXPECT_EQ(ler(c), std::unexpected(FimLeitura::fechamento));
  EXPECT_EQ(c.saida, std::string("\x88\x00", 2));
  // Nothing is left in the channel, so this reading ends on the lost connection, not on the close
  // already handled.
  EXPECT_EQ(ler(c), std::unexpected(FimLeitura::conexao));
}

TEST(Quadros, ForaDoProtocoloFechaCom1002) {
  const auto com_bits = [](std::string q, uint8_t bits) {
    // The first byte holds FIN and the reserved bits above the opcode: 0x81 with 0x40 becomes
    // 0xC1.
    q[0] = static_cast<char>(q[0] | bits);
    return q;
  };
  struct Caso {
    const char* nome;
    std::string entrada;
  };
  // The 302-byte unmasked case uses the two-byte length, so the mask check is covered for that
  // header form too. Control frames may carry at most 125 bytes and may not be fragmented.
  const Caso casos[] = {
      {"sem máscara", quadro("{}", 1, true, false)},
      {"sem máscara, 300 bytes", quadro(std::string(300, ' ') + "{}", 1, true, false)},
      {"RSV1", com_bits(quadro("{}", 1), 0x40)},
      {"RSV3", com_bits(quadro("{}", 1), 0x10)},
      {"opcode de dados reservado", quadro("{}", 3)},
      {"opcode de controle reservado", quadro("", 11)},
      {"ping de 126 bytes", quadro(std::string(126, 'p'), 9)},
      {"fechamento de 126 bytes", quadro(std::string(126, 'p'), 8)},
      {"ping fragmentado", quadro("p", 9, false)},
      {"continuação sem mensagem", quadro("{}", 0)},
      {"mensagem nova no meio de outra", quadro("{\"a\":", 1, false) + quadro("1}", 1)},
  };
  for (const auto& caso : casos) {
    // A valid message follows each bad frame: a reader that merely skipped the fault would return
    // it and fail the check.
    CanalMemoria c(caso.entrada + quadro(R"({"type":"depois"})", 1));
    EXPECT_EQ(ler(c), std::unexpected(FimLeitura::protocolo)) << caso.nome;
    // Close opcode, two bytes of body, then 0x03EA, which is 1002.
    EXPECT_EQ(c.saida, std::string("\x88\x02\x03\xEA", 4)) << caso.nome;
  }
  // The limits themselves are fine: a 125-byte ping is answered.
  CanalMemoria c(quadro(std::string(125, 'p'), 9) + quadro("{}", 1));
  EXPECT_EQ(ler(c), "{}");
  EXPECT_EQ(c.saida, mobile::codificar_quadro(std::string(125, 'p'), 10));
}

// Text that is not UTF-8 is handed on as it came (the JSON reading replaces
// what is invalid), like a binary message; a close frame is answered by an
// empty one whatever its body, well formed or not.
TEST(Quadros, TextoInvalidoEFechamentoMalFormado) {
  const std::string fecha_vazio("\x88\x00", 2);
  // A close body starts with the status in big-endian: 1000 becomes 0x03 0xE8, with the reason's
  // bytes after it.
  const auto status = [](unsigned n, std::string_view motivo = "") {
    return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + std::string(motivo);
  };
  struct Caso {
    const char* nome;
    std::string entrada;
    std::expected<std::string, FimLeitura> esperado;
    std::string saida;
  };
  // The character cut between two fragments shows that the bytes are joined without judging each
  // fragment alone. The 1-byte close has only half a status, and 999, 1005 and 5000 are not codes
  // a peer may send, yet each gets the same empty close.
  const Caso casos[] = {
      {"texto com 0xFF", quadro("{\"type\":\"\xFF\"}", 1), "{\"type\":\"\xFF\"}", ""},
      {"sequência cortada no fim", quadro("ok\xE2\x82", 1), "ok\xE2\x82", ""},
      {"surrogate", quadro("\xED\xA0\x80", 1), "\xED\xA0\x80", ""},
      {"inválido em fragmentos", quadro("a", 1, false) + quadro("\xC0\xAF", 0), "a\xC0\xAF", ""},
      {"caractere entre dois fragmentos", quadro("\xC3", 1, false) + quadro("\xA9", 0), "\xC3\xA9", ""},
      {"binário", quadro("\xFF", 2), "\xFF", ""},
      {"fechamento de 1 byte", quadro("\x03", 8), std::unexpected(FimLeitura::fechamento), fecha_vazio},
      {"fechamento 999", quadro(status(999), 8), std::unexpected(FimLeitura::fechamento), fecha_vazio},
      {"fechamento 1005", quadro(status(1005), 8), std::unexpected(FimLeitura::fechamento), fecha_vazio},
      {"fechamento 5000", quadro(status(5000), 8), std::unexpected(FimLeitura::fechamento), fecha_vazio},
      {"motivo não UTF-8", quadro(status(1000, "tchau\xFF"), 8), std::unexpected(FimLeitura::fechamento), fecha_vazio},
      {"fechamento 1000 com motivo", quadro(status(1000, "até"), 8), std::unexpected(FimLeitura::fechamento),
       fecha_vazio},
      {"fechamento 4999", quadro(status(4999), 8), std::unexpected(FimLeitura::fechamento), fecha_vazio},
  };
  for (const auto& caso : casos) {
    CanalMemoria c(caso.entrada + quadro(R"({"type":"depois"})", 1));
    EXPECT_EQ(ler(c), caso.esperado) << caso.nome;
    // For the text cases an empty output matters as much as the message: invalid UTF-8 must not
    // trigger a close frame.
    EXPECT_EQ(c.saida, caso.saida) << caso.nome;
  }
}

TEST(Quadros, LimiteDe8192Bytes) {
  const std::string cheia(8192, 'x');
  struct Caso {
    const char* nome;
    std::string entrada;
    std::expected<std::string, FimLeitura> esperado;
  };
  // The second byte, 0xFF, is the mask bit plus 127, the mark of an eight-byte length. The input
  // stops right after that length, so the refusal has to come from the announced size; a reader
  // that went on for the payload would report conexao.
  std::string comprimento_64(2, '\0');
  comprimento_64[0] = static_cast<char>(0x81);
  comprimento_64[1] = static_cast<char>(0xFF);
  comprimento_64 += std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);  // 2^63 - 1, with no payload behind it
  // The limit applies to the joined message, 4096 + 4097 being one too many. A ping's payload
  // counts along with the open message: 8190 + 3 is 8193. The cut frame keeps 8 of its 12 bytes,
  // that is 2 of header, 4 of mask and 2 of payload.
  const Caso casos[] = {
      {"exatamente 8192", quadro(cheia, 1), cheia},
      {"8193 num quadro", quadro(cheia + "x", 1), std::unexpected(FimLeitura::grande_demais)},
      {"8193 em fragmentos", quadro(std::string(4096, 'x'), 1, false) + quadro(std::string(4097, 'x'), 0),
       std::unexpected(FimLeitura::grande_demais)},
      {"8192 em fragmentos", quadro(std::string(4096, 'x'), 1, false) + quadro(std::string(4096, 'x'), 0), cheia},
      {"ping depois de quase tudo", quadro(std::string(8190, 'x'), 1, false) + quadro("abc", 9),
       std::unexpected(FimLeitura::grande_demais)},
      {"comprimento de 64 bits", comprimento_64, std::unexpected(FimLeitura::grande_demais)},
      {"carga cortada", quadro("abcdef", 1).substr(0, 8), std::unexpected(FimLeitura::conexao)},
      {"cabeçalho cortado", std::string("\x81", 1), std::unexpected(FimLeitura::conexao)},
  };
  for (const auto& caso : casos) {
    // At 700 bytes a read, the full frame of 8200 bytes needs at least 12 reads, so payloads are
    // also put together from pieces.
    CanalMemoria c(caso.entrada, 700);
    EXPECT_EQ(ler(c), caso.esperado) << caso.nome;
  }
}

TEST(Mensagens, JsonDoCelular) {
  struct Caso {
    std::string bytes;
    bool aceita;
  };
  // A message must be an object whose type is a string. Broken JSON and an array nested 200 deep
  // have to come back as plain refusals.
  const Caso casos[] = {
      {R"({"type":"pair","pin":"123456"})", true},
      {"{\"type\":\"command\",\"x\":\"\xFF\"}", true},  // invalid UTF-8 replaced, not refused
      {R"({"type":5})", false},
      {R"(["type"])", false},
      {R"({"tipo":"pair"})", false},
      {"{\"type\":", false},
      {std::string(200, '[') + std::string(200, ']'), false},
  };
  for (const auto& c : casos) EXPECT_EQ(mobile::ler_json_mensagem(c.bytes).has_value(), c.aceita) << c.bytes;
  EXPECT_EQ(mobile::ler_json_mensagem("{\"type\":\"a\",\"x\":\"\xFF\"}")->at("x"), "\xEF\xBF\xBD");
}

TEST(Textos, TextoDeValoresUtf8EEspacos) {
  const Valor v = Valor::parse(R"({"t":"abc","n":123456,"f":0.5,"b":true,"z":null,"o":{"b":1,"a":2}})");
  struct Caso {
    const char* chave;
    const char* texto;
  };
  // Strings come out without quotes, null and a missing member both give empty text, and an object
  // is written compactly with its keys sorted, though the input has b before a.
  const Caso casos[] = {{"t", "abc"},    {"n", "123456"},          {"f", "0.5"}, {"b", "true"}, {"z", ""},
                        {"ausente", ""}, {"o", R"({"a":2,"b":1})"}};
  for (const auto& c : casos) EXPECT_EQ(mobile::texto_de(json::membro(v, c.chave)), c.texto) << c.chave;

  struct Utf {
    std::string entrada, saida;
  };
  const std::string r = "\xEF\xBF\xBD";
  // The literal after 0xFF is split because the hex escape would otherwise swallow the b. A cut
  // but valid beginning is replaced once as a whole; in the surrogate case 0xA0 cannot follow
  // 0xED, so each byte is replaced by itself.
  const Utf utf[] = {
      {"ok", "ok"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82", r},                      // a cut sequence is one replacement
      {"\xED\xA0\x80", r + r + r},          // surrogates are not UTF-8
      {"\xC0\xAF", r + r},                  // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
  };
  for (const auto& u : utf) EXPECT_EQ(mobile::utf8_corrigido(u.entrada), u.saida);

  EXPECT_EQ(mobile::aparar(" \t\r\nPRAVEX_DISCOVER_V2\n "), "PRAVEX_DISCOVER_V2");
  // These are U+00A0 in two bytes and U+3000 in three, so trimming has to remove whole characters,
  // not single bytes.
  EXPECT_EQ(mobile::aparar("\xC2\xA0x\xE3\x80\x80"), "x");  // Unicode blanks too
  EXPECT_EQ(mobile::aparar("   "), "");
}

TEST(Textos, HashesEBase64) {
  EXPECT_EQ(mobile::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 24 bits split into 62, 63, 62, 63, the two values whose characters differ between the
  // alphabets.
  const std::vector<uint8_t> b = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(mobile::base64(b), "+/+/");
  EXPECT_EQ(mobile::base64_url(b), "-_-_");
  const std::vector<uint8_t> um = {'a'};
  // One byte gives two characters; the plain form pads to four and the URL form leaves the padding
  // out.
  EXPECT_EQ(mobile::base64(um), "YQ==");
  EXPECT_EQ(mobile::base64_url(um), "YQ");
  // 256 bits at 6 per character round up to 43, with no padding.
  EXPECT_EQ(mobile::base64_url(std::vector<uint8_t>(32, 0xAB)).size(), 43u);
}

}  // namespace
