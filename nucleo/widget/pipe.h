#pragma once
// The widget pipe: each message is a frame of a little-endian 32-bit JSON
// length, a little-endian 32-bit payload length, the JSON text and the
// payload bytes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nucleo/json/escrita.h"

namespace widget {

struct MensagemWidget {
  json::Valor json;
  std::string payload;
};

// Limits on what a frame may announce, so a broken peer cannot make us
// allocate without bound.
inline constexpr uint32_t max_json_quadro = 16u << 20;
inline constexpr uint32_t max_payload_quadro = 64u << 20;

// One frame: the 8-byte head, the compact JSON text and the payload.
std::string codificar_mensagem(const json::Valor& mensagem, std::string_view payload = {});
inline std::string montar_quadro(const json::Valor& mensagem, const std::string& payload = {}) {
  return codificar_mensagem(mensagem, payload);
}

// Reads exactly n bytes into the buffer; false at the end or on an error.
using LerBytes = std::function<bool(char* destino, std::size_t n)>;

// The next message; none at the end of input, on a read error, on a length
// beyond the limits, or on JSON that cannot be parsed (the stream cannot be
// trusted after that).
std::optional<MensagemWidget> ler_quadro(const LerBytes& ler);

// A frame as it came, its JSON text not yet parsed; none at the end of input,
// on a read error or on a length beyond the limits. The host skips a frame
// whose text does not parse and reads on.
struct QuadroBruto {
  std::string json;
  std::string payload;
};
std::optional<QuadroBruto> ler_quadro_bruto(const LerBytes& ler);

}  // namespace widget
