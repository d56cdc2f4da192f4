#pragma once
// A picture of the window's image providers drawn as a scene-graph item of
// its own, for the meters that get a new picture up to thirty times a
// second: the item asks the provider for it at once and makes one texture,
// where an Image would run each new URL through the pixmap loader, its
// cache and a texture factory.
#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QQuickItem>
#include <QString>

namespace app::janela {

// The scene-graph node of an item that shows one picture stretched over its
// bounds: a new texture only when `nova` says the picture changed (it is
// cleared then), none for an empty picture or item. For updatePaintNode.
QSGNode* no_de_imagem(QQuickItem& item, QSGNode* anterior, const QImage& imagem, bool& nova);

class ImagemDireta : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(ImagemDireta)
  // An image://<provider>/<key> URL as the window's properties carry it;
  // empty, or one no provider answers, shows nothing.
  Q_PROPERTY(QString fonte READ fonte WRITE definir_fonte NOTIFY fonte_mudou)
 public:
  explicit ImagemDireta(QQuickItem* pai = nullptr);
  ~ImagemDireta() override;
  ImagemDireta(const ImagemDireta&) = delete;
  ImagemDireta& operator=(const ImagemDireta&) = delete;
  // Every item of this thread showing `url` reads its picture again: the
  // store changed it in place under the same URL (ArmazemImagens::guardar_vivo).
  static void recarregar(const QString& url);
  const QString& fonte() const { return fonte_; }
  void definir_fonte(const QString& url);
  const QImage& imagem() const { return imagem_; }

 signals:
  void fonte_mudou();

 protected:
  void componentComplete() override;
  QSGNode* updatePaintNode(QSGNode* anterior, UpdatePaintNodeData*) override;

 private:
  void carregar();

  QString fonte_;
  QImage imagem_;
  bool nova_ = false;
};

}  // namespace app::janela
