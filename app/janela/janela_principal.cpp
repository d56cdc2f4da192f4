#include "app/janela/janela_principal.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QIcon>

#include "app/janela/carregar.h"
#include "ui/janela.h"

namespace app::janela {

std::expected<void, std::string> registrar_fontes() {
  static const std::expected<void, std::string> resultado = []() -> std::expected<void, std::string> {
    for (const char* fonte : {":/pravex/fontes/Inter.ttf", ":/pravex/fontes/MaterialIcons.ttf"}) {
      if (QFontDatabase::addApplicationFont(QString::fromLatin1(fonte)) < 0)
        return std::unexpected(std::string("a fonte embutida ") + fonte + " não pôde ser registrada");
    }
    return {};
  }();
  return resultado;
}

std::expected<std::unique_ptr<JanelaPrincipal>, std::string> JanelaPrincipal::criar(QQmlEngine& motor) {
  if (auto f = registrar_fontes(); !f) return std::unexpected(f.error());
  std::unique_ptr<JanelaPrincipal> j(new JanelaPrincipal);
  j->globais_ = std::make_unique<GlobaisJanela>(motor);
  auto janela = carregar_janela(motor, *j->globais_->contexto, url_janela_principal);
  if (!janela) return std::unexpected(janela.error());
  j->janela_ = std::move(*janela);
  j->janela_->setIcon(QIcon(QStringLiteral(":/qt/qml/Pravex/imagens/icone_janela.png")));
  j->globais_->escala->acompanhar(j->janela_.get());
  j->raiz_ = std::make_unique<RaizQt>(*j->janela_, *j->globais_->armazem);
  return j;
}

JanelaPrincipal::~JanelaPrincipal() {
  raiz_.reset();
  // Hidden first, so the renderer lets go of the scene's textures.
  janela_->hide();
  janela_->releaseResources();
  janela_.reset();
  // The renderer hands its textures to deleteLater.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::expected<void, std::string> JanelaPrincipal::mostrar() {
  janela_->show();
  if (!janela_->handle()) return std::unexpected(std::string("o sistema de janelas recusou a janela principal"));
  return {};
}

void JanelaPrincipal::esconder() { janela_->hide(); }

bool JanelaPrincipal::iniciar_movimento() { return janela_->startSystemMove(); }

bool JanelaPrincipal::iniciar_redimensionamento(int codigo) {
  const auto lados = ui::janela::lados_do_codigo(codigo);
  if (!lados) return false;
  Qt::Edges bordas;
  if (*lados & ui::janela::esquerda) bordas |= Qt::LeftEdge;
  if (*lados & ui::janela::direita) bordas |= Qt::RightEdge;
  if (*lados & ui::janela::topo) bordas |= Qt::TopEdge;
  if (*lados & ui::janela::base) bordas |= Qt::BottomEdge;
  return janela_->startSystemResize(bordas);
}

QImage JanelaPrincipal::capturar() { return janela_->grabWindow(); }

}  // namespace app::janela
