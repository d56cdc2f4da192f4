#pragma once
// sway's IPC socket (SWAYSOCK, the i3 protocol): hot keys as bindings added
// at run time whose command is a `nop` the binding events name, and the
// window in front from the layout tree, native Wayland windows included.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "nucleo/json/escrita.h"
#include "nucleo/plataforma/atalhos.h"
#include "plataforma/linux/x11.h"

namespace plataforma::nativo::sway {

inline constexpr uint32_t tipo_comando = 0;
inline constexpr uint32_t tipo_inscrever = 2;
inline constexpr uint32_t tipo_arvore = 4;
inline constexpr uint32_t tipo_config = 9;
inline constexpr uint32_t evento_binding = 0x80000005;

// "i3-ipc", the body's length and the type (native byte order), the body.
std::string quadro(uint32_t tipo, std::string_view corpo);

// The combination in sway's words ("Ctrl+Mod1+d"); none for a key it has no
// name for.
std::optional<std::string> combinacao(uint32_t mods, uint32_t vk);
// One spelling per combination (modifiers lower-case, their aliases folded,
// sorted; the key lower-case), to compare the user's bindings with ours.
std::string normalizar(std::string_view combinacao);
// The combinations the configuration text binds in the default mode, its
// `set $var` variables put in.
std::set<std::string> combinacoes_config(std::string_view config);
// The pid of the focused window of a GET_TREE answer; none when no window
// has the focus or it has no process.
std::optional<uint32_t> pid_focado(const json::Valor& arvore);

struct ServicosSway {
  std::shared_ptr<Atalhos> atalhos;
  std::shared_ptr<FonteJanelas> frente;  // processo_janela_frente only
};

// The services when the socket answers now; none otherwise. The top-level
// windows still come from `janelas` (X11 through XWayland), when given.
std::optional<ServicosSway> criar_servicos_sway(const std::string& socket,
                                                std::shared_ptr<FonteJanelas> janelas = nullptr);

}  // namespace plataforma::nativo::sway
