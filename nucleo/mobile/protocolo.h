#pragma once
// The wire forms of the phone bridge: the HTTP upgrade to WebSocket, the
// WebSocket frames (our own reader and writer, RFC 6455 base framing only),
// and the hashes and texts of pairing. Nothing here touches the bridge's
// state, so every parser can be fed bytes directly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/json/escrita.h"

namespace mobile {

inline constexpr std::size_t limite_pedido = 8192;    // upgrade request collected before giving up
inline constexpr std::size_t limite_mensagem = 8192;  // any frame's payload and any whole message

// A byte stream: the phone's connection, or bytes in memory.
class CanalBytes {
 public:
  virtual ~CanalBytes() = default;
  // Some bytes (0: the peer closed its side); nothing on an error.
  virtual std::optional<std::size_t> ler(std::span<uint8_t> buffer) = 0;
  // Every byte, or false.
  virtual bool escrever(std::span<const uint8_t> dados) = 0;
};

// The request up to its blank line. Nothing when the connection ends first
// or more than 8192 bytes came without one: no reply is then due.
std::optional<std::string> coletar_pedido(CanalBytes& canal);

struct PedidoUpgrade {
  std::optional<std::string> chave;   // Sec-WebSocket-Key, the last one given
  std::optional<std::string> origem;  // Origin
  std::optional<std::string> host;    // Host
};
PedidoUpgrade ler_pedido(std::string_view bytes);

// Base64 of SHA-1(key + the RFC 6455 GUID).
std::string chave_aceite(std::string_view chave);

// The reply to the request: 101 with the accept value, 400 without a key,
// 403 for an Origin other than this server's own address and port (the host
// as texto_endereco writes it: "192.168.0.5", "[fe80::1]"); with no host
// given, any Origin. `aceito` says whether the session goes on.
struct RespostaUpgrade {
  std::string texto;
  bool aceito = false;
};
RespostaUpgrade responder_upgrade(const PedidoUpgrade& pedido, std::string_view host_servidor = {},
                                  uint16_t porta_servidor = 0);

// One unmasked frame with FIN set, its length in the shortest form.
std::string codificar_quadro(std::span<const uint8_t> carga, uint8_t opcode);
std::string codificar_quadro(std::string_view carga, uint8_t opcode);

// What reading stopped at: a whole message, the connection failed or
// closed, the phone's close frame with any body (answered already by an
// empty one), a frame or message past 8192 bytes, or a frame that breaks the
// base framing (answered with a close frame of status 1002).
enum class FimLeitura { mensagem, conexao, fechamento, grande_demais, protocolo };

// The next whole data message, fragments joined, into `mensagem`; pings are
// answered and pongs dropped on the way. Frames must be masked, with no
// reserved bit or opcode; control frames whole and at most 125 bytes.
FimLeitura ler_mensagem(CanalBytes& canal, std::string& mensagem);

// A message of the phone protocol: a JSON object with a text `type`.
// Invalid UTF-8 is replaced first.
std::optional<json::Valor> ler_json_mensagem(std::string_view bytes);

// The text of a value: a JSON text as it is, null or absent as "", any
// other value as compact JSON.
std::string texto_de(const json::Valor* v);

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_corrigido(std::string_view bytes);
// Trims Unicode white space at both ends of valid UTF-8.
std::string_view aparar(std::string_view texto);

std::string sha256_hex(std::string_view texto);
std::string base64(std::span<const uint8_t> bytes);      // standard, "=" fill
std::string base64_url(std::span<const uint8_t> bytes);  // URL-safe, no fill

}  // namespace mobile
