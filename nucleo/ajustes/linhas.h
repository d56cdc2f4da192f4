#pragma once
// The schema of the settings page: for a tab (and the Lyrics sub-tab) the
// sections of rows and the note under them, read afresh from the
// configuration, the three settings documents, the default audio devices,
// the phone bridge, the update state and the hot-key capture.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/ui/cor.h"

namespace controlador {
struct VistaAjustes;
}

namespace ajustes {

struct OpcaoAjuste {
  std::string valor;   // stored when picked
  std::string rotulo;  // shown
  friend bool operator==(const OpcaoAjuste&, const OpcaoAjuste&) = default;
};

struct CorAjuste {
  std::string nome;  // stored when picked: "#rrggbb", "capa" or an overlay colour name
  ui::Cor cor;       // the swatch, or the start of its gradient
  ui::Cor cor_fim;   // end of the gradient; `cor` for a plain swatch
  bool capa = false;
  friend bool operator==(const CorAjuste&, const CorAjuste&) = default;
};

// Row kinds.
namespace tipo_linha {
inline constexpr int32_t alternar = 0;
inline constexpr int32_t escolha = 1;
inline constexpr int32_t botao = 2;
inline constexpr int32_t deslizante = 3;
inline constexpr int32_t cores = 4;
inline constexpr int32_t gradientes = 5;
inline constexpr int32_t alternar_botao = 6;  // the button reports `chave` + ":botao"
inline constexpr int32_t dispositivo = 7;
}  // namespace tipo_linha

struct LinhaAjuste {
  std::vector<CorAjuste> cores;
  std::vector<OpcaoAjuste> opcoes;
  std::string valor;  // current value as text (choice, colour, device and widget position rows)
  std::string chave;  // a setting key or a special key of the setting handler
  std::string ajuda;
  std::string icone;
  std::string texto_botao;
  std::string unidade;
  std::string rotulo;
  float largura_item = 0;
  float largura_controle = 0;
  int32_t maximo = 0, minimo = 0;
  int32_t tipo = tipo_linha::alternar;
  int32_t valor_num = 0;
  bool destaque = false;
  bool ligado = false;
  bool alterado = false;  // differs from its default: the page shows the reset mark
  friend bool operator==(const LinhaAjuste&, const LinhaAjuste&) = default;
};

struct SecaoAjustes {
  std::string titulo;  // upper-cased by the Unicode rules
  std::vector<LinhaAjuste> linhas;
  friend bool operator==(const SecaoAjustes&, const SecaoAjustes&) = default;
};

// What the settings page keeps between refreshes: the hot key being
// captured ("principal" or "widget") and the in-use warning.
struct EstadoCaptura {
  std::optional<std::string> alvo_captura;
  bool combinacao_em_uso = false;
};

struct PaginaAjustes {
  std::vector<SecaoAjustes> secoes;
  std::string nota;
};

// Tabs: 0 Geral, 1 Aparência (with the overlay block of tab 2), 2 the
// overlay block alone, 3 Lyrics, 4 Áudio; anything else gives nothing. The
// sub-tab matters for tab 3 only: 0 Modo View, 1 Widget, any other Letra.
PaginaAjustes montar_linhas(const controlador::VistaAjustes& c, const EstadoCaptura& estado, int32_t aba,
                            int32_t subaba, bool modo_view_aberto);

// widget.json's `canto`: "livre", or a height letter (s, m, i) and a side
// letter (e, c, d). A text that is not two ASCII bytes has no letters.
struct Canto {
  std::string texto;  // "livre" when missing or not a text
  std::optional<std::string> altura, lado;
};
Canto ler_canto(const json::Valor& widget);

// A section with its title upper-cased.
SecaoAjustes secao(std::string_view titulo, std::vector<LinhaAjuste> linhas);

// The default device's friendly name (saida true: output, else input), or
// "—" when there is none or it has no name.
std::string nome_dispositivo_padrao(const controlador::VistaAjustes& c, bool saida);

}  // namespace ajustes
