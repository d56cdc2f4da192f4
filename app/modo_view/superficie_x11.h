#pragma once
// The View window's picture on X11, put together by the program itself in
// a shared-memory segment and put on a child window that covers the View's
// and takes no input. Through the scene graph each frame was blended into
// Qt's backing store and handed over by it: with Qt's own MIT-SHM off (it
// makes a round trip to the server before every paint over a region just
// shown, which woke the program twice a frame for the meters), the View's
// pictures would go through the socket instead. The View's markup keeps the
// pointer, the keys and the edges; what it drew is drawn here.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWindow>
#include <array>
#include <memory>
#include <optional>

#include "nucleo/modo_view/desenho.h"
#include "nucleo/modo_view/estado.h"

namespace plataforma::nativo {
class QuadroX11;
}

namespace app::modo_view {

class SuperficieX11 : public QWindow {
 public:
  // The surface over `pai` (the View's window), with the window's
  // background colour under the layers; null off X11, when the server
  // cannot reach a segment of this process, or when QT_XCB_NO_MITSHM asks
  // for no shared memory at all.
  static std::unique_ptr<SuperficieX11> criar(QWindow& pai, QColor fundo);
  ~SuperficieX11() override;
  SuperficieX11(const SuperficieX11&) = delete;
  SuperficieX11& operator=(const SuperficieX11&) = delete;

  // Layer 1..5, back to front, in logical pixels as the window's layers.
  // A picture with the same pixels as the one shown draws nothing.
  void definir_camada(int indice, const ::modo_view::CamadaModoView& camada);
  // The highlight over the control under the pointer, in logical pixels.
  void definir_realce(const ::modo_view::Realce& realce);
  // The picture as the window shows it, opaque RGBA.
  std::optional<ImagemRgba> capturar();

 protected:
  void exposeEvent(QExposeEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;

 private:
  explicit SuperficieX11(QWindow& pai, QColor fundo);
  struct Camada {
    std::shared_ptr<const ImagemPil> imagem;
    QRect onde;  // physical pixels of the window
    bool visivel = false;
  };
  QRect retangulo_realce() const;
  // The region to put together again on the next pass of the event loop:
  // every change of one frame step goes in one put.
  void sujar(const QRect& fisico);
  void compor();
  bool preparar_quadro();

  std::unique_ptr<plataforma::nativo::QuadroX11> x11_;
  QWindow& pai_;
  QRgb fundo_;
  std::array<Camada, 5> camadas_{};
  ::modo_view::Realce realce_;
  uint8_t* memoria_ = nullptr;  // the frame, in a segment the server reads
  QImage quadro_;               // over memoria_, 0xffRRGGBB words
  QRect sujo_;
  bool agendado_ = false;
};

}  // namespace app::modo_view
