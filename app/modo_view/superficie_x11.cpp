/*
 * Draws the View's layers and highlight into its own memory frame and sends the changed part to a
 * child X11 window laid over the Qt one. Changes do not draw at once: they enlarge one dirty
 * rectangle, sujo_, and post a single call to compor. compor repaints that rectangle from the
 * bottom up, background, layers and then highlight, and presents only it. Everything here is in
 * physical pixels, except the highlight and layer positions, which arrive in logical ones.
 */
#include "app/modo_view/superficie_x11.h"

#include <QExposeEvent>
#include <QFont>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/janela/x11_qt.h"
#include "app/modo_view/camada_qt.h"
#include "nucleo/ui/glifos.h"

namespace app::modo_view {

namespace {

// The rows [primeira, ultima] where two pictures of one size differ; none
// when they are alike.
std::optional<std::pair<size_t, size_t>> linhas_diferentes(const ImagemPil& a, const ImagemPil& b) {
  // Both pictures need the same size and tightly packed rows; definir_camada compares only
  // pictures that passed pintavel and fill the same rectangle.
  const size_t passo = a.largura * 4;
  auto igual = [&](size_t y) {
    return std::memcmp(a.bytes.data() + y * passo, b.bytes.data() + y * passo, passo) == 0;
  };
  size_t primeira = 0;
  while (primeira < a.altura && igual(primeira)) ++primeira;
  if (primeira == a.altura) return std::nullopt;
  // The scan up from the bottom stops at primeira at the latest, which is known to differ.
  size_t ultima = a.altura - 1;
  while (ultima > primeira && igual(ultima)) --ultima;
  return std::pair{primeira, ultima};
}

// These checks are what lets the row copies read the picture without testing bounds again.
bool pintavel(const ImagemPil& i) {
  return i.largura > 0 && i.altura > 0 && i.canais == 4 && i.bytes.size() >= i.largura * i.altura * 4;
}

}  // namespace

SuperficieX11::SuperficieX11(QWindow& pai, QColor fundo) : QWindow(&pai), pai_(pai), fundo_(fundo.rgb()) {}

SuperficieX11::~SuperficieX11() {
  // The memory was reserved through x11_ and goes back the same way; quadro_ only points into it.
  if (x11_ && memoria_) x11_->soltar(memoria_);
}

std::unique_ptr<SuperficieX11> SuperficieX11::criar(QWindow& pai, QColor fundo) {
  auto x11 = janela::quadro_x11_qt();
  if (!x11) return nullptr;
  x11->aceitar_opacas();
  std::unique_ptr<SuperficieX11> s(new SuperficieX11(pai, fundo));
  // Pointer input passes through to the parent window, whose markup handles it.
  s->setFlags(Qt::WindowTransparentForInput);
  s->resize(pai.size());
  // The native window has to exist before its id can be checked. A refusal destroys the surface,
  // and the caller draws through Qt instead.
  s->create();
  if (!x11->aceita(static_cast<uint32_t>(s->winId()))) return nullptr;
  s->x11_ = std::move(x11);
  auto seguir = [p = s.get()] { p->resize(p->pai_.size()); };
  // With the surface as context, these connections end with it, so the raw pointer in the closure
  // cannot outlive it.
  QObject::connect(&pai, &QWindow::widthChanged, s.get(), seguir);
  QObject::connect(&pai, &QWindow::heightChanged, s.get(), seguir);
  s->show();
  return s;
}

void SuperficieX11::definir_camada(int indice, const ::modo_view::CamadaModoView& c) {
  if (indice < 1 || indice > 5) return;
  Camada& k = camadas_[static_cast<size_t>(indice - 1)];
  const bool visivel = c.visivel && c.imagem && pintavel(*c.imagem);
  const double dpr = devicePixelRatio();
  // Only the position is scaled; the size is the picture's own, so pixels are copied one to one.
  // An x of 10.5 at ratio 1.5 is 15.75 and lands on 16.
  const QRect onde = visivel ? QRect(static_cast<int>(std::lround(c.x * dpr)), static_cast<int>(std::lround(c.y * dpr)),
                                     static_cast<int>(c.imagem->largura), static_cast<int>(c.imagem->altura))
                             : QRect();
  if (visivel == k.visivel && onde == k.onde && visivel) {
    if (c.imagem == k.imagem) return;
    // The same place and size: only the rows whose pixels changed.
    const auto linhas = linhas_diferentes(*c.imagem, *k.imagem);
    // Kept even when the pixels are alike, so the next call with this picture stops at the pointer
    // test.
    k.imagem = c.imagem;
    // For a layer at y 100 whose rows 40 to 43 changed, this marks 4 rows from 140.
    if (linhas)
      sujar(QRect(onde.x(), onde.y() + static_cast<int>(linhas->first), onde.width(),
                  static_cast<int>(linhas->second - linhas->first + 1)));
    return;
  }
  if (!visivel && !k.visivel) return;
  // The old place is marked too, so that what lies beneath the layer is painted there again.
  if (k.visivel) sujar(k.onde);
  k = {visivel ? c.imagem : nullptr, onde, visivel};
  if (visivel) sujar(onde);
}

QRect SuperficieX11::retangulo_realce() const {
  if (!realce_.visivel) return {};
  const double dpr = devicePixelRatio();
  // A pixel beyond each side for the antialiased edge.
  return QRectF(realce_.x * dpr, realce_.y * dpr, realce_.largura * dpr, realce_.altura * dpr)
      .toAlignedRect()
      .adjusted(-1, -1, 1, 1);
}

void SuperficieX11::definir_realce(const ::modo_view::Realce& r) {
  if (r == realce_) return;
  // Marked before and after the change: the first call erases the old highlight, the second draws
  // the new one.
  sujar(retangulo_realce());
  realce_ = r;
  sujar(retangulo_realce());
}

void SuperficieX11::sujar(const QRect& fisico) {
  if (fisico.isEmpty()) return;
  // The union is one bounding rectangle, so two small changes far apart also repaint what lies
  // between them.
  sujo_ |= fisico;
  // A call is already posted and will pick up the enlarged rectangle.
  if (agendado_) return;
  agendado_ = true;
  // A posted call runs once the frame step that changed the layers has
  // returned, in the same pass of the event loop: no timer, no wake-up.
  QMetaObject::invokeMethod(
      this, [this] { compor(); }, Qt::QueuedConnection);
}

void SuperficieX11::exposeEvent(QExposeEvent*) {
  if (isExposed()) sujar(QRect(QPoint(), size() * devicePixelRatio()));
}

void SuperficieX11::resizeEvent(QResizeEvent*) { sujar(QRect(QPoint(), size() * devicePixelRatio())); }

// The frame's memory for the window's physical size; a new size starts it
// anew, whole.
bool SuperficieX11::preparar_quadro() {
  const QSize tamanho = size() * devicePixelRatio();
  if (tamanho.isEmpty()) return false;
  if (quadro_.size() == tamanho) return true;
  if (memoria_) x11_->soltar(memoria_);
  // Emptied before the new reservation, so a failure leaves no image over released memory; the
  // sizes then differ and the next call tries again.
  quadro_ = QImage();
  memoria_ = x11_->reservar(static_cast<size_t>(tamanho.width()) * static_cast<size_t>(tamanho.height()) * 4);
  if (!memoria_) return false;
  quadro_ = QImage(memoria_, tamanho.width(), tamanho.height(), tamanho.width() * 4, QImage::Format_RGB32);
  // New memory holds no earlier frame, so all of it must be painted.
  sujo_ = quadro_.rect();
  return true;
}

void SuperficieX11::compor() {
  // Cleared first, so a later change can post again. If the window is not exposed, sujo_ stays as
  // it is and its area is painted later.
  agendado_ = false;
  if (!isExposed() || !preparar_quadro()) return;
  // Read after preparar_quadro, which may have marked the whole frame, and clipped because layers
  // and highlight can reach beyond it.
  const QRect d = sujo_ & quadro_.rect();
  sujo_ = {};
  if (d.isEmpty()) return;
  for (int y = d.top(); y <= d.bottom(); ++y) {
    auto* linha = reinterpret_cast<QRgb*>(quadro_.scanLine(y)) + d.left();
    std::fill_n(linha, d.width(), fundo_);
  }
  // Later layers cover earlier ones: the copy is opaque and blends nothing.
  for (const Camada& k : camadas_) {
    if (!k.visivel) continue;
    const QRect r = k.onde & d;
    if (r.isEmpty()) continue;
    const size_t largura = k.imagem->largura;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      // The first byte to copy, counted from the layer's corner. For a layer 200 wide at (100, 50)
      // and an area starting at (110, 60), it is (10 * 200 + 10) * 4 = 8040.
      const uint8_t* de =
          k.imagem->bytes.data() +
          (static_cast<size_t>(y - k.onde.top()) * largura + static_cast<size_t>(r.left() - k.onde.left())) * 4;
      linha_rgb32(de, reinterpret_cast<QRgb*>(quadro_.scanLine(y)) + r.left(), static_cast<size_t>(r.width()));
    }
  }
  if (const QRect r = retangulo_realce(); r.intersects(d)) {
    QPainter p(&quadro_);
    // Outside d the frame still holds the earlier highlight, and blending a translucent colour
    // over it again would make it stronger.
    p.setClipRect(d);
    p.setRenderHint(QPainter::Antialiasing);
    const double dpr = devicePixelRatio();
    // From here on the coordinates are logical, the font's size included.
    p.scale(dpr, dpr);
    const QRectF caixa(realce_.x, realce_.y, realce_.largura, realce_.altura);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(realce_.cor[0], realce_.cor[1], realce_.cor[2], realce_.cor[3]));
    p.drawRoundedRect(caixa, realce_.raio, realce_.raio);
    if (realce_.fechar) {
      // The window registered the icon font before it loaded.
      QFont fonte(QStringLiteral("Material Icons"));
      fonte.setPixelSize(10);
      p.setFont(fonte);
      p.setPen(Qt::white);
      const std::u16string glifo = ui::glifos::para_fonte_aberta(u"\uE8BB");
      p.drawText(caixa, Qt::AlignCenter, QString::fromUtf16(glifo.data(), static_cast<qsizetype>(glifo.size())));
    }
  }
  (void)x11_->mostrar(static_cast<uint32_t>(winId()), quadro_.width(), quadro_.height(), memoria_,
                      static_cast<size_t>(quadro_.bytesPerLine()), {d.x(), d.y(), d.width(), d.height()});
}

std::optional<ImagemRgba> SuperficieX11::capturar() {
  // Pending changes are drawn now rather than in the posted call, which then finds nothing dirty
  // and returns.
  if (agendado_ || !sujo_.isEmpty()) compor();
  return para_rgba(quadro_);
}

}  // namespace app::modo_view
