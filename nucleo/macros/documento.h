#pragma once
// macros.json: the user's macros, read once at start-up, each macro and each
// action checked and rewritten into one canonical form. Invalid macros are
// left out with a problem text for the error log.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/plataforma/sistema.h"

namespace macros {

inline constexpr std::size_t max_macros = 50;
inline constexpr std::size_t max_acoes = 200;

// Modifier names in canonical order, with their hot-key bits.
struct Modificador {
  std::string_view nome;
  uint32_t bit;
};
inline constexpr Modificador modificadores[] = {{"ctrl", 2}, {"alt", 1}, {"shift", 4}, {"win", 8}};

struct Carregamento {
  std::vector<json::Valor> macros;     // canonical, in file order
  std::vector<std::string> problemas;  // one per macro left out, or one for the file
};

// Never fails: a missing file gives nothing, an unreadable one one problem.
// `shell`, when given, says which programs other than .exe and .lnk files a
// program-starting action may name.
Carregamento carregar(plataforma::Arquivos& arquivos, plataforma::Relogio& relogio, const std::string& caminho,
                      plataforma::Shell* shell = nullptr);

// The canonical action {id, tipo, params}, or its problem.
std::expected<json::Valor, std::string> validar_acao(const json::Valor& acao, plataforma::Relogio& relogio,
                                                     plataforma::Shell* shell = nullptr);
// One step over a list of actions: appends the canonical action to `destino`.
std::expected<void, std::string> validar_acao_ref(json::Valor& destino, const json::Valor& acao,
                                                  plataforma::Relogio& relogio, plataforma::Shell* shell = nullptr);

// An integer within [minimo, maximo], or "<campo>: use um valor entre …" /
// "<campo>: precisa ser um número". `v` null stands for a missing value.
std::expected<int64_t, std::string> numero_no_intervalo(const json::Valor* v, int64_t minimo, int64_t maximo,
                                                        std::string_view campo);
// Integers as they are, floats truncated, booleans 1/0, texts of digits
// (blanks around and underscores ignored); anything else nothing.
std::optional<int64_t> inteiro_de_valor(const json::Valor& v);
// The text after "canal:".
std::string sem_prefixo_canal(std::string_view alvo);
// n lower-case hexadecimal characters, different on every call.
std::string gerar_id(plataforma::Relogio& relogio, std::size_t n);

// The canonical mods array of a `mods` value: known names in canonical order;
// with `aceitar_bits`, an integer is read as hot-key bits.
json::Valor canonizar_mods(const json::Valor* mods, bool aceitar_bits = false);
// The hot-key bits of a canonical mods array.
uint32_t bits_mods(const json::Valor& mods);

}  // namespace macros
