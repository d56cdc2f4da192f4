#pragma once
// The installed fonts through fontconfig: a family name resolves to the face
// of that family fontconfig matches best, and a character to the first face of
// fontconfig's sorted list whose charset has it. Only outline faces count:
// the glyphs are drawn from outlines.
#include <memory>

#include "nucleo/plataforma/fontes.h"

namespace plataforma::nativo {

// Fontconfig loads its configuration with the first question; when it
// cannot, no question finds a face.
std::shared_ptr<FontesInstaladas> criar_fontes_fontconfig();

}  // namespace plataforma::nativo
