/*
 * Draws an icon code point as a centred one-character UTF-8 label, and nothing when the icon font
 * does not load.
 */
#include "nucleo/modo_view/unidades.h"

#include "nucleo/comum/utf.h"
#include "nucleo/modo_view/texto.h"
#include "nucleo/ui/glifos.h"

namespace modo_view {

void desenhar_glifo(EstadoModoView& e, ImagemPil& quadro, double x, double y, char32_t ponto, float tamanho,
                    uint32_t cor) {
  constexpr std::string_view arquivo = "segmdl2.ttf";
  const auto face = letra::carregar_fonte(*e.fontes, arquivo, 0);
  if (!face) return;
  // Zero means there is no substitute, so the given code point stays.
  if (const char32_t outro = ui::glifos::substituto(ponto)) ponto = outro;
  desenhar_texto(*e.fontes, quadro, x, y, utf::de_utf16(std::u16string(1, static_cast<char16_t>(ponto))), arquivo,
                 tamanho, cor, 1);
}

}  // namespace modo_view
