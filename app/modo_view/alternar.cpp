#include "app/modo_view/alternar.h"

#include <malloc.h>

#include <QTimer>

#include "controlador/estado.h"

namespace app::modo_view {

namespace {

void marcar_alterado(const main::ContextoUi& c) {
  if (!c.estado || c.estado->emprestada()) return;
  c.estado->emprestar_mut()->alterado = true;
}

void rodar_passo(const main::ContextoUi& c) {
  if (c.atualizar && *c.atualizar) (*c.atualizar)();
}

// On the next turn of the UI event loop, outside whatever borrow is held now.
void depois(std::function<void()> f) { QTimer::singleShot(0, [f = std::move(f)] { f(); }); }

}  // namespace

::modo_view::ChamadasView chamadas_do_shell(const main::ContextoUi& contexto,
                                            std::weak_ptr<CelulaSessaoView> celula) {
  ::modo_view::ChamadasView ch;
  ch.comando_midia = [notificador = contexto.notificador](const std::string& texto) {
    notificador.eventos.enviar(controlador::evento::BotaoBarra{texto});
    if (notificador.acordar && *notificador.acordar) (*notificador.acordar)();
  };
  ch.alternar_widget = [contexto] {
    depois([contexto] {
      if (contexto.estado && !contexto.estado->emprestada())
        contexto.estado->emprestar_mut()->fila_ui.push_back({controlador::TipoEventoUi::alternar_widget});
      rodar_passo(contexto);
    });
  };
  ch.ajustes_mudaram = [contexto] {
    depois([contexto] {
      if (contexto.reiniciar_widget) contexto.reiniciar_widget();
      marcar_alterado(contexto);
      rodar_passo(contexto);
    });
  };
  ch.fechar = [contexto, celula] {
    depois([contexto, celula] {
      if (auto c = celula.lock()) {
        auto sessao = std::move(c->sessao);
        c->sessao.reset();
        encerrar_sessao(sessao);
      }
      marcar_alterado(contexto);
      rodar_passo(contexto);
      malloc_trim(0);  // the working-set trim of the platform
    });
  };
  return ch;
}

void alternar_modo_view(const main::ContextoUi& contexto, const std::shared_ptr<CelulaSessaoView>& celula,
                        QQmlEngine& motor) {
  auto sessao = std::move(celula->sessao);
  celula->sessao.reset();
  if (sessao) {
    encerrar_sessao(sessao);
  } else if (contexto.estado) {
    OpcoesAbertura opcoes;
    opcoes.motor = &motor;
    celula->sessao = abrir(contexto.estado, chamadas_do_shell(contexto, celula), opcoes);
  }
  marcar_alterado(contexto);
}

void ajuste_alterado(CelulaSessaoView& celula) {
  if (celula.sessao) recarregar_config(*celula.sessao);
}

}  // namespace app::modo_view
