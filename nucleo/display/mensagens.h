#pragma once
// The serial display's protocol: one JSON object per line ending in a line
// feed, compact with sorted keys from the program; greeting request,
// settings, state and cover out, the display's greeting in. Everything the
// display sends is outside input: lines are bounded, bad UTF-8 is replaced,
// anything that is not a JSON object is skipped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"

namespace display {

// {"t":"quem"} and its line feed: 13 bytes.
inline constexpr std::string_view linha_quem = "{\"t\":\"quem\"}\n";
// A partial line that grows past this many bytes is dropped.
inline constexpr std::size_t limite_linha = 65536;

// {"t":"cfg", girar, tela, foco, apagar, brilho} from the normalised
// settings, with its line feed.
std::string linha_config(const json::Valor& config);
// The state object `d` shaped from the reply of "get_display".
json::Valor objeto_estado(const json::Valor& resposta);
// {"t":"estado","d":d}, without the line feed (it goes in a write of its own).
std::string texto_estado(const json::Valor& d);
// The cover number of a state object: midia.capa_id when a positive integer.
uint64_t numero_capa(const json::Valor& d);
// The cover message for that number and the reply of "get_capa_display"
// (none when it was not asked or failed), with its line feed.
std::string linha_capa(uint64_t numero, const std::optional<json::Valor>& resposta);

// A line's bytes (its line feed may be there) as a JSON object: UTF-8 with
// bad sequences replaced, trimmed of white space, starting with "{".
std::optional<json::Valor> ler_linha_json(std::string_view bytes);

// Bytes from the port cut into lines.
class BufferLinhas {
 public:
  // Appends and returns every complete line (with its line feed); then a
  // rest longer than limite_linha is dropped. Fed one read (at most 8 KiB)
  // at a time, no line is longer than the two together.
  std::vector<std::string> acrescentar(std::span<const uint8_t> bytes);
  void limpar() { parcial_.clear(); }
  std::size_t pendentes() const { return parcial_.size(); }

 private:
  std::string parcial_;
};

// The display's greeting {"t":"ola", app, v, blk, b, rr}.
struct Saudacao {
  bool do_firmware = false;           // app is exactly "pravex-display"
  std::string versao;                 // v: a text as it is, null or missing as "", else its JSON text
  bool blk = false;                   // true only for the boolean true
  bool reiniciou = false;             // b present and not false, null or the integer 0
  std::string rr_texto;               // the JSON text of rr, "None" when missing
  std::optional<std::string> motivo;  // the reason of rr, when known
};
// None when the object's `t` is not "ola".
std::optional<Saudacao> ler_saudacao(const json::Valor& obj);
// 4 "travou e reiniciou"; 5, 6, 7 "watchdog"; 9 "queda de energia (brownout)".
std::optional<std::string> motivo_reinicio(const json::Valor* rr);

}  // namespace display
