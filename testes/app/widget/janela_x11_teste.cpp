// The widget window on a private Xvfb, in a child of this program (Qt's
// xcb platform), given frames as the frame loop gives them; the window's
// words read back with GetImage must be the frame's, through the shared
// segment and through Qt's own way.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/widget/janela_qt.h"
#include "testes/apoio/filho_x11.h"
#include "testes/apoio/tela_x11.h"

namespace {

// Premultiplied B, G, R, A words that differ per seed, with transparent and
// opaque pixels among them.
uint32_t palavra(int x, int y, uint32_t semente) {
  uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ (semente * 83492791u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  const uint32_t a = (x + y) % 7 == 0 ? 0 : (x + y) % 5 == 0 ? 255 : h >> 24;
  return a << 24 | ((h >> 16) & 0xff) * a / 255 << 16 | ((h >> 8) & 0xff) * a / 255 << 8 | (h & 0xff) * a / 255;
}

// The frame as the frame loop keeps it: `pintar` writes a seed's words over
// a rectangle of it.
struct Quadro {
  int esquerda = 0, topo = 0, largura = 0, altura = 0;
  std::vector<uint32_t> palavras;
  void pintar(uint32_t semente, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) palavras[static_cast<size_t>(y * largura + x)] = palavra(x, y, semente);
  }
};

}  // namespace

// The child: commands on standard input, one a line; after each, once the
// server has taken every request so far, "pronto <through the segment>
// <window>". quadro E T L A S: a new frame of L x A at (E, T) of seed S;
// parte S X0 Y0 X1 Y1: that rectangle of it repainted with seed S and handed
// over as the dirty region; dono: the window's flags changed (on top),
// which has Qt make a new native window; sair.
int executar_janela_x11(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  app::widget::JanelaQt janela;
  janela.mostrar();
  Quadro q;
  // As the frame loop keeps it: in the memory the window offers, unless
  // told to keep it in memory of its own.
  widget::janela::BitmapJanela bitmap(
      widget::janela::AlocadorBitmap{std::getenv("PX_BITMAP_PROPRIO") ? nullptr : janela.memoria_bitmap()});
  auto entregar = [&](std::optional<widget::perf::Regiao> sujo) {
    bitmap.resize(q.palavras.size() * 4);
    std::memcpy(bitmap.data(), q.palavras.data(), bitmap.size());
    return janela.atualizar(bitmap, q.largura, q.altura, q.esquerda, q.topo, 255, sujo);
  };
  auto responder = [&] { apoio::responder_pronto(janela.direto_no_x11(), janela.janela_nativa()); };
  apoio::EntradaDoFilho entrada([&](const std::string& texto) {
    std::istringstream linha(texto);
    std::string comando;
    linha >> comando;
    if (comando == "quadro") {
      uint32_t s = 0;
      linha >> q.esquerda >> q.topo >> q.largura >> q.altura >> s;
      q.palavras.assign(static_cast<size_t>(q.largura * q.altura), 0);
      q.pintar(s, 0, 0, q.largura, q.altura);
      if (!entregar(std::nullopt)) std::printf("falhou\n");
    } else if (comando == "parte") {
      uint32_t s = 0;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      linha >> s >> x0 >> y0 >> x1 >> y1;
      q.pintar(s, x0, y0, x1, y1);
      if (!entregar(widget::perf::Regiao{x0, y0, x1, y1})) std::printf("falhou\n");
    } else if (comando == "dono") {
      janela.fixar_dono(true);
    }
    // Qt's paints are posted events, and a new window's first paint
    // waits for the server to expose it.
    QTimer::singleShot(300, &janela, responder);
  });
  return aplicacao.exec();
}

namespace {

using namespace std::chrono_literals;

struct Geometria {
  int x = 0, y = 0, largura = 0, altura = 0;
  bool operator==(const Geometria&) const = default;
};

Geometria geometria(xcb_connection_t* c, xcb_window_t w) {
  Geometria g;
  auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  auto* raiz =
      geo ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, geo->root, 0, 0), nullptr) : nullptr;
  if (geo && raiz) g = {raiz->dst_x, raiz->dst_y, geo->width, geo->height};
  std::free(geo);
  std::free(raiz);
  return g;
}

// The frames through the segment (the bitmap in the memory the window
// offers, or in memory of its own), and through Qt's backing store when
// Qt's MIT-SHM is turned off: a whole frame, a frame where only a part
// changed, the same frame after the window is made anew with no frame
// since, and a frame the screen's edge cuts (the window shows its visible
// columns, rows read with the whole frame's length) with a part of it
// changed across the cut.
TEST(JanelaWidgetX11, AJanelaMostraOQuadroInteiroOuEmParte) {
  if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
  struct Passo {
    const char* comando;
    // Applies the command to the parent's copy of the frame.
    void (*aplicar)(Quadro&);
  };
  const Passo passos[] = {
      {"quadro 30 40 120 90 1",
       [](Quadro& q) {
         q = {30, 40, 120, 90, std::vector<uint32_t>(120 * 90)};
         q.pintar(1, 0, 0, 120, 90);
       }},
      {"parte 2 10 20 70 45", [](Quadro& q) { q.pintar(2, 10, 20, 70, 45); }},
      {"parte 3 0 89 120 90", [](Quadro& q) { q.pintar(3, 0, 89, 120, 90); }},
      {"dono", [](Quadro&) {}},
      {"quadro -37 25 120 90 4",
       [](Quadro& q) {
         q = {-37, 25, 120, 90, std::vector<uint32_t>(120 * 90)};
         q.pintar(4, 0, 0, 120, 90);
       }},
      {"parte 5 20 5 60 30", [](Quadro& q) { q.pintar(5, 20, 5, 60, 30); }},
  };
  struct Modo {
    const char* nome;
    bool sem_shm;
    bool bitmap_proprio;
  };
  for (const auto [nome, sem_shm, bitmap_proprio] :
       {Modo{"bitmap na memória compartilhada", false, false},
        Modo{"bitmap copiado para a memória compartilhada", false, true}, Modo{"caminho do Qt", true, false}}) {
    SCOPED_TRACE(nome);
    apoio::TelaX11 tela;
    ASSERT_TRUE(tela.iniciar());
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> conexao(
        xcb_connect(tela.nome().c_str(), nullptr), &xcb_disconnect);
    xcb_connection_t* c = conexao.get();
    ASSERT_FALSE(xcb_connection_has_error(c));
    {
      std::vector<std::string> ambiente;
      if (sem_shm) ambiente.emplace_back("QT_XCB_NO_MITSHM=1");
      if (bitmap_proprio) ambiente.emplace_back("PX_BITMAP_PROPRIO=1");
      apoio::FilhoX11 f(tela.nome(), "--janela-x11", ambiente);
      Quadro q;
      for (const auto& passo : passos) {
        SCOPED_TRACE(passo.comando);
        passo.aplicar(q);
        std::istringstream resposta(f.comando(passo.comando));
        std::string pronto;
        int direto = -1;
        unsigned long long id = 0;
        resposta >> pronto >> direto >> id;
        ASSERT_EQ(pronto, "pronto");
        EXPECT_EQ(direto, sem_shm ? 0 : 1);
        // The window is the frame's part on the screen (640 x 480).
        const int x0 = std::max(q.esquerda, 0), y0 = std::max(q.topo, 0);
        const Geometria esperada{x0, y0, std::min(q.esquerda + q.largura, 640) - x0,
                                 std::min(q.topo + q.altura, 480) - y0};
        std::vector<uint32_t> esperado;
        for (int y = y0; y < y0 + esperada.altura; ++y)
          for (int x = x0; x < x0 + esperada.largura; ++x)
            esperado.push_back(q.palavras[static_cast<size_t>((y - q.topo) * q.largura + (x - q.esquerda))]);
        const auto w = static_cast<xcb_window_t>(id);
        // Qt's own way paints and flushes a moment after the answer.
        std::vector<uint32_t> lido;
        for (int i = 0; i < 100; ++i) {
          if (geometria(c, w) == esperada &&
              (lido = apoio::ler_janela(c, w, esperada.largura, esperada.altura)) == esperado)
            break;
          std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(geometria(c, w), esperada);
        ASSERT_EQ(lido.size(), esperado.size());
        size_t diferentes = 0, primeiro = lido.size();
        for (size_t i = 0; i < lido.size(); ++i)
          if (lido[i] != esperado[i]) {
            ++diferentes;
            primeiro = std::min(primeiro, i);
          }
        EXPECT_EQ(diferentes, 0u) << "primeiro em " << primeiro % static_cast<size_t>(esperada.largura) << ","
                                  << primeiro / static_cast<size_t>(esperada.largura);
      }
    }
  }
}

}  // namespace
