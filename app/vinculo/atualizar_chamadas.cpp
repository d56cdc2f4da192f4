#include "app/janela/modelo_linhas.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/escolha.h"
#include "app/vinculo/linhas_canal.h"
#include "app/vinculo/notificacoes.h"

namespace app::main {

void conectar_chamadas_atualizar(janela::Raiz& raiz, ContextoUi& ctx) {
  {
    auto tela = ctx.tela->emprestar_mut();
    if (!tela->modelo_canais) tela->modelo_canais = novo_modelo_canais(tela->armazem);
    if (!tela->modelo_escolha) tela->modelo_escolha = novo_modelo_escolha(tela->armazem);
    raiz.definir_canais(tela->modelo_canais);
    raiz.definir_itens_escolha(tela->modelo_escolha);
  }
  // The handlers hold the root and a copy of the context: both live as long
  // as the window.
  janela::Raiz* r = &raiz;
  raiz.ao_escolher_app_canal([r, ctx](int indice) mutable { escolher_app_canal(*r, ctx, indice); });
  raiz.ao_escolher_item([r, ctx](int tipo, const std::string& valor) mutable { escolher_item(*r, ctx, tipo, valor); });
  raiz.ao_fechar_escolha([r] { fechar_escolha(*r); });
  raiz.ao_abrir_notificacoes([r, ctx]() mutable { atualizar_notificacoes(*r, ctx); });
  raiz.ao_limpar_notificacoes([r, ctx]() mutable { limpar_alertas(*r, ctx); });
}

}  // namespace app::main
