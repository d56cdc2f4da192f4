/*
 * Builds the View window from its markup and gives the renderer its size and position in physical
 * pixels, converting by the pixel ratio because Qt works in logical ones. Pointer, close and
 * edge-drag signals leave through PonteModoView, whose callbacks are filled in from outside.
 * Layers and highlight take one of two paths, settled once in criar: the X11 surface where it
 * could be made, otherwise the scene-graph items and the markup's properties.
 */
#include "app/modo_view/janela_modo_view.h"

#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>

#include "app/janela/carregar.h"
#include "app/janela/janela_principal.h"
#include "app/modo_view/camada_qt.h"
#include "app/modo_view/superficie_x11.h"
#include "nucleo/ui/janela.h"

namespace app::modo_view {

namespace {

const QUrl url_modo_view{QStringLiteral("qrc:/qt/qml/Pravex/modo_view/janela_modo_view.qml")};

}  // namespace

// Installed on the window by criar. Returning true consumes the close request before the window
// handles it; other events pass on.
bool PonteModoView::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() == QEvent::Close) {
    // The window stays shown; the session's end hides it.
    evento->ignore();
    if (ao_fechar_janela) ao_fechar_janela();
    return true;
  }
  return QObject::eventFilter(alvo, evento);
}

void PonteModoView::ponteiro(int codigo, double x, double y) {
  if (ao_ponteiro) ao_ponteiro(codigo, static_cast<float>(x), static_cast<float>(y));
}
void PonteModoView::fechar() {
  if (ao_fechar_painel) ao_fechar_painel();
}
void PonteModoView::arrastar_borda(int codigo) {
  if (ao_arrastar_borda) ao_arrastar_borda(codigo);
}

std::expected<std::shared_ptr<JanelaModoViewQt>, std::string> JanelaModoViewQt::criar(QQmlEngine& motor) {
  if (auto f = janela::registrar_fontes(); !f) return std::unexpected(f.error());
  std::shared_ptr<JanelaModoViewQt> j(new JanelaModoViewQt);
  // The globals hold the context the markup is loaded in, so they are made before the window and
  // must outlive it.
  j->globais_ = std::make_unique<janela::GlobaisJanela>(motor);
  auto janela = janela::carregar_janela(motor, *j->globais_->contexto, url_modo_view);
  if (!janela) return std::unexpected(janela.error());
  j->janela_ = std::move(*janela);
  j->janela_->setIcon(QIcon(QStringLiteral(":/qt/qml/Pravex/imagens/icone_janela.png")));
  j->ponte_ = std::make_unique<PonteModoView>();
  // The signals are declared in the markup and no C++ type knows them, hence the connection by
  // name, with signatures that must match the slots exactly.
  QObject::connect(j->janela_.get(), SIGNAL(ponteiro(int, double, double)), j->ponte_.get(),
                   SLOT(ponteiro(int, double, double)));
  QObject::connect(j->janela_.get(), SIGNAL(fechar()), j->ponte_.get(), SLOT(fechar()));
  QObject::connect(j->janela_.get(), SIGNAL(arrastar_borda(int)), j->ponte_.get(), SLOT(arrastar_borda(int)));
  j->janela_->installEventFilter(j->ponte_.get());
  // The markup must hold items named camada_1 to camada_5; a missing one fails the whole opening,
  // and the destructor then cleans up the half-built window.
  for (std::size_t i = 0; i < j->camadas_.size(); ++i) {
    auto* lugar = j->janela_->findChild<QQuickItem*>(QStringLiteral("camada_%1").arg(i + 1));
    if (!lugar) return std::unexpected(std::string("a janela do Modo View não tem o lugar das camadas"));
    j->camadas_[i] = new CamadaQt(lugar);  // owned by the window's items
  }
  // Null where the surface cannot be made; the items above then do the drawing. With a surface
  // they stay empty and hidden.
  j->superficie_ = SuperficieX11::criar(*j->janela_, j->janela_->color());
  return j;
}

// Without a window, criar failed early and there is nothing to take down.
JanelaModoViewQt::~JanelaModoViewQt() {
  if (!janela_) return;
  // The surface is a child of this window, and a parent deletes its children: it has to go first,
  // or it would be deleted twice.
  superficie_.reset();
  janela_->removeEventFilter(ponte_.get());
  janela_->hide();
  janela_->releaseResources();
  janela_.reset();
  // Objects left to deleteLater during the teardown are deleted now, while the globals they may
  // refer to still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::expected<void, std::string> JanelaModoViewQt::mostrar(uint32_t largura, uint32_t altura, int32_t x, int32_t y) {
  // A ratio not above zero counts as 1, which keeps the divisions valid. At 1.5, a width of 900
  // physical pixels becomes 600 logical ones.
  const double k = janela_->devicePixelRatio() > 0 ? janela_->devicePixelRatio() : 1.0;
  janela_->resize(static_cast<int>(largura / k), static_cast<int>(altura / k));
  janela_->setPosition(static_cast<int>(x / k), static_cast<int>(y / k));
  janela_->show();
  // After show, a missing platform handle means that no native window was created.
  if (!janela_->handle()) return std::unexpected(std::string("o sistema de janelas recusou a janela do Modo View"));
  return {};
}

void JanelaModoViewQt::esconder() { janela_->hide(); }

void JanelaModoViewQt::clicar(double x, double y) {
  const QPointF p(x, y);
  const QPointF global = janela_->mapToGlobal(p);
  // The move comes first, so the window knows the pointer's place before the press. sendEvent
  // delivers at once, so all three are handled before this returns.
  QMouseEvent mover(QEvent::MouseMove, p, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(janela_.get(), &mover);
  QMouseEvent apertar(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(janela_.get(), &apertar);
  // The release names the left button as its cause but reports no button still held.
  QMouseEvent soltar(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(janela_.get(), &soltar);
}

void JanelaModoViewQt::arrastar(int codigo) {
  if (codigo == 2) {
    (void)janela_->startSystemMove();
    return;
  }
  const auto lados = ui::janela::lados_do_codigo(codigo);
  if (!lados) return;
  // A corner sets two bits: topo with esquerda gives the top and left edges together.
  Qt::Edges bordas;
  if (*lados & ui::janela::esquerda) bordas |= Qt::LeftEdge;
  if (*lados & ui::janela::direita) bordas |= Qt::RightEdge;
  if (*lados & ui::janela::topo) bordas |= Qt::TopEdge;
  if (*lados & ui::janela::base) bordas |= Qt::BottomEdge;
  (void)janela_->startSystemResize(bordas);
}

double JanelaModoViewQt::escala_tela() const {
  const QScreen* tela = janela_->screen() ? janela_->screen() : QGuiApplication::primaryScreen();
  if (!tela) return 1.0;
  // 120 dots per inch at ratio 1 give 1.25; 96 at ratio 2 give 2.
  const double v = tela->logicalDotsPerInchX() / 96.0 * tela->devicePixelRatio();
  return v > 0 ? v : 1.0;
}

::modo_view::Retangulo JanelaModoViewQt::area_de_trabalho() const {
  // The screen of the window that has the focus stands for the foreground
  // monitor; without one, the screen under the cursor, then the primary.
  const QWindow* foco = QGuiApplication::focusWindow();
  QScreen* tela = foco ? foco->screen() : QGuiApplication::screenAt(QCursor::pos());
  if (!tela) tela = QGuiApplication::primaryScreen();
  if (!tela) return {};
  // A screen that reports no available area falls back to its full geometry. The far edges are
  // computed as left plus width because QRect::right() is one less: 1919 for a screen 1920 wide at
  // 0.
  const QRect r = tela->availableGeometry().isEmpty() ? tela->geometry() : tela->availableGeometry();
  const double k = tela->devicePixelRatio();
  return {static_cast<int32_t>(r.left() * k), static_cast<int32_t>(r.top() * k),
          static_cast<int32_t>((r.left() + r.width()) * k), static_cast<int32_t>((r.top() + r.height()) * k)};
}

// The states are flags that can be combined, so the bit is tested rather than the whole value
// compared.
bool JanelaModoViewQt::minimizada() { return janela_->windowStates() & Qt::WindowMinimized; }

double JanelaModoViewQt::fator_escala() { return janela_->devicePixelRatio(); }

std::pair<uint32_t, uint32_t> JanelaModoViewQt::tamanho_fisico() {
  const double k = janela_->devicePixelRatio();
  // Clamped at zero because converting a negative double to an unsigned type is undefined.
  return {static_cast<uint32_t>(std::max(0.0, janela_->width() * k)),
          static_cast<uint32_t>(std::max(0.0, janela_->height() * k))};
}

std::optional<std::pair<int32_t, int32_t>> JanelaModoViewQt::posicao() {
  const double k = janela_->devicePixelRatio();
  return std::pair{static_cast<int32_t>(janela_->x() * k), static_cast<int32_t>(janela_->y() * k)};
}

void JanelaModoViewQt::mover(int32_t x, int32_t y) {
  const double k = janela_->devicePixelRatio();
  janela_->setPosition(static_cast<int>(x / k), static_cast<int>(y / k));
}

void JanelaModoViewQt::redimensionar(uint32_t largura, uint32_t altura) {
  const double k = janela_->devicePixelRatio();
  janela_->resize(static_cast<int>(largura / k), static_cast<int>(altura / k));
}

void JanelaModoViewQt::minimizar() { janela_->showMinimized(); }

void JanelaModoViewQt::definir_camada(int indice, ::modo_view::CamadaModoView camada) {
  // Layers count from 1, as in the markup's item names; an index outside 1 to 5 is ignored.
  if (indice < 1 || indice > 5) return;
  if (superficie_)
    superficie_->definir_camada(indice, camada);
  else
    camadas_[static_cast<size_t>(indice - 1)]->definir(camada);
}

void JanelaModoViewQt::definir_realce(const ::modo_view::Realce& r) {
  // An unchanged highlight costs neither a redraw nor eight property writes.
  if (r == realce_) return;
  realce_ = r;
  // The markup's properties stay untouched on this path, so the highlight is not drawn twice.
  if (superficie_) return superficie_->definir_realce(r);
  janela_->setProperty("realce_x", r.x);
  janela_->setProperty("realce_y", r.y);
  janela_->setProperty("realce_largura", r.largura);
  janela_->setProperty("realce_altura", r.altura);
  janela_->setProperty("realce_raio", r.raio);
  janela_->setProperty("realce_cor", QColor(r.cor[0], r.cor[1], r.cor[2], r.cor[3]));
  janela_->setProperty("realce_fechar", r.fechar);
  janela_->setProperty("realce_visivel", r.visivel);
}

void JanelaModoViewQt::definir_cursor_mao(bool mao) { janela_->setProperty("cursor_mao", mao); }

void JanelaModoViewQt::definir_maximizada(bool maximizada) { janela_->setProperty("maximizada", maximizada); }

std::optional<ImagemRgba> JanelaModoViewQt::capturar() {
  // The surface's layers are not in Qt's scene, so grabWindow would return a picture without them.
  if (superficie_) return superficie_->capturar();
  return para_rgba(janela_->grabWindow());
}

}  // namespace app::modo_view
