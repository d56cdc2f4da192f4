#pragma once
// The settings page's handlers: a changed setting (`alterar_ajuste`), a
// reset to the default (`restaurar_padrao`) and the hot-key capture that
// polls the keyboard every 30 ms until a valid combination or Esc.
#include <string>
#include <string_view>

#include "app/janela/raiz.h"
#include "app/vinculo/contexto_ui.h"

namespace app::vinculo {

void ajuste_alterado(ContextoUi& ctx, const std::string& chave, const std::string& valor);
void restaurar_ajuste(ContextoUi& ctx, const std::string& chave);

// Starts a capture for "principal" or "widget" unless one runs.
void iniciar_captura_atalho(controlador::Controlador& c, EstadoAjustes& estado, std::string_view alvo);
// One polling step of the capture timer.
void capturar_atalho(ContextoUi& ctx);

// The seven lyrics fonts of the font list, value and text alike.
std::vector<EntradaSeletor> lista_fontes();
// The letter, or "m" when there is none.
std::string parte_canto_ou_meio(const std::optional<std::string>& letra);

// Installs the handlers of `alterar_ajuste` and `restaurar_padrao`, lets
// the settings rows ask whether the View-mode window is open, and gives the
// capture a Qt timer and keyboard unless the context holds its own. `ctx`
// must outlive the window.
void conectar_chamadas_ajustes(janela::Raiz& raiz, ContextoUi& ctx);

}  // namespace app::vinculo
