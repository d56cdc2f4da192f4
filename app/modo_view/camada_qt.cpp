/*
 * Carries pictures between the renderer's RGBA bytes and Qt's images, and shows one such picture
 * as a scene-graph item. definir compares and converts a new picture and asks for a redraw;
 * updatePaintNode later hands the converted image to the node helper. The row conversion stands
 * apart from the item, so other drawing code can use it on part of a row.
 */
#include "app/modo_view/camada_qt.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/janela/imagem_direta.h"

namespace app::modo_view {

// Each pixel read as one little-endian word (0xAABBGGRR): shifts and masks
// of whole words vectorise into a few instructions a lane, where picking the
// bytes one by one took three times as long.
[[gnu::target_clones("avx2", "default")]] void linha_rgb32(const uint8_t* __restrict de, QRgb* __restrict para,
                                                           size_t n) {
  static_assert(std::endian::native == std::endian::little);
  for (size_t x = 0; x < n; ++x) {
    uint32_t v;
    std::memcpy(&v, de + x * 4, 4);
    // Red and blue swap places and alpha is forced to 255. Bytes 11 22 33 44 are read as
    // 0x44332211 and become 0xFF112233.
    para[x] = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
  }
}

namespace {

bool mesmos_pixels(const ImagemPil& a, const ImagemPil& b) {
  return a.largura == b.largura && a.altura == b.altura && a.canais == b.canais && a.bytes.size() == b.bytes.size() &&
         std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
}

}  // namespace

QImage para_rgb32(const ImagemPil& rgba) {
  if (rgba.largura == 0 || rgba.altura == 0 || rgba.canais != 4 || rgba.bytes.size() < rgba.largura * rgba.altura * 4)
    return {};
  QImage q(static_cast<int>(rgba.largura), static_cast<int>(rgba.altura), QImage::Format_RGB32);
  if (q.isNull()) return {};
  const uint8_t* de = rgba.bytes.data();
  for (int y = 0; y < q.height(); ++y, de += rgba.largura * 4)
    linha_rgb32(de, reinterpret_cast<QRgb*>(q.scanLine(y)), rgba.largura);
  return q;
}

std::optional<ImagemRgba> para_rgba(const QImage& imagem) {
  if (imagem.isNull()) return std::nullopt;
  const QImage q = imagem.convertToFormat(QImage::Format_RGBA8888);
  ImagemRgba r;
  r.largura = static_cast<uint32_t>(q.width());
  r.altura = static_cast<uint32_t>(q.height());
  r.pixels.resize(static_cast<size_t>(r.largura) * r.altura * 4);
  // Rows are copied one at a time because a QImage has its own row stride, while the result is
  // packed.
  for (int y = 0; y < q.height(); ++y)
    std::copy_n(q.constScanLine(y), static_cast<size_t>(r.largura) * 4,
                r.pixels.data() + static_cast<size_t>(y) * r.largura * 4);
  return r;
}

CamadaQt::CamadaQt(QQuickItem* pai) : QQuickItem(pai) {
  setFlag(ItemHasContents, true);
  setVisible(false);
}

void CamadaQt::definir(const ::modo_view::CamadaModoView& c) {
  // The pointer test comes first, so the byte comparison is spent only on a different picture
  // object.
  const bool igual = c.imagem && origem_ && (c.imagem == origem_ || mesmos_pixels(*c.imagem, *origem_));
  if (!igual) {
    imagem_ = c.imagem ? para_rgb32(*c.imagem) : QImage();
    nova_ = true;
  }
  // A picture that could not be converted is not remembered, so offering it again tries the
  // conversion again.
  origem_ = imagem_.isNull() ? nullptr : c.imagem;
  const QSizeF tamanho(c.largura, c.altura);
  const bool mesmo_tamanho = size() == tamanho;
  setPosition(QPointF(c.x, c.y));
  setSize(tamanho);
  setVisible(c.visivel && !imagem_.isNull());
  // A move or a change of visibility needs no new node; only new pixels or a new size do.
  if (!igual || !mesmo_tamanho) update();
}

QSGNode* CamadaQt::updatePaintNode(QSGNode* anterior, UpdatePaintNodeData*) {
  return janela::no_de_imagem(*this, anterior, imagem_, nova_);
}

}  // namespace app::modo_view
