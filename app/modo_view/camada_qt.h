#pragma once
// One of the View window's five image layers as a scene-graph item of its
// own: the renderer's picture becomes a texture once, when it changes, with
// no image provider, URL reload or format conversion on Qt's side.
#include <QImage>
#include <QQuickItem>

#include "nucleo/modo_view/desenho.h"

namespace app::modo_view {

class CamadaQt : public QQuickItem {
  Q_OBJECT
 public:
  explicit CamadaQt(QQuickItem* pai);
  // Places the layer in logical pixels and takes its picture; an empty
  // layer shows nothing.
  void definir(const ::modo_view::CamadaModoView& camada);
  const QImage& imagem() const { return imagem_; }

 protected:
  QSGNode* updatePaintNode(QSGNode* anterior, UpdatePaintNodeData*) override;

 private:
  QImage imagem_;
  bool nova_ = false;
};

// The opaque RGB picture as 32-bit pixels 0xffRRGGBB (premultiplied ARGB32
// with alpha 255, in Qt's opaque format): the scene graph takes it without
// converting, and the software renderer copies it instead of blending it,
// which would wake a dozen painting threads every frame.
QImage para_rgb32(const ::modo_view::ImagemRgb& rgb);

}  // namespace app::modo_view
