#pragma once
// A window's picture handed to the X server through a shared-memory segment
// (MIT-SHM): the server puts the changed rows on the window from there, with
// no painter, no backing store and no copy of the picture through the
// socket. A picture kept in memory this hands out (reservar) is read where
// it is; any other is copied into a segment of its own first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace plataforma::nativo {

struct RetanguloQuadro {
  int x = 0, y = 0, largura = 0, altura = 0;
};

class QuadroX11 {
 public:
  // The hand-over over connection `c`, which outlives it; null when the
  // server has no MIT-SHM or cannot attach a segment of this process (a
  // display on another machine). Given the toolkit's own connection, the
  // puts reach the server after the toolkit's resizes and maps.
  static std::unique_ptr<QuadroX11> criar(xcb_connection_t* c);
  ~QuadroX11();
  QuadroX11(const QuadroX11&) = delete;
  QuadroX11& operator=(const QuadroX11&) = delete;

  // Whether the window shows premultiplied B, G, R, A words as they are: 32
  // bits deep with the ARGB visual, in little-endian image order; or, once
  // aceitar_opacas was called, B, G, R, x words of an opaque window 24 bits
  // deep with a visual of the same masks. Asked of the server once per
  // window.
  bool aceita(uint32_t janela);
  // Opaque windows are taken too; their fourth byte is not read.
  void aceitar_opacas() { opacas_ = true; }

  // The rectangle `mudou` of a picture of largura x altura (the window's
  // size) whose row y starts at origem + y * passo, onto the window. The
  // whole picture goes when the window, its size, `origem` or `passo`
  // changed since the last call: the segment then holds nothing of it.
  // An exposed part of the window is shown again so, from the same
  // picture. False when the window is not one `aceita` takes or no segment of the
  // size could be made.
  bool mostrar(uint32_t janela, int largura, int altura, const uint8_t* origem, size_t passo, RetanguloQuadro mudou);

  // `bytes` of zeroed memory in a segment the server has attached; null when
  // none could be made. It lasts until soltar, or as long as this.
  uint8_t* reservar(size_t bytes);
  // Lets go of memory from reservar; false when p is not from it.
  bool soltar(uint8_t* p);

 private:
  struct Segmento;
  explicit QuadroX11(xcb_connection_t* c);
  std::unique_ptr<Segmento> novo_segmento(size_t bytes);
  bool segmento(size_t bytes);
  void soltar_segmento();
  const Segmento* reservado_com(const uint8_t* inicio, const uint8_t* fim) const;
  void por(uint32_t janela, const Segmento& s, int largura, int altura, RetanguloQuadro r, int x, int y);

  xcb_connection_t* c_;
  std::unique_ptr<Segmento> seg_;
  std::vector<std::unique_ptr<Segmento>> reservados_;
  uint32_t gc_ = 0, janela_gc_ = 0;
  uint32_t janela_vista_ = 0;
  bool janela_aceita_ = false;
  bool opacas_ = false;
  uint8_t profundidade_ = 32;
  // The picture last put, as the caller laid it out: what the own segment
  // holds.
  uint32_t janela_ = 0;
  int largura_ = 0, altura_ = 0;
  const uint8_t* origem_ = nullptr;
  size_t passo_ = 0;
};

}  // namespace plataforma::nativo
