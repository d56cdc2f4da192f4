#pragma once
// The models and the markup name icons by code points of the Windows icon
// font; that font is not ours to ship, so each known code point is drawn
// with a glyph of the embedded open icon font (Material Icons).
#include <string>
#include <string_view>

namespace ui::glifos {

// Maps every UTF-16 unit of `texto` that has a stand-in; others (surrogates
// included: every icon lies in the Private Use Area of the BMP) pass through.
std::u16string para_fonte_aberta(std::u16string_view texto);
// The stand-in of one code point, or 0 when there is none.
char32_t substituto(char32_t ponto);

}  // namespace ui::glifos
