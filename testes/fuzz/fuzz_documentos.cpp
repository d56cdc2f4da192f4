// widget.json, letra.json and modo-view.json as the user may have left them,
// read as the program reads them, and the widget's window laid out from the
// widget's settings at the scales the widget and the settings preview use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apoio_fuzz.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/modo_view/documentos.h"
#include "nucleo/widget/janela_layout.h"
#include "nucleo/widget/modelo.h"

namespace {

void dispor(const widget::modelo::ConfigWidget& c) {
  for (const double dpi : {96.0, 144.0})
    (void)widget::janela::calcular_layout(c, c.tam / 100 * dpi / 96, widget::janela::Limites{1920, 1040});
  (void)widget::janela::calcular_layout(c, c.tam / 400 + 0.45, widget::janela::Limites{600, 194});
  (void)widget::janela::calcular_layout(c, c.tam / 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  auto sistema = fuzz::maquina().sistema();
  fuzz::ArquivosMemoria arquivos(fuzz::texto(dados, n));
  sistema.arquivos = std::shared_ptr<plataforma::Arquivos>(&arquivos, [](plataforma::Arquivos*) {});
  for (const std::string_view nome : {ajustes::arquivo_widget, ajustes::arquivo_letra, ajustes::arquivo_modo_view}) {
    const auto d = ajustes::carregar_documento(sistema, nome, modo_view::padrao_documento(nome));
    if (!d.is_object()) __builtin_trap();
  }
  const auto w = ajustes::carregar_widget(sistema);
  if (const auto c = widget::modelo::ler_config_widget(w)) dispor(*c);
  dispor(widget::modelo::ler_config_widget_tolerante(w));
  const auto l = ajustes::carregar_letra(sistema);
  (void)widget::modelo::ler_estilo_letra(l);
  (void)widget::modelo::ler_estilo_letra_tolerante(l);
  // The raw bytes as the cfg message the widget process reads.
  if (const auto v = json::ler(fuzz::texto(dados, n))) {
    dispor(widget::modelo::ler_config_widget_tolerante(*v));
    (void)widget::modelo::ler_estilo_letra_tolerante(*v);
    (void)widget::modelo::ler_fontes(*v);
    if (v->is_array()) (void)widget::janela::linhas_letra(*v);
  }
  return 0;
}
