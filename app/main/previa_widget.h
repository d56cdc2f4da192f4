#pragma once
// The settings page's desktop-widget preview: its state between two frames,
// the widget and lyric settings it reads, the sample state it animates, and
// one frame of it. The picture itself comes from the widget's render engine,
// handed in as a callable.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/janela/tipos_raiz.h"
#include "nucleo/json/escrita.h"
#include "nucleo/midia/estado.h"
#include "nucleo/plataforma/relogio.h"
#include "nucleo/plataforma/sistema.h"
#include "nucleo/widget/motor.h"

namespace app::vinculo {
struct EstadoTela;
}

namespace app::main {

// widget.json and letra.json as the preview reads them: objects holding
// every key of their tables, each of its type.
struct AjustesPrevia {
  json::Valor widget, letra;
  friend bool operator==(const AjustesPrevia&, const AjustesPrevia&) = default;
};

struct EstadoPrevia {
  std::shared_ptr<::widget::motor::EstadoRender> cache_render;  // the widget render engine's cache
  plataforma::Instante inicio;                                  // the preview clock's start
  double anterior = 0;                                          // the clock reading of the previous frame, seconds
  std::optional<AjustesPrevia> ajustes;                         // cleared by a setting change
  // The picture last handed to the window: an identical frame reuses it, so
  // the property value compares equal and is not written again.
  janela::Imagem imagem;
};

// The widget state the preview animates: the media state the widget process
// gets from the host, so that both draw from the same record.
using AmostraWidget = ::widget::motor::EstadoWidget;

// Reads both documents from the data folder. An object's missing keys take
// their defaults one by one; a key given twice, a value of the wrong type, an
// array longer than the table, or a file that is missing or does not read
// gives that document all of its defaults.
AjustesPrevia ler_ajustes_widget_letra(const plataforma::Sistema& s);
AjustesPrevia padrao_ajustes_previa();

// The sample at t seconds on the preview clock.
AmostraWidget amostra_widget(double t, const std::string& titulo, const std::string& artista, uint64_t capa_id);
// "Nome da música · Artista" and the lyric sample, in upper case with `caixa`.
std::string linha_titulo_previa(const AmostraWidget& a);
std::string linha_letra_previa(const json::Valor& letra);

// Draws one frame into the window's preview property value (picture, texts,
// colour, positions, sizes, alignment); none leaves the property alone. The
// cover is the one last handed to the preview, when `capa_nova` says so.
struct QuadroPrevia {
  EstadoPrevia& estado;
  const AjustesPrevia& ajustes;
  const AmostraWidget& amostra;
  double dt, t;
  double largura_disponivel;  // logical pixels
  const ImagemRgba* capa;     // decoded, or null
  bool capa_nova;
};
using DesenharPrevia = std::function<std::optional<janela::Estrutura>(const QuadroPrevia&)>;

// The drawing by the widget's own render engine (previa_desenho.cpp). The
// record's members: `imagem` (the widget's picture) at `imagem_x`, `imagem_y`
// of `imagem_largura` x `imagem_altura`; `tem_titulo`, `titulo`, `titulo_x`,
// `titulo_y`, `titulo_largura`, `titulo_altura`, `titulo_tamanho`;
// `tem_letra`, `letra`, `letra_cor` ("#rrggbb"), `letra_x`, `letra_y`,
// `letra_largura`, `letra_altura`, `letra_tamanho` and `letra_alinhamento`
// (2 right, 1 centre, 0 left). Positions and sizes are logical pixels inside
// the preview's area; a text whose flag is false is not shown.
std::optional<janela::Estrutura> desenhar_previa_widget(const QuadroPrevia& q);

// One frame: after a stall the preview stands still until a setting change
// clears its cached settings; a frame over 300 ms stalls it (one log line).
// The titles and cover are the media session's.
void quadro_previa(vinculo::EstadoTela& tela, const plataforma::Sistema& sistema, const midia::AcessoMidia& acesso,
                   const DesenharPrevia& desenhar, double largura_disponivel);

}  // namespace app::main
