#pragma once
// The window refresh: the only path by which the controller's state reaches
// the main window. Each run writes what every page needs, then only the
// blocks of the current page; the other pages keep their last values.
#include "app/janela/raiz.h"
#include "app/vinculo/contexto_ui.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/estado.h"

namespace app::vinculo {

// UI thread only; the caller holds both cells mutably for the whole run. Of
// the controller only the Equalizer APO status is written.
void atualizar_tela(EstadoTela& tela, controlador::Controlador& c);

// The microphone block: a picture of `tamanho` pixels into the big (Microfone
// page) or the small picture property.
void atualizar_microfone(EstadoTela& tela, const plataforma::Sistema& sistema, const audio::MotorAudio& motor,
                         audio::Ouvir ouvir, bool grande);
// The home page's media card.
void atualizar_midia(EstadoTela& tela, controlador::Controlador& c);

// Creates the models the program owns (`canais`, `itens_escolha`) when they
// do not exist yet and installs them in the root; fills the context's
// `preencher_seletor` and `iniciar_transicao_eq` for the window handlers
// (so call it before they copy the context); installs the handlers of the
// notifications panel (`abrir_notificacoes`, `limpar_notificacoes`). Set
// `armazem` of the window state first; `operacoes` comes from `ctx.janela`.
void conectar_chamadas_atualizar(janela::Raiz& raiz, ContextoUi& ctx);

}  // namespace app::vinculo
