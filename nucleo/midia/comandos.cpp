/*
 * Sends a play, previous or next command to one application by the first route that applies. With
 * a session id the command is queued for that session and nothing else is tried. Without one, the
 * first visible, titled window whose executable matches gets an app command, and a media key is
 * sent only when no such window is found.
 */
#include "nucleo/midia/comandos.h"

#include <array>

#include "nucleo/comum/caminho.h"
#include "nucleo/comum/utf.h"

namespace midia {
namespace {

// Enough for any title; only emptiness matters here.
constexpr size_t titulo_max = 256;
constexpr auto prazo_janela = std::chrono::milliseconds(500);

// APPCOMMAND_MEDIA_* codes, sent in the high word of lParam.
constexpr int64_t app_tocar = 14, app_anterior = 12, app_proxima = 11;

}  // namespace

std::optional<std::string> nome_exe_janela(plataforma::Janelas& janelas, plataforma::Janela j) {
  const auto caminho = janelas.executavel(j);
  if (!caminho) return std::nullopt;
  return utf::minusculas(caminho::nome(*caminho));
}

std::string identidade_janela(plataforma::Janelas& janelas, plataforma::Janela j) {
  return nome_exe_janela(janelas, j).value_or("");
}

bool visitar_janela_player(plataforma::Janelas& janelas, plataforma::Janela j, const std::string& exe) {
  // The executable is looked up last, so only visible windows with a title cost that query.
  return janelas.visivel(j) && !janelas.titulo(j, titulo_max).empty() && identidade_janela(janelas, j) == exe;
}

void comando_por_janela(const plataforma::Sistema& sistema, const std::string& exe, const std::string& nome) {
  if (sistema.janelas)
    for (plataforma::Janela j : sistema.janelas->listar())
      if (visitar_janela_player(*sistema.janelas, j, exe)) {
        // Any name other than "tocar" and "anterior" means next.
        const int64_t codigo = nome == "tocar" ? app_tocar : nome == "anterior" ? app_anterior : app_proxima;
        // For play, 14 << 16 is 0xE0000. The result is not looked at: once a window is found, no
        // media key follows.
        sistema.janelas->enviar(j, plataforma::mensagem::comando_app, j, codigo << 16, prazo_janela);
        return;
      }
  if (!sistema.teclado) return;
  const uint16_t vk = nome == "tocar"      ? plataforma::tecla::midia_tocar
                      : nome == "anterior" ? plataforma::tecla::midia_anterior
                                           : plataforma::tecla::midia_proxima;
  const std::array<plataforma::EventoTecla, 2> eventos{{{vk, false, true}, {vk, true, true}}};
  sistema.teclado->enviar(eventos);
}

void executar_comando(const plataforma::Sistema& sistema, const EmissorMidia& comandos, const std::string& nome,
                      const std::string& exe, const std::optional<std::string>& app) {
  if (app) {
    comandos.enviar(ComandoPorNome{*app, nome});
    return;
  }
  comando_por_janela(sistema, exe, nome);
}

}  // namespace midia
