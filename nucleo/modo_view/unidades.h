#pragma once
// Small helpers shared by the View's drawing steps.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "nucleo/modo_view/estado.h"

namespace modo_view {

// round(k s): a size in units of the layout scale, in physical pixels.
inline double un(const EstadoModoView& e, double k) { return std::round(k * e.s); }

// A settings boolean counts as on only when it holds true.
inline bool ligado(const json::Valor& doc, std::string_view chave) {
  const auto it = doc.find(chave);
  return it != doc.end() && it->is_boolean() && it->get<bool>();
}

inline const json::Valor& cfg_view(const EstadoModoView& e) {
  static const json::Valor vazio = json::Valor::object();
  return e.cfg_view ? *e.cfg_view : vazio;
}

// The icon glyph of a Windows icon-font code point (all lie in the BMP),
// drawn from the file "segmdl2.ttf" of the font folder with the glyph of
// the open icon font that stands for it, as the markup's icons do.
void desenhar_glifo(EstadoModoView& e, ImagemPil& quadro, double x, double y, char32_t ponto, float tamanho,
                    uint32_t cor);

}  // namespace modo_view
