// A window's picture through a shared-memory segment, against a private
// Xvfb: what the window then holds, read back with GetImage, word for word.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "plataforma/linux/x11_quadro.h"
#include "testes/apoio/tela_x11.h"

namespace {

using plataforma::nativo::QuadroX11;
using plataforma::nativo::RetanguloQuadro;

// Premultiplied B, G, R, A words of a pattern that differs per seed, with
// transparent and opaque pixels among them.
std::vector<uint32_t> padrao(int largura, int altura, uint32_t semente) {
  std::vector<uint32_t> v(static_cast<size_t>(largura * altura));
  for (int y = 0; y < altura; ++y)
    for (int x = 0; x < largura; ++x) {
      uint32_t h =
          (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ (semente * 83492791u);
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      const uint32_t a = (x + y) % 7 == 0 ? 0 : (x + y) % 5 == 0 ? 255 : h >> 24;
      const uint32_t r = ((h >> 16) & 0xff) * a / 255, g = ((h >> 8) & 0xff) * a / 255, b = (h & 0xff) * a / 255;
      v[static_cast<size_t>(y * largura + x)] = a << 24 | r << 16 | g << 8 | b;
    }
  return v;
}

class QuadroX11Teste : public testing::Test {
 protected:
  void SetUp() override {
    if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
    ASSERT_TRUE(tela_.iniciar());
    c_ = xcb_connect(tela_.nome().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c_));
    raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  void TearDown() override {
    quadro_.reset();
    if (c_) xcb_disconnect(c_);
  }

  // A mapped window of that depth (32: the ARGB visual; else the root's).
  xcb_window_t janela(uint8_t profundidade, int largura, int altura) {
    xcb_visualid_t visual = raiz_->root_visual;
    for (auto p = xcb_screen_allowed_depths_iterator(raiz_); p.rem; xcb_depth_next(&p))
      if (p.data->depth == profundidade && profundidade == 32)
        visual = xcb_depth_visuals_iterator(p.data).data->visual_id;
    const xcb_colormap_t mapa = xcb_generate_id(c_);
    xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, mapa, raiz_->root, visual);
    const xcb_window_t w = xcb_generate_id(c_);
    const uint32_t valores[] = {0, 0, mapa};
    xcb_create_window(c_, profundidade == 32 ? 32 : XCB_COPY_FROM_PARENT, w, raiz_->root, 10, 10,
                      static_cast<uint16_t>(largura), static_cast<uint16_t>(altura), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, valores);
    xcb_map_window(c_, w);
    xcb_flush(c_);
    return w;
  }

  // The window's words as GetImage reads them (after every request before).
  std::vector<uint32_t> ler(xcb_window_t w, int largura, int altura) {
    auto* r = xcb_get_image_reply(c_,
                                  xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(largura),
                                                static_cast<uint16_t>(altura), ~0u),
                                  nullptr);
    std::vector<uint32_t> v;
    if (!r) return v;
    v.resize(static_cast<size_t>(largura * altura));
    if (static_cast<size_t>(xcb_get_image_data_length(r)) == v.size() * 4)
      std::memcpy(v.data(), xcb_get_image_data(r), v.size() * 4);
    std::free(r);
    return v;
  }

  apoio::TelaX11 tela_;
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* raiz_ = nullptr;
  std::unique_ptr<QuadroX11> quadro_;
};

// A frame, then one that changed at many places of which only a rectangle
// is handed over: the window holds the new words there and the old ones
// elsewhere, whatever part of a wider and taller frame's rows (the stride,
// the rows above) it shows, and whether the frame lies in memory of the
// caller's, copied into the segment, or in memory the hand-over reserved,
// read where it is.
TEST_F(QuadroX11Teste, AJanelaMostraOQuadroEDoSeguinteSoORetanguloDado) {
  struct Caso {
    const char* nome;
    int sobra;         // columns of the frame's rows right of the window's part
    int deslocamento;  // columns of them left of it
    int acima;         // rows of the frame above the window's part
    bool reservada;    // the frame in memory from reservar
    RetanguloQuadro mudou;
  };
  const Caso casos[] = {
      {"linhas inteiras", 0, 0, 0, false, {0, 20, 97, 9}},
      {"um retângulo", 0, 0, 0, false, {31, 7, 12, 40}},
      {"parte de um quadro mais largo", 23, 11, 0, false, {5, 0, 60, 3}},
      {"retângulo passando da borda", 0, 0, 0, false, {80, 50, 40, 40}},
      {"vazio", 0, 0, 0, false, {10, 10, 0, 5}},
      {"reservada: um retângulo", 0, 0, 0, true, {31, 7, 12, 40}},
      {"reservada: parte de um quadro maior", 23, 11, 6, true, {5, 0, 60, 3}},
      {"reservada: passando da borda", 0, 4, 3, true, {80, 50, 40, 40}},
  };
  constexpr int largura = 97, altura = 61;
  quadro_ = QuadroX11::criar(c_);
  ASSERT_TRUE(quadro_) << "o Xvfb tem MIT-SHM";
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const xcb_window_t w = janela(32, largura, altura);
    ASSERT_TRUE(quadro_->aceita(w));
    const int passo = largura + caso.sobra + caso.deslocamento;
    const int linhas = altura + caso.acima;
    const auto palavras1 = padrao(passo, linhas, 1), palavras2 = padrao(passo, linhas, 2);
    // The frames' words where the case keeps them.
    std::vector<uint32_t> proprias[2];
    auto guardar = [&](std::vector<uint32_t>& v, const std::vector<uint32_t>& p) {
      if (!caso.reservada) {
        v = p;
        return v.data();
      }
      auto* m = reinterpret_cast<uint32_t*>(quadro_->reservar(p.size() * 4));
      if (m) std::memcpy(m, p.data(), p.size() * 4);
      return m;
    };
    uint32_t* primeiro = guardar(proprias[0], palavras1);
    uint32_t* segundo = guardar(proprias[1], palavras2);
    ASSERT_TRUE(primeiro && segundo);
    auto esperado = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>* b, RetanguloQuadro r) {
      std::vector<uint32_t> v(static_cast<size_t>(largura * altura));
      for (int y = 0; y < altura; ++y)
        for (int x = 0; x < largura; ++x) {
          const bool dentro = b && x >= r.x && x < r.x + r.largura && y >= r.y && y < r.y + r.altura;
          v[static_cast<size_t>(y * largura + x)] =
              (dentro ? *b : a)[static_cast<size_t>((y + caso.acima) * passo + x + caso.deslocamento)];
        }
      return v;
    };
    auto inicio = [&](const uint32_t* v) {
      return reinterpret_cast<const uint8_t*>(v + caso.acima * passo + caso.deslocamento);
    };
    // The first frame goes whole, whatever rectangle is given.
    ASSERT_TRUE(quadro_->mostrar(w, largura, altura, inicio(primeiro), static_cast<size_t>(passo) * 4, {0, 0, 1, 1}));
    ASSERT_EQ(ler(w, largura, altura), esperado(palavras1, nullptr, {}));
    // The next frame, changed everywhere, in place of the first.
    std::memcpy(primeiro, segundo, palavras2.size() * 4);
    ASSERT_TRUE(quadro_->mostrar(w, largura, altura, inicio(primeiro), static_cast<size_t>(passo) * 4, caso.mudou));
    EXPECT_EQ(ler(w, largura, altura), esperado(palavras1, &palavras2, caso.mudou));
    // Another bitmap: nothing of it is on the window, so all of it goes.
    std::memcpy(segundo, palavras1.data(), palavras1.size() * 4);
    ASSERT_TRUE(quadro_->mostrar(w, largura, altura, inicio(segundo), static_cast<size_t>(passo) * 4, {0, 0, 1, 1}));
    EXPECT_EQ(ler(w, largura, altura), esperado(palavras1, nullptr, {}));
    if (caso.reservada) {
      EXPECT_TRUE(quadro_->soltar(reinterpret_cast<uint8_t*>(primeiro)));
      EXPECT_TRUE(quadro_->soltar(reinterpret_cast<uint8_t*>(segundo)));
    }
    xcb_destroy_window(c_, w);
  }
}

// Memory from reservar starts zeroed, and only that memory is let go.
TEST_F(QuadroX11Teste, MemoriaReservadaZeradaESoElaSolta) {
  quadro_ = QuadroX11::criar(c_);
  ASSERT_TRUE(quadro_);
  uint8_t* m = quadro_->reservar(64 * 1024);
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::all_of(m, m + 64 * 1024, [](uint8_t b) { return b == 0; }));
  std::vector<uint8_t> alheia(16);
  EXPECT_FALSE(quadro_->soltar(alheia.data()));
  EXPECT_FALSE(quadro_->soltar(m + 4));
  EXPECT_TRUE(quadro_->soltar(m));
  EXPECT_FALSE(quadro_->soltar(m));
}

// A window without alpha would show the words' alpha as colour bits or
// drop it: it is left to the toolkit's own way.
TEST_F(QuadroX11Teste, JanelaSemAlfaFicaDeFora) {
  quadro_ = QuadroX11::criar(c_);
  ASSERT_TRUE(quadro_);
  const xcb_window_t w = janela(raiz_->root_depth, 8, 8);
  ASSERT_NE(raiz_->root_depth, 32);
  EXPECT_FALSE(quadro_->aceita(w));
  const auto q = padrao(8, 8, 3);
  EXPECT_FALSE(quadro_->mostrar(w, 8, 8, reinterpret_cast<const uint8_t*>(q.data()), 32, {0, 0, 8, 8}));
  // The answer is per window: a 32-bit one next is taken.
  EXPECT_TRUE(quadro_->aceita(janela(32, 8, 8)));
}

// Asked to, an opaque window of the root's depth is taken, and shows each
// word's colour bytes; its fourth byte is not read.
TEST_F(QuadroX11Teste, JanelaOpacaQuandoPedida) {
  quadro_ = QuadroX11::criar(c_);
  ASSERT_TRUE(quadro_);
  ASSERT_EQ(raiz_->root_depth, 24);
  quadro_->aceitar_opacas();
  constexpr int largura = 41, altura = 23;
  const xcb_window_t w = janela(raiz_->root_depth, largura, altura);
  ASSERT_TRUE(quadro_->aceita(w));
  const auto q = padrao(largura, altura, 5);
  ASSERT_TRUE(quadro_->mostrar(w, largura, altura, reinterpret_cast<const uint8_t*>(q.data()), largura * 4,
                               {0, 0, largura, altura}));
  auto lido = ler(w, largura, altura);
  ASSERT_EQ(lido.size(), q.size());
  size_t diferentes = 0;
  for (size_t i = 0; i < q.size(); ++i) diferentes += (lido[i] & 0xffffffu) != (q[i] & 0xffffffu);
  EXPECT_EQ(diferentes, 0u);
}

}  // namespace
