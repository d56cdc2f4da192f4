#pragma once
// One of the View window's five image layers as a scene-graph item of its
// own: the renderer's picture becomes a texture once, when it changes, with
// no image provider, URL reload or format conversion on Qt's side.
#include <QImage>
#include <QQuickItem>
#include <optional>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/modo_view/desenho.h"

namespace app::modo_view {

class CamadaQt : public QQuickItem {
  Q_OBJECT
 public:
  explicit CamadaQt(QQuickItem* pai);
  // Places the layer in logical pixels and takes its picture; an empty
  // layer shows nothing. A picture with the same pixels as the one shown
  // is not converted or drawn again.
  void definir(const ::modo_view::CamadaModoView& camada);
  const QImage& imagem() const { return imagem_; }

 protected:
  QSGNode* updatePaintNode(QSGNode* anterior, UpdatePaintNodeData*) override;

 private:
  std::shared_ptr<const ImagemPil> origem_;  // the renderer's picture shown now
  QImage imagem_;
  bool nova_ = false;
};

// The renderer's RGBA picture (alpha not read) as 32-bit pixels 0xffRRGGBB
// (premultiplied ARGB32 with alpha 255, in Qt's opaque format), in one pass:
// the scene graph takes it without converting, and the software renderer
// copies it instead of blending it, which would wake a dozen painting
// threads every frame.
QImage para_rgb32(const ImagemPil& rgba);
// One row of it: n RGBA pixels as words 0xffRRGGBB.
void linha_rgb32(const uint8_t* de, QRgb* para, size_t n);
// A window's picture as RGBA bytes, rows packed; none for a null picture.
std::optional<ImagemRgba> para_rgba(const QImage& imagem);

}  // namespace app::modo_view
