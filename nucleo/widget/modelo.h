#pragma once
// The widget's two settings records: `ConfigWidget` (widget.json) and
// `EstiloLetra` (letra.json), with their defaults and the strict and tolerant
// readers that turn a JSON value into them. Every read clamps the numbers to
// the settings page's ranges (ajustes/faixas.h), so that a hand-edited 1e19
// never reaches the layout's arithmetic.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/ajustes/faixas.h"
#include "nucleo/json/escrita.h"

namespace widget::modelo {

struct ConfigWidget {
  bool ligado = false;
  bool letra = false;
  std::string pos = "esq";
  double tam = 100;
  bool travado = false;
  std::optional<int64_t> x;
  std::optional<int64_t> y;
  std::string canto = "livre";
  double opac = 100;
  std::string estilo = "barras";
  std::string cor = "#c77bff";
  double qtd = 120;
  double esp = 100;
  double alt = 100;
  double giro = 30;
  double brilho = 60;
  bool ondas = true;
  bool capa = true;
  std::string forma = "redonda";
  bool gira = false;
  double sombra = 70;
  bool titulo = false;
  std::string pausa = "vu";
  double fps = 45;
  bool coberto = true;
  bool movido = false;
  bool em_cima = false;
  friend bool operator==(const ConfigWidget&, const ConfigWidget&) = default;
};

struct EstiloLetra {
  std::string fonte = "Inter";
  double tam = 100;
  bool caixa = false;
  std::string cor = "#ffffff";
  double sombra = 50;
  std::string anim = "palavra";
  double adiantar = 100;
  int64_t v = 0;
  friend bool operator==(const EstiloLetra&, const EstiloLetra&) = default;
};

inline constexpr std::size_t campos_config_widget = 27;
inline constexpr std::size_t campos_estilo_letra = 8;

ConfigWidget padrao_config_widget();
EstiloLetra padrao_estilo_letra();

// Field index of a key, compared byte for byte; the field count (27, 8) for
// a key the record does not have.
std::size_t campo_config_widget(std::string_view chave);
std::size_t campo_estilo_letra(std::string_view chave);

// Strict reads: an object by keys or an array by field order; a value of the
// wrong kind fails the whole read (the error names the field). Numbers are
// clamped to their ranges.
std::expected<ConfigWidget, std::string> ler_config_widget(const json::Valor& valor);
std::expected<EstiloLetra, std::string> ler_estilo_letra(const json::Valor& valor);

// Tolerant reads of an object: every member that suits its field (or suits
// it once a number is taken as a 64-bit integer) is applied, the others are
// dropped and their fields keep the default.
ConfigWidget ler_config_widget_tolerante(const json::Valor& objeto);
EstiloLetra ler_estilo_letra_tolerante(const json::Valor& objeto);

// The font list of a `cfg`: the text elements of an array, in order; none
// when the value is not an array (the current list stays).
std::optional<std::vector<std::string>> ler_fontes(const json::Valor& valor);

// A signed 64-bit integer number; anything else fails with "cabecalho".
std::expected<int64_t, std::string> numero_inteiro(const json::Valor& valor);

}  // namespace widget::modelo

namespace widget::janela {

// The (start seconds, text) pairs of the elements of a `letra` message's
// `linhas`, one per element.
std::vector<std::pair<double, std::string>> linhas_letra(const json::Valor& linhas);

}  // namespace widget::janela
