#pragma once
// The overlay over Qt: its window, its timers, the text renderer and the
// work area of the screen under the pointer.
#include "app/mostrador/contexto.h"
#include "nucleo/plataforma/sistema.h"

namespace mostrador {

// Text in the program's fonts: "Segoe UI" is drawn in Inter, "Segoe MDL2
// Assets" in the embedded open icon font with its stand-in glyphs.
MascaraTexto rasterizar_texto_qt(std::string_view texto, std::string_view face, int altura, int peso);

// What mostrador::icone_app needs, with the Qt text renderer.
FontesIcone fontes_icone_qt(const plataforma::Sistema& sistema, IconeJanela icone_janela = {});

// The overlay for the main process (start-up makes it once and keeps it in
// the window state); `icone_janela` may be empty.
ContextoMostrador criar_mostrador_qt(const plataforma::Sistema& sistema, IconeJanela icone_janela = {});

}  // namespace mostrador
