/*
 * Builds the main window from its markup, drives it and takes it down. criar makes the window's
 * globals, loads the markup in their context with the font registration as a step of the loading,
 * and then ties the zoom and the root to the finished window. A close request passes through an
 * event filter and at most hides the window, and mostrar puts it back where it was. Pointer
 * methods send made-up mouse events to the same window, sharing one record of the buttons held.
 */
#include "app/janela/janela_principal.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

#include "app/janela/carregar.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/ui/janela.h"

namespace app::janela {

// Turns the window system's close event into the handler's answer.
class FiltroFechar final : public QObject {
 public:
  FiltroFechar(JanelaPrincipal& janela, std::function<bool()> f) : janela_(janela), f_(std::move(f)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Close) return false;
    // Either way the window only hides: Qt must not close (and destroy) it.
    e->ignore();
    // With no handler the window hides; a handler that returns false leaves it on screen. The
    // event is consumed in both cases.
    const bool esconder = !f_ || f_();
    if (esconder) janela_.esconder();
    return true;
  }

 private:
  JanelaPrincipal& janela_;
  std::function<bool()> f_;
};

namespace {

std::expected<void, std::string> adicionar_fontes_embutidas() {
  for (const char* fonte :
       {":/pravex/fontes/Inter.ttf", ":/pravex/fontes/MaterialIcons.ttf", ":/pravex/fontes/DejaVuSans.ttf"}) {
    // A negative id means failure. The first font to fail ends the loop, and its path goes into
    // the error.
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(fonte)) < 0)
      return std::unexpected(std::string("a fonte embutida ") + fonte + " não pôde ser registrada");
  }
  return {};
}

// The registration, started once by whichever comes first.
std::shared_future<std::expected<void, std::string>> fontes_embutidas(std::launch modo) {
  static const std::shared_future<std::expected<void, std::string>> registro =
      std::async(modo, &adicionar_fontes_embutidas).share();
  return registro;
}

}  // namespace

void antecipar_fontes() { (void)fontes_embutidas(std::launch::async); }

std::expected<void, std::string> registrar_fontes() {
  // The lambda runs once, so a failure is kept and handed to later callers without another try.
  static const std::expected<void, std::string> resultado = []() -> std::expected<void, std::string> {
    if (auto r = fontes_embutidas(std::launch::deferred).get(); !r) return r;
    // A text that names no family is in Inter as well, not in the platform's
    // sans: the pages mix no second typeface and size by Inter's metrics.
    QFont padrao = QGuiApplication::font();
    // Changing a copy of the current font keeps its size and weight and replaces only the family.
    padrao.setFamily(QStringLiteral("Inter"));
    QGuiApplication::setFont(padrao);
    return {};
  }();
  return resultado;
}

std::expected<std::unique_ptr<JanelaPrincipal>, std::string> JanelaPrincipal::criar(QQmlEngine& motor) {
  preparar_motor(motor);  // first: the frame's pictures decode while the fonts register
  std::unique_ptr<JanelaPrincipal> j(new JanelaPrincipal);
  // The markup is loaded in this record's context, so the record has to exist first.
  j->globais_ = std::make_unique<GlobaisJanela>(motor);
  // The fonts are waited for only once the markup's types are loaded, which
  // needs none of them.
  auto janela = carregar_janela(motor, *j->globais_->contexto, url_janela_principal, &registrar_fontes);
  if (!janela) return std::unexpected(janela.error());
  j->janela_ = std::move(*janela);
  j->janela_->setIcon(QIcon(QStringLiteral(":/qt/qml/Pravex/imagens/icone_janela.png")));
  j->globais_->escala->acompanhar(j->janela_.get());
  j->raiz_ = std::make_unique<RaizQt>(*j->janela_, *j->globais_->armazem);
  return j;
}

JanelaPrincipal::~JanelaPrincipal() {
  vida_.reset();
  if (filtro_fechar_) janela_->removeEventFilter(filtro_fechar_.get());
  filtro_fechar_.reset();
  // The root was built on the window and the picture store, so it goes while both still exist.
  raiz_.reset();
  // Hidden first, so the renderer lets go of the scene's textures.
  janela_->hide();
  janela_->releaseResources();
  janela_.reset();
  // The renderer hands its textures to deleteLater.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::expected<void, std::string> JanelaPrincipal::mostrar() {
  // A window manager places a window that maps again as a new one unless it
  // asks for its place: it returns where the user left it.
  if (posicao_ && !janela_->isVisible()) janela_->setFramePosition(*posicao_);
  janela_->show();
  // show() returns nothing, so a missing platform window is the sign that it failed.
  if (!janela_->handle()) return std::unexpected(std::string("o sistema de janelas recusou a janela principal"));
  return {};
}

void JanelaPrincipal::esconder() {
  // A maximised, minimised or already hidden window leaves the last noted place alone. The
  // position includes the frame, as setFramePosition in mostrar expects; mixing it with the client
  // position would shift the window by its title bar on each return.
  if (janela_->isVisible() && janela_->visibility() == QWindow::Windowed) posicao_ = janela_->framePosition();
  janela_->hide();
}

bool JanelaPrincipal::iniciar_movimento() { return janela_->startSystemMove(); }

bool JanelaPrincipal::iniciar_redimensionamento(int codigo) {
  // The sides are bits, so a corner gives two edges: esquerda with topo becomes LeftEdge |
  // TopEdge. A code without sides returns false and starts nothing.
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

namespace app::janela {

std::expected<ImagemRgba, std::string> JanelaPrincipal::instantaneo() {
  // This format fixes the byte order as R, G, B, A on any machine. Converting a null picture gives
  // a null one, so one check afterwards covers both failures.
  const QImage foto = capturar().convertToFormat(QImage::Format_RGBA8888);
  if (foto.isNull() || foto.width() <= 0 || foto.height() <= 0)
    return std::unexpected(std::string("a janela principal não pôde ser capturada"));
  ImagemRgba img;
  img.largura = static_cast<uint32_t>(foto.width());
  img.altura = static_cast<uint32_t>(foto.height());
  // The result is packed at four bytes per pixel, while a QImage has its own row stride, so rows
  // are copied one by one. At 800 pixels wide a row is 3200 bytes and row 2 starts at byte 6400.
  const std::size_t linha = static_cast<std::size_t>(img.largura) * 4;
  img.pixels.resize(linha * img.altura);
  for (uint32_t y = 0; y < img.altura; ++y)
    std::memcpy(img.pixels.data() + y * linha, foto.constScanLine(static_cast<int>(y)), linha);
  return img;
}

bool JanelaPrincipal::mostrada() const { return janela_->isVisible(); }
bool JanelaPrincipal::minimizada() const { return janela_->visibility() == QWindow::Minimized; }
bool JanelaPrincipal::maximizada() const { return janela_->visibility() == QWindow::Maximized; }

std::pair<uint32_t, uint32_t> JanelaPrincipal::tamanho() const {
  // Qt keeps the size in logical pixels, and callers get physical ones: 800 by 600 at a ratio of
  // 1.25 is 1000 by 750.
  const QSize fisico = janela_->size() * janela_->devicePixelRatio();
  return {static_cast<uint32_t>(std::max(0, fisico.width())), static_cast<uint32_t>(std::max(0, fisico.height()))};
}

void JanelaPrincipal::definir_tamanho(uint32_t largura, uint32_t altura) {
  // The inverse of tamanho: 1000 by 750 physical pixels at 1.25 become 800 by 600 logical. A ratio
  // of zero or less counts as 1, which keeps the division valid.
  const double dpr = janela_->devicePixelRatio() > 0 ? janela_->devicePixelRatio() : 1.0;
  janela_->resize(numeros::arredondar_para<int>(largura / dpr), numeros::arredondar_para<int>(altura / dpr));
}

void JanelaPrincipal::ao_pedido_fechar(std::function<bool()> tratador) {
  // The old filter leaves the window before the assignment below frees it, so a close asks only
  // the latest handler.
  if (filtro_fechar_) janela_->removeEventFilter(filtro_fechar_.get());
  filtro_fechar_ = std::make_unique<FiltroFechar>(*this, std::move(tratador));
  janela_->installEventFilter(filtro_fechar_.get());
}

void JanelaPrincipal::entregar_mouse(QEvent::Type tipo, double x, double y, Qt::MouseButton botao) {
  // Updated before the event is built: a press lists its own button among those held, a release no
  // longer does, and a move between them carries it, which is how the markup sees a drag.
  if (tipo == QEvent::MouseButtonPress) botoes_ |= botao;
  if (tipo == QEvent::MouseButtonRelease) botoes_ &= ~Qt::MouseButtons(botao);
  const QPointF p(x, y);
  QMouseEvent ev(tipo, p, janela_->mapToGlobal(p), botao, botoes_, Qt::NoModifier);
  // Delivery is synchronous, so the event can live on the stack.
  QCoreApplication::sendEvent(janela_.get(), &ev);
}

void JanelaPrincipal::ponteiro_moveu(double x, double y) { entregar_mouse(QEvent::MouseMove, x, y, Qt::NoButton); }
void JanelaPrincipal::ponteiro_pressionado(double x, double y, Qt::MouseButton botao) {
  entregar_mouse(QEvent::MouseButtonPress, x, y, botao);
}
void JanelaPrincipal::ponteiro_solto(double x, double y, Qt::MouseButton botao) {
  entregar_mouse(QEvent::MouseButtonRelease, x, y, botao);
}

void JanelaPrincipal::ponteiro_saiu() {
  // A release outside the window may never arrive here; forgetting the buttons stops later moves
  // from looking like a drag.
  botoes_ = {};
  QEvent ev(QEvent::Leave);
  QCoreApplication::sendEvent(janela_.get(), &ev);
}

}  // namespace app::janela
