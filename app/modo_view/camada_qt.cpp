#include "app/modo_view/camada_qt.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace app::modo_view {

namespace {

[[gnu::target_clones("avx2", "default")]] void linha_rgb32(const uint8_t* __restrict de, QRgb* __restrict para,
                                                           size_t n) {
  for (size_t x = 0; x < n; ++x)
    para[x] = 0xFF000000u | (uint32_t{de[x * 3]} << 16) | (uint32_t{de[x * 3 + 1]} << 8) | de[x * 3 + 2];
}

}  // namespace

QImage para_rgb32(const ::modo_view::ImagemRgb& rgb) {
  if (rgb.largura == 0 || rgb.altura == 0 || rgb.bytes.size() < rgb.largura * rgb.altura * 3) return {};
  QImage q(static_cast<int>(rgb.largura), static_cast<int>(rgb.altura), QImage::Format_RGB32);
  if (q.isNull()) return {};
  const uint8_t* de = rgb.bytes.data();
  for (int y = 0; y < q.height(); ++y, de += rgb.largura * 3)
    linha_rgb32(de, reinterpret_cast<QRgb*>(q.scanLine(y)), rgb.largura);
  return q;
}

CamadaQt::CamadaQt(QQuickItem* pai) : QQuickItem(pai) {
  setFlag(ItemHasContents, true);
  setVisible(false);
}

void CamadaQt::definir(const ::modo_view::CamadaModoView& c) {
  imagem_ = c.imagem ? para_rgb32(*c.imagem) : QImage();
  nova_ = true;
  setPosition(QPointF(c.x, c.y));
  setSize(QSizeF(c.largura, c.altura));
  setVisible(c.visivel && !imagem_.isNull());
  update();
}

QSGNode* CamadaQt::updatePaintNode(QSGNode* anterior, UpdatePaintNodeData*) {
  auto* no = static_cast<QSGImageNode*>(anterior);
  if (imagem_.isNull() || width() <= 0 || height() <= 0) {
    delete no;
    return nullptr;
  }
  if (!no) {
    no = window()->createImageNode();
    no->setOwnsTexture(true);
    no->setFiltering(QSGTexture::Linear);
    nova_ = true;
  }
  if (nova_) {
    no->setTexture(window()->createTextureFromImage(imagem_));
    nova_ = false;
  }
  no->setRect(boundingRect());
  return no;
}

}  // namespace app::modo_view
