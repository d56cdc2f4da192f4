#pragma once
// The notifications panel's entries: newest first, one per id, at most 20.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace controlador {

struct Controlador;

inline constexpr std::size_t max_alertas = 20;

struct Alerta {
  std::string id;
  std::string tipo;  // "alerta", "atualizacao", "sucesso", "info"
  std::string titulo;
  std::string texto;
  std::optional<std::string> acao;
  std::optional<std::string> rotulo;
  double hora = 0;  // controlador::agora_relogio when added
  bool lida = false;
  friend bool operator==(const Alerta&, const Alerta&) = default;
};

// Replaces the alert with that id, puts the new one first, keeps 20, sets
// `alterado`.
void adicionar_alerta(Controlador& c, std::string_view id, std::string_view tipo, std::string_view titulo,
                      std::string_view texto, std::optional<std::string_view> acao = std::nullopt,
                      std::optional<std::string_view> rotulo = std::nullopt);
// Removes every alert with that id; leaves `alterado` to the caller.
void remover_alerta(Controlador& c, std::string_view id);

}  // namespace controlador
