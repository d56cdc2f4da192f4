// The window's picture through a MIT-SHM segment on the toolkit's xcb
// connection.
#include "plataforma/linux/x11_quadro.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plataforma::nativo {

struct QuadroX11::Segmento {
  xcb_connection_t* c = nullptr;
  xcb_shm_seg_t id = 0;
  uint8_t* dados = nullptr;
  size_t bytes = 0;
  ~Segmento() {
    xcb_shm_detach(c, id);
    shmdt(dados);
  }
};

namespace {

// The visual of that id among the screens' depths of `profundidade` bits.
const xcb_visualtype_t* visual_de(const xcb_setup_t* setup, uint8_t profundidade, xcb_visualid_t id) {
  for (auto tela = xcb_setup_roots_iterator(setup); tela.rem; xcb_screen_next(&tela))
    for (auto p = xcb_screen_allowed_depths_iterator(tela.data); p.rem; xcb_depth_next(&p)) {
      if (p.data->depth != profundidade) continue;
      for (auto v = xcb_depth_visuals_iterator(p.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == id) return v.data;
    }
  return nullptr;
}

// Whether pictures of that depth are laid out as one 32-bit word a pixel.
bool pixels_de_32_bits(const xcb_setup_t* setup, uint8_t profundidade) {
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == profundidade) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  return false;
}

}  // namespace

QuadroX11::QuadroX11(xcb_connection_t* c) : c_(c) {}

QuadroX11::~QuadroX11() {
  soltar_segmento();
  reservados_.clear();
  if (gc_) xcb_free_gc(c_, gc_);
  xcb_flush(c_);
}

std::unique_ptr<QuadroX11> QuadroX11::criar(xcb_connection_t* c) {
  if (!c || xcb_connection_has_error(c)) return nullptr;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
  if (!ext || !ext->present) return nullptr;
  xcb_shm_query_version_reply_t* versao = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  if (!versao) return nullptr;
  std::free(versao);
  std::unique_ptr<QuadroX11> q(new QuadroX11(c));
  // A first small segment: whether the server can reach this process's
  // memory at all is known here, before any window relies on it.
  if (!q->segmento(4096)) return nullptr;
  return q;
}

void QuadroX11::soltar_segmento() {
  seg_.reset();
  origem_ = nullptr;
}

// A segment of `bytes` that the server has attached, read-only. It is
// marked for removal at once, so that it goes with the last of the two
// processes that hold it.
std::unique_ptr<QuadroX11::Segmento> QuadroX11::novo_segmento(size_t bytes) {
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* p = shmat(id, nullptr, 0);
  if (p == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  const xcb_shm_seg_t seg = xcb_generate_id(c_);
  xcb_generic_error_t* erro = xcb_request_check(c_, xcb_shm_attach_checked(c_, seg, static_cast<uint32_t>(id), 1));
  shmctl(id, IPC_RMID, nullptr);
  if (erro) {
    std::free(erro);
    shmdt(p);
    return nullptr;
  }
  auto s = std::make_unique<Segmento>();
  s->c = c_;
  s->id = seg;
  s->dados = static_cast<uint8_t*>(p);
  s->bytes = bytes;
  return s;
}

// The hand-over's own segment, of at least `bytes`.
bool QuadroX11::segmento(size_t bytes) {
  if (seg_ && seg_->bytes >= bytes) return true;
  soltar_segmento();
  seg_ = novo_segmento(bytes);
  return seg_ != nullptr;
}

uint8_t* QuadroX11::reservar(size_t bytes) {
  auto s = novo_segmento(std::max<size_t>(bytes, 1));
  if (!s) return nullptr;
  reservados_.push_back(std::move(s));
  return reservados_.back()->dados;
}

// A put of the memory still in the server's queue is taken before the
// detach that follows it on the same connection.
bool QuadroX11::soltar(uint8_t* p) {
  const auto it = std::ranges::find_if(reservados_, [p](const auto& s) { return s->dados == p; });
  if (it == reservados_.end()) return false;
  if (origem_ >= (*it)->dados && origem_ < (*it)->dados + (*it)->bytes) origem_ = nullptr;
  reservados_.erase(it);
  xcb_flush(c_);
  return true;
}

// The reserved segment holding all of [inicio, fim), if any.
const QuadroX11::Segmento* QuadroX11::reservado_com(const uint8_t* inicio, const uint8_t* fim) const {
  for (const auto& s : reservados_)
    if (inicio >= s->dados && fim <= s->dados + s->bytes) return s.get();
  return nullptr;
}

bool QuadroX11::aceita(uint32_t janela) {
  if (janela == janela_vista_) return janela_aceita_;
  janela_vista_ = janela;
  janela_aceita_ = false;
  const xcb_setup_t* setup = xcb_get_setup(c_);
  auto* geo = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, janela), nullptr);
  auto* atr = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, janela), nullptr);
  const bool opaca = geo && geo->depth == 24 && opacas_;
  if (geo && atr && (geo->depth == 32 || opaca) && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
      pixels_de_32_bits(setup, geo->depth)) {
    const xcb_visualtype_t* v = visual_de(setup, geo->depth, atr->visual);
    janela_aceita_ = v && v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->red_mask == 0xff0000u &&
                     v->green_mask == 0xff00u && v->blue_mask == 0xffu;
    profundidade_ = geo->depth;
  }
  std::free(geo);
  std::free(atr);
  if (janela_aceita_ && janela != janela_gc_) {
    if (gc_) xcb_free_gc(c_, gc_);
    gc_ = xcb_generate_id(c_);
    const uint32_t sem_exposicoes = 0;
    xcb_create_gc(c_, gc_, janela, XCB_GC_GRAPHICS_EXPOSURES, &sem_exposicoes);
    janela_gc_ = janela;
  }
  return janela_aceita_;
}

bool QuadroX11::mostrar(uint32_t janela, int largura, int altura, const uint8_t* origem, size_t passo,
                        RetanguloQuadro mudou) {
  if (largura <= 0 || altura <= 0 || largura > 0x7fff || altura > 0x7fff || !aceita(janela)) return false;
  const size_t linha = static_cast<size_t>(largura) * 4;
  if (passo < linha) return false;
  // A picture in reserved memory is put from where it is: the segment's
  // rows are the picture's rows of `passo` bytes, and the picture starts
  // `acima` of them and `coluna` pixels in.
  const Segmento* reservado =
      passo % 4 == 0 ? reservado_com(origem, origem + (static_cast<size_t>(altura) - 1) * passo + linha) : nullptr;
  size_t acima = 0, coluna = 0;
  if (reservado) {
    const auto desvio = static_cast<size_t>(origem - reservado->dados);
    acima = desvio / passo;
    coluna = desvio % passo / 4;
    if (desvio % 4 != 0 || coluna * 4 + linha > passo ||
        (acima + static_cast<size_t>(altura)) * passo > reservado->bytes || passo / 4 > 0x7fff ||
        acima + static_cast<size_t>(altura) > 0x7fff)
      reservado = nullptr;
  }
  if (!reservado && !segmento(linha * static_cast<size_t>(altura))) return false;
  if (janela != janela_ || largura != largura_ || altura != altura_ || origem != origem_ || passo != passo_)
    mudou = {0, 0, largura, altura};
  const int x0 = std::clamp(mudou.x, 0, largura), y0 = std::clamp(mudou.y, 0, altura);
  const int x1 = std::clamp(mudou.x + std::max(mudou.largura, 0), x0, largura);
  const int y1 = std::clamp(mudou.y + std::max(mudou.altura, 0), y0, altura);
  janela_ = janela;
  largura_ = largura;
  altura_ = altura;
  origem_ = origem;
  passo_ = passo;
  if (x0 == x1 || y0 == y1) return true;
  // The server reads the segment when it takes the request; a frame
  // written over it before then shows that newer frame's rows a moment
  // sooner, and the last frame's pixels are the ones that stay.
  if (reservado) {
    por(janela, *reservado, static_cast<int>(passo / 4), static_cast<int>(acima) + altura,
        {static_cast<int>(coluna) + x0, static_cast<int>(acima) + y0, x1 - x0, y1 - y0}, x0, y0);
    return true;
  }
  const size_t n = static_cast<size_t>(x1 - x0) * 4;
  for (int y = y0; y < y1; ++y) {
    const size_t desvio = static_cast<size_t>(y) * linha + static_cast<size_t>(x0) * 4;
    std::memcpy(seg_->dados + desvio, origem + static_cast<size_t>(y) * passo + static_cast<size_t>(x0) * 4, n);
  }
  por(janela, *seg_, largura, altura, {x0, y0, x1 - x0, y1 - y0}, x0, y0);
  return true;
}

// The rectangle r of the segment's picture of largura x altura, onto the
// window at (x, y).
void QuadroX11::por(uint32_t janela, const Segmento& s, int largura, int altura, RetanguloQuadro r, int x, int y) {
  xcb_shm_put_image(c_, janela, gc_, static_cast<uint16_t>(largura), static_cast<uint16_t>(altura),
                    static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.largura),
                    static_cast<uint16_t>(r.altura), static_cast<int16_t>(x), static_cast<int16_t>(y), profundidade_,
                    XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s.id, 0);
  xcb_flush(c_);
}

}  // namespace plataforma::nativo
