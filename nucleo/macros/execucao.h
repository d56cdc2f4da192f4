#pragma once
// The macro runner's own pieces, free of the controller: its state, the
// expansion of a macro into steps, synthetic keys with the held-key set, and
// what a key or volume action means.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/plataforma/relogio.h"
#include "nucleo/plataforma/teclado.h"

namespace macros {

inline constexpr std::size_t max_etapas = 5000;

struct EstadoMacro {
  std::vector<json::Valor> etapas;  // canonical actions, repetitions expanded
  std::size_t indice = 0;           // the next step
  plataforma::Instante inicio;
  json::Valor estado = json::Valor{{"estado", "idle"}};  // shown to the user
};

EstadoMacro estado_ocioso(plataforma::Relogio& relogio);
bool macro_ativa(const EstadoMacro& e);

// The run's steps: `repetir` expanded, the whole list repeated `repeticoes`
// times; the refusal reason past 5000 steps.
std::expected<std::vector<json::Valor>, std::string> expandir(const json::Valor& macro);

// One synthetic key event; a key down joins `presas`, a key up leaves it.
void tecla(plataforma::Teclado& teclado, std::set<uint32_t>& presas, uint32_t vk, bool soltar);
// Releases every held key, in the set's order.
void soltar_todas(plataforma::Teclado& teclado, std::set<uint32_t>& presas);
// Down, then up, with a set of its own: the press is not remembered.
void tocar_tecla(plataforma::Teclado& teclado, uint32_t vk);

// The keys of a teclas/segurar/soltar action: its modifiers in array order,
// then its key.
std::vector<uint32_t> teclas_da_acao(const json::Valor& params);
// The media key of a `midia` command (play/pause for anything unknown).
uint32_t tecla_de_midia(std::string_view comando);

// A `volume` action on "canal:N": the fixed channel index 0..3.
std::size_t indice_do_canal(std::string_view alvo);
// The 0..127 value a channel action writes: `definir` from nothing, the
// others from the channel's value (64 when unknown).
int32_t valor_canal(std::string_view acao, double valor, std::optional<int32_t> atual);
// The fraction a target action writes: the others from the target's 0..127
// volume (0.5 when unreadable); clamped to 0..1.
double fracao_alvo(std::string_view acao, double valor, std::optional<int> atual);

}  // namespace macros
