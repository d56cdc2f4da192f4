/*
 * Connects the window to the models and handlers that the refresh relies on. The channel and
 * choice models live in the window state and are installed in the root, while the notification
 * handlers work on a copy of the context, so later changes to the original's own fields do not
 * reach them.
 */
#include "app/janela/modelo_linhas.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/escolha.h"
#include "app/vinculo/linhas_canal.h"
#include "app/vinculo/notificacoes.h"

namespace app::vinculo {

void preencher_lista_canal(EstadoTela& tela, const config::Configuracao& config, const audio::MotorAudio& motor,
                           const apps::ListaAlvos& lista, const std::string& atual) {
  preencher_seletor(tela, config, motor, lista.entradas, atual, true);
}

void iniciar_transicao_preset(EstadoTela& tela, json::Valor anterior, plataforma::Instante agora) {
  // The start time is kept in seconds as a fraction: 12 s and 500000000 ns give 12.5.
  tela.transicao_eq = TransicaoEq{static_cast<double>(agora.segundos) + agora.nanos / 1e9, std::move(anterior)};
}

void conectar_chamadas_atualizar(janela::Raiz& raiz, ContextoUi& ctx) {
  {
    auto tela = ctx.tela->emprestar_mut();
    if (ctx.janela) tela->operacoes = ctx.janela;
    // Models that already exist are installed again rather than replaced, so their rows survive a
    // second call.
    if (!tela->modelo_canais) tela->modelo_canais = novo_modelo_canais(tela->armazem);
    if (!tela->modelo_escolha) tela->modelo_escolha = novo_modelo_escolha(tela->armazem);
    raiz.definir_canais(tela->modelo_canais);
    raiz.definir_itens_escolha(tela->modelo_escolha);
  }
  // The handlers hold the root and a copy of the context: both live as long
  // as the window.
  janela::Raiz* r = &raiz;
  raiz.ao_abrir_notificacoes([r, ctx]() mutable { atualizar_notificacoes(*r, ctx); });
  raiz.ao_limpar_notificacoes([r, ctx]() mutable { limpar_alertas(*r, ctx); });
}

}  // namespace app::vinculo
