#pragma once
// KDE Plasma on Wayland, over the session bus: hot keys as actions of our own
// component in kglobalaccel, and the window in front as a KWin script that
// calls us back whenever the active window changes, native Wayland windows
// included.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/plataforma/atalhos.h"
#include "plataforma/linux/x11.h"

namespace plataforma::nativo::kde {

inline constexpr const char* componente = "pravex";
inline constexpr const char* caminho_frente = "/pravex/frente";
inline constexpr const char* interface_frente = "pravex.Frente";
inline constexpr const char* nome_script = "pravex-frente";

// The combination as kglobalaccel keeps it: Qt's key code with its modifier
// bits; none for a key Qt has no code for.
std::optional<int32_t> tecla_qt(uint32_t mods, uint32_t vk);
// The KWin script (KWin 5 and 6) that sends the active window's pid and
// caption to method Janela of `servico` (our unique bus name).
std::string script_frente(const std::string& servico);

struct ServicosKde {
  std::shared_ptr<Atalhos> atalhos;
  std::shared_ptr<FonteJanelas> frente;  // none when KWin did not run the script
};

// The services when org.kde.kglobalaccel answers on the bus at `endereco`
// (empty: the session bus) now; none otherwise. The script is written to
// `pasta` (the runtime folder); the top-level windows still come from
// `janelas` (X11 through XWayland), when given.
std::optional<ServicosKde> criar_servicos_kde(const std::string& endereco, const std::string& pasta,
                                              std::shared_ptr<FonteJanelas> janelas = nullptr);

}  // namespace plataforma::nativo::kde
