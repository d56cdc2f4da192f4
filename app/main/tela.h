#pragma once
// Whether the UI toolkit will find a graphical display. Qt ends the process
// with an abort when none of the platforms it tries can start, so start-up
// asks first and explains instead.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/ambiente.h"
#include "nucleo/plataforma/filhos.h"

namespace app::main {

inline constexpr const char* mensagem_sem_tela =
    "Nenhuma tela gráfica encontrada (DISPLAY ou WAYLAND_DISPLAY). Para rodar sem tela, use "
    "QT_QPA_PLATFORM=offscreen.";

// The platforms Qt tries, in order: the value after the last "-platform", else
// QT_QPA_PLATFORM (a list separated by ";"), else the session's own
// (wayland first in a Wayland session, then xcb).
std::vector<std::string> plataformas_pedidas(const plataforma::Ambiente& ambiente,
                                             const std::vector<std::string>& args);

// On a Wayland session (WAYLAND_DISPLAY, or XDG_SESSION_TYPE "wayland")
// with XWayland (DISPLAY) and no platform asked for (QT_QPA_PLATFORM,
// "-platform"): "xcb", since a native Wayland client cannot place its own
// windows (the widget, the overlay) nor be seen by the X11 ways to the
// desktop. None otherwise.
std::optional<std::string> plataforma_padrao(const plataforma::Ambiente& ambiente,
                                             const std::vector<std::string>& args);
// Before the application object: QT_QPA_PLATFORM set to plataforma_padrao's
// choice when XWayland answers. The choice it made, if any.
std::optional<std::string> escolher_plataforma(const plataforma::Ambiente& ambiente,
                                               const std::vector<std::string>& args);
// Once the application object exists: the variable escolher_plataforma set
// taken out again, so the programs the shell starts (macros, documents)
// choose their own platform. One the user gave, or one changed since, stays.
void soltar_plataforma(const std::optional<std::string>& escolhida);
// Before the application object: Qt's xcb connection without its own use
// of MIT-SHM. With it, Qt makes a round trip to the X server before each
// paint over a region it has just shown, which woke the program twice more
// per frame of every meter; the View and the widget, whose big pictures
// change every frame, put them through shared memory of their own instead.
// True when this set the variable (the user had not).
bool desligar_mitshm_do_qt();
// Once the application object exists: the variable taken out again when
// desligar_mitshm_do_qt set it, so that the program's own windows and the
// programs it starts see the user's environment.
void soltar_mitshm_do_qt(bool desligado);
// Our own children (the widget) on the platform chosen for this process, asked
// for by argument now that the environment no longer carries it; `filhos`
// itself when nothing was chosen.
std::shared_ptr<plataforma::ProcessosFilhos> filhos_na_plataforma(std::shared_ptr<plataforma::ProcessosFilhos> filhos,
                                                                  const std::optional<std::string>& escolhida);

// True when one of them can start: an X server answers on DISPLAY (xcb), a
// compositor listens on WAYLAND_DISPLAY (wayland), or the platform needs no
// display server (offscreen, minimal, vnc, framebuffers, unknown names).
bool tela_disponivel(const plataforma::Ambiente& ambiente, const std::vector<std::string>& args);

}  // namespace app::main
