/*
 * Turns messages into length-prefixed frames and back, with reading done in layers: ler_quadro
 * parses the text that ler_quadro_bruto fetched, which takes both lengths through ler_u32 before
 * any body byte.
 */
#include "nucleo/widget/pipe.h"

namespace widget {

namespace {

// Shifting puts the lowest byte first whatever the machine's own byte order: 300 goes out as 2C 01
// 00 00.
void escrever_u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::optional<uint32_t> ler_u32(const LerBytes& ler) {
  unsigned char b[4];
  if (!ler(reinterpret_cast<char*>(b), 4)) return std::nullopt;
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

std::string codificar_mensagem(const json::Valor& mensagem, std::string_view payload) {
  const std::string texto = json::compacto(mensagem);
  std::string q;
  q.reserve(8 + texto.size() + payload.size());
  escrever_u32(q, static_cast<uint32_t>(texto.size()));
  escrever_u32(q, static_cast<uint32_t>(payload.size()));
  q += texto;
  q += payload;
  return q;
}

std::optional<QuadroBruto> ler_quadro_bruto(const LerBytes& ler) {
  const auto tamanho_json = ler_u32(ler);
  if (!tamanho_json) return std::nullopt;
  const auto tamanho_payload = ler_u32(ler);
  // Both lengths are checked before either buffer is sized, so a refused frame allocates nothing;
  // a length equal to its limit passes.
  if (!tamanho_payload || *tamanho_json > max_json_quadro || *tamanho_payload > max_payload_quadro) return std::nullopt;
  QuadroBruto q;
  q.json.assign(*tamanho_json, '\0');
  // An empty part is valid, and the reader is then not called for zero bytes.
  if (!q.json.empty() && !ler(q.json.data(), q.json.size())) return std::nullopt;
  q.payload.assign(*tamanho_payload, '\0');
  if (!q.payload.empty() && !ler(q.payload.data(), q.payload.size())) return std::nullopt;
  return q;
}

std::optional<MensagemWidget> ler_quadro(const LerBytes& ler) {
  auto q = ler_quadro_bruto(ler);
  if (!q) return std::nullopt;
  auto valor = json::ler(q->json);
  // The whole frame has been consumed by now, yet the caller gets the same empty result as at end
  // of input.
  if (!valor) return std::nullopt;
  return MensagemWidget{std::move(*valor), std::move(q->payload)};
}

}  // namespace widget
