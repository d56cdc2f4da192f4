/*
 * Brings the settings page up to date from the controller's view. The rows are built for the open
 * tab and sub-tab, reconciled with those already in the root and written back only when they
 * differ. The note and the lyric preview are written on each run, the preview from the stored
 * lyric document with a fallback for fields that are absent or of the wrong type.
 */
#include "app/vinculo/ajustes_tela.h"

#include <algorithm>
#include <cmath>

#include "app/vinculo/ajustes_modelos.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/ajustes/linhas.h"
#include "nucleo/capa/processamento.h"
#include "nucleo/comum/utf.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"

namespace app::vinculo {

namespace {

constexpr std::string_view texto_amostra = "Letra da música ♪ 노래";

double numero_ou(const json::Valor* v, double padrao) { return v && v->is_number() ? v->get<double>() : padrao; }

// Unpacks from the lowest byte up: 0xff332211 gives the components 0x11, 0x22, 0x33 and 0xff, in
// that order.
ui::Cor cor_de_pacote(uint32_t c) {
  return {static_cast<uint8_t>(c & 0xff), static_cast<uint8_t>(c >> 8 & 0xff), static_cast<uint8_t>(c >> 16 & 0xff),
          static_cast<uint8_t>(c >> 24 & 0xff)};
}

// The lyric style's preview on the Lyrics tab.
void previa_letra(janela::Raiz& raiz, const plataforma::Sistema& sistema) {
  const auto letra = ajustes::carregar_documento(sistema, ajustes::arquivo_letra, ajustes::padrao_letra());
  const double tam = numero_ou(json::membro(letra, "tam"), 100);
  // The preview uses 30% of the stored size, rounded down, with a floor of 8: 100 gives 30, while
  // 25 gives 7.5, then 7, then 8.
  raiz.definir_tamanho_letra(std::max(std::floor(tam * 30 / 100), 8.0));
  const json::Valor* cor = json::membro(letra, "cor");
  raiz.definir_cor_letra(
      cor_de_pacote(capa::cor_por_nome(cor && cor->is_string() ? cor->get<std::string>() : "#ffffff")));
  const double sombra = numero_ou(json::membro(letra, "sombra"), 50);
  // A shadow of 50 gives 0.45; 100 would give 0.9 and is capped at 0.85.
  raiz.definir_brilho_letra(std::min(sombra / 50 * 0.45, 0.85));
  const json::Valor* caixa = json::membro(letra, "caixa");
  const bool maiusculas = caixa && caixa->is_boolean() && caixa->get<bool>();
  raiz.definir_texto_letra(maiusculas ? utf::maiusculas(texto_amostra) : std::string(texto_amostra));
}

}  // namespace

void atualizar_ajustes(EstadoTela& tela, const controlador::VistaAjustes& vista) {
  if (!tela.raiz) return;
  janela::Raiz& raiz = *tela.raiz;
  const auto& estado = tela.estado_ajustes;
  // An empty query counts as a closed window.
  const bool modo_view = estado.modo_view_aberto && estado.modo_view_aberto();
  const auto pagina = ajustes::montar_linhas(vista, estado, raiz.aba_ajustes(), raiz.subaba_letra(), modo_view);
  auto atual = raiz.secoes_ajustes();
  auto modelo = reconciliar_secoes(atual, pagina.secoes);
  if (modelo != atual) raiz.definir_secoes_ajustes(modelo);
  raiz.definir_nota_ajustes(pagina.nota);
  previa_letra(raiz, vista.sistema);
}

}  // namespace app::vinculo
