/*
 * A picture reaches the screen in two stages. carregar takes the provider and key out of the URL
 * and fetches a QImage, then the scene graph calls updatePaintNode, which turns it into a texture.
 * The flag nova_ links the two: a fetch sets it, and making the texture clears it. A thread-local
 * list of living items lets recarregar find those whose picture was replaced under an unchanged
 * URL.
 */
#include "app/janela/imagem_direta.h"

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QSGImageNode>
#include <vector>

namespace app::janela {

namespace {
// The items alive, to find those a changed picture concerns; the window's
// items all live on its one thread.
std::vector<ImagemDireta*>& itens() {
  thread_local std::vector<ImagemDireta*> v;
  return v;
}
}  // namespace

ImagemDireta::ImagemDireta(QQuickItem* pai) : QQuickItem(pai) {
  setFlag(ItemHasContents, true);
  itens().push_back(this);
}

ImagemDireta::~ImagemDireta() { std::erase(itens(), this); }

void ImagemDireta::recarregar(const QString& url) {
  if (url.isEmpty()) return;
  for (ImagemDireta* i : itens())
    if (i->fonte_ == url && i->isComponentComplete()) i->carregar();
}

void ImagemDireta::definir_fonte(const QString& url) {
  if (url == fonte_) return;
  fonte_ = url;
  // Until the item is complete its engine may not be known yet.
  if (isComponentComplete()) carregar();
  emit fonte_mudou();
}

void ImagemDireta::componentComplete() {
  QQuickItem::componentComplete();
  carregar();
}

void ImagemDireta::carregar() {
  QImage nova;
  static const QString esquema = QStringLiteral("image://");
  if (fonte_.startsWith(esquema)) {
    const QString resto = fonte_.mid(esquema.size());
    const qsizetype barra = resto.indexOf(QLatin1Char('/'));
    QQmlEngine* motor = qmlEngine(this);
    if (barra > 0 && motor) {
      auto* provedor = dynamic_cast<QQuickImageProvider*>(motor->imageProvider(resto.left(barra)));
      if (provedor && provedor->imageType() == QQmlImageProviderBase::Image) {
        QSize tamanho;
        nova = provedor->requestImage(resto.mid(barra + 1), &tamanho, QSize());
      }
    }
  }
  // A fetch that yields nothing still goes on if a picture was showing, so that the old one is
  // cleared and the implicit size falls to 0 by 0.
  if (nova.isNull() && imagem_.isNull()) return;
  imagem_ = std::move(nova);
  nova_ = true;
  setImplicitSize(imagem_.width(), imagem_.height());
  update();
}

QSGNode* no_de_imagem(QQuickItem& item, QSGNode* anterior, const QImage& imagem, bool& nova) {
  auto* no = static_cast<QSGImageNode*>(anterior);
  if (imagem.isNull() || item.width() <= 0 || item.height() <= 0) {
    delete no;
    return nullptr;
  }
  if (!no) {
    no = item.window()->createImageNode();
    // Owning the texture makes the node free the old one when setTexture replaces it, and the last
    // one when the node is deleted.
    no->setOwnsTexture(true);
    no->setFiltering(QSGTexture::Linear);
    // A fresh node has no texture, so one is made even for an unchanged picture, as when the item
    // shrank to nothing and grew back.
    nova = true;
  }
  if (nova) {
    no->setTexture(item.window()->createTextureFromImage(imagem));
    nova = false;
  }
  no->setRect(item.boundingRect());
  return no;
}

QSGNode* ImagemDireta::updatePaintNode(QSGNode* anterior, UpdatePaintNodeData*) {
  return no_de_imagem(*this, anterior, imagem_, nova_);
}

}  // namespace app::janela
