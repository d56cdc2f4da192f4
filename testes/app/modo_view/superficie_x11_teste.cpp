// The View window on a private Xvfb, in a child of this program (Qt's xcb
// platform), given layers and highlights as the renderer gives them; what
// the window shows, read back with GetImage, must be the layers over the
// background word for word, drawn by the program's own surface and by the
// markup (Qt's MIT-SHM off, as a user may ask), with the highlight alike in
// both.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QQmlEngine>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/modo_view/janela_modo_view.h"
#include "testes/apoio/filho_x11.h"
#include "testes/apoio/tela_x11.h"

namespace {

namespace mv = ::modo_view;

// Opaque colours that differ per seed, in an RGBA picture's byte order;
// the alpha byte varies too, and must not be read.
uint32_t cor(int x, int y, uint32_t semente) {
  uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ (semente * 83492791u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h;
}

// A layer as the parent keeps it: its place and its picture's seeds.
struct Camada {
  int x = 0, y = 0, largura = 0, altura = 0;
  bool visivel = false;
  std::vector<uint32_t> palavras;  // R, G, B, A bytes as little-endian words
  void pintar(uint32_t semente, int x0, int y0, int x1, int y1) {
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx) palavras[static_cast<size_t>(yy * largura + xx)] = cor(xx, yy, semente);
  }
};

std::shared_ptr<const ImagemPil> imagem(const Camada& c) {
  auto i = std::make_shared<ImagemPil>();
  i->largura = static_cast<size_t>(c.largura);
  i->altura = static_cast<size_t>(c.altura);
  i->canais = 4;
  i->bytes.resize(c.palavras.size() * 4);
  std::memcpy(i->bytes.data(), c.palavras.data(), i->bytes.size());
  return i;
}

// Each step's command, as the child reads it and as the parent applies it
// to its copy of the layers. camada I X Y L A S: layer I at (X, Y), L x A,
// painted with seed S; parte I S X0 Y0 X1 Y1: that rectangle of its picture
// painted anew (a new picture, same place); esconder I; realce X Y L A R
// F: the highlight (F: with the close glyph), or "realce -" for none;
// tamanho L A: the window resized.
struct Cena {
  std::array<Camada, 5> camadas{};
  mv::Realce realce;
  int largura = 640, altura = 640;

  void aplicar(const std::string& comando) {
    std::istringstream l(comando);
    std::string c;
    l >> c;
    if (c == "camada") {
      int i = 0;
      uint32_t s = 0;
      Camada k;
      l >> i >> k.x >> k.y >> k.largura >> k.altura >> s;
      k.visivel = true;
      k.palavras.assign(static_cast<size_t>(k.largura * k.altura), 0);
      k.pintar(s, 0, 0, k.largura, k.altura);
      camadas[static_cast<size_t>(i - 1)] = std::move(k);
    } else if (c == "parte") {
      int i = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      uint32_t s = 0;
      l >> i >> s >> x0 >> y0 >> x1 >> y1;
      camadas[static_cast<size_t>(i - 1)].pintar(s, x0, y0, x1, y1);
    } else if (c == "esconder") {
      int i = 0;
      l >> i;
      camadas[static_cast<size_t>(i - 1)].visivel = false;
    } else if (c == "realce") {
      std::string x;
      l >> x;
      realce = {};
      if (x != "-") {
        int f = 0;
        realce.x = std::stof(x);
        l >> realce.y >> realce.largura >> realce.altura >> realce.raio >> f;
        realce.cor = {255, 60, 80, 200};
        realce.fechar = f != 0;
        realce.visivel = true;
      }
    } else if (c == "tamanho") {
      l >> largura >> altura;
    }
  }

  // The highlight's box and a pixel around it.
  bool no_realce(int x, int y) const {
    return realce.visivel && x >= realce.x - 1 && x <= realce.x + realce.largura + 1 && y >= realce.y - 1 &&
           y <= realce.y + realce.altura + 1;
  }

  // The window's colour at (x, y) outside the highlight: the top visible
  // layer's, else the background.
  uint32_t esperado(int x, int y) const {
    uint32_t v = 0x140f14;
    for (const Camada& k : camadas)
      if (k.visivel && x >= k.x && y >= k.y && x < k.x + k.largura && y < k.y + k.altura) {
        const uint32_t p = k.palavras[static_cast<size_t>((y - k.y) * k.largura + (x - k.x))];
        v = (p & 0xffu) << 16 | (p & 0xff00u) | (p >> 16 & 0xffu);
      }
    return v;
  }
};

}  // namespace

// The child: commands on standard input, one a line; after each, once the
// server has taken every request so far, "pronto <own surface> <window>".
int executar_view_x11(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  QQmlEngine motor;
  auto criada = app::modo_view::JanelaModoViewQt::criar(motor);
  if (!criada) {
    std::printf("erro %s\n", criada.error().c_str());
    return 1;
  }
  auto janela = *criada;
  Cena cena;
  if (!janela->mostrar(static_cast<uint32_t>(cena.largura), static_cast<uint32_t>(cena.altura), 0, 0)) return 1;
  const bool propria = janela->direto_no_x11();
  auto responder = [&] { apoio::responder_pronto(propria, janela->janela().winId()); };
  apoio::EntradaDoFilho entrada([&](const std::string& comando) {
    cena.aplicar(comando);
    for (int i = 1; i <= 5; ++i) {
      const Camada& k = cena.camadas[static_cast<size_t>(i - 1)];
      mv::CamadaModoView c;
      if (k.visivel)
        c = {imagem(k),
             static_cast<float>(k.largura),
             static_cast<float>(k.altura),
             static_cast<float>(k.x),
             static_cast<float>(k.y),
             true};
      janela->definir_camada(i, c);
    }
    janela->definir_realce(cena.realce);
    if (comando.starts_with("tamanho"))
      janela->redimensionar(static_cast<uint32_t>(cena.largura), static_cast<uint32_t>(cena.altura));
    QTimer::singleShot(400, &janela->janela(), responder);
  });
  return aplicacao.exec();
}

namespace {

using namespace std::chrono_literals;

// Layers placed, overlapping and clipped by the window's edge; a part of
// one painted anew, which only its changed rows reach; a layer hidden,
// which uncovers the one below; the highlight over a layer, moved, with the
// close glyph, and gone; the window made larger, which shows everything
// again from the layers.
TEST(SuperficieViewX11, AJanelaMostraAsCamadasEORealce) {
  if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
  const char* passos[] = {
      "camada 1 0 0 640 640 1",   "camada 2 100 80 300 260 2", "camada 4 350 300 400 200 3",
      "parte 2 4 20 100 180 140", "realce 120 100 40 30 8 0",  "esconder 4",
      "realce 580 10 46 32 0 1",  "camada 5 500 500 80 60 5",  "realce -",
      "tamanho 700 660",
  };
  struct Modo {
    const char* nome;
    bool sem_shm;
  };
  // Each mode's window, step by step, for the highlight's comparison.
  std::vector<std::vector<uint32_t>> lidos[2];
  const Modo modos[] = {{"superfície própria", false}, {"caminho do Qt", true}};
  for (size_t m = 0; m < 2; ++m) {
    const auto [nome, sem_shm] = modos[m];
    SCOPED_TRACE(nome);
    apoio::TelaX11 tela;
    ASSERT_TRUE(tela.iniciar("800x700x24"));
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> conexao(
        xcb_connect(tela.nome().c_str(), nullptr), &xcb_disconnect);
    xcb_connection_t* c = conexao.get();
    ASSERT_FALSE(xcb_connection_has_error(c));
    std::vector<std::string> ambiente{"QT_QUICK_BACKEND=software"};
    if (sem_shm) ambiente.emplace_back("QT_XCB_NO_MITSHM=1");
    apoio::FilhoX11 f(tela.nome(), "--view-x11", ambiente);
    Cena cena;
    for (const char* passo : passos) {
      SCOPED_TRACE(passo);
      cena.aplicar(passo);
      std::istringstream resposta(f.comando(passo));
      std::string pronto;
      int propria = -1;
      unsigned long long id = 0;
      resposta >> pronto >> propria >> id;
      ASSERT_EQ(pronto, "pronto");
      EXPECT_EQ(propria, sem_shm ? 0 : 1);
      std::vector<uint32_t> esperado;
      for (int y = 0; y < cena.altura; ++y)
        for (int x = 0; x < cena.largura; ++x) esperado.push_back(cena.esperado(x, y));
      auto iguais = [&](const std::vector<uint32_t>& lido) {
        if (lido.size() != esperado.size()) return false;
        for (size_t i = 0; i < lido.size(); ++i) {
          const int x = static_cast<int>(i) % cena.largura, y = static_cast<int>(i) / cena.largura;
          if (!cena.no_realce(x, y) && lido[i] != esperado[i]) return false;
        }
        return true;
      };
      // The markup's way paints a moment after the answer.
      std::vector<uint32_t> lido;
      for (int i = 0; i < 60; ++i) {
        lido = apoio::ler_janela(c, static_cast<xcb_window_t>(id), cena.largura, cena.altura);
        for (auto& p : lido) p &= 0xffffffu;  // a 24-bit window's fourth byte means nothing
        if (iguais(lido)) break;
        std::this_thread::sleep_for(50ms);
      }
      ASSERT_EQ(lido.size(), esperado.size());
      size_t diferentes = 0, primeiro = lido.size();
      for (size_t i = 0; i < lido.size(); ++i) {
        const int x = static_cast<int>(i) % cena.largura, y = static_cast<int>(i) / cena.largura;
        if (!cena.no_realce(x, y) && lido[i] != esperado[i]) {
          ++diferentes;
          primeiro = std::min(primeiro, i);
        }
      }
      EXPECT_EQ(diferentes, 0u) << "primeiro em " << primeiro % static_cast<size_t>(cena.largura) << ","
                                << primeiro / static_cast<size_t>(cena.largura);
      lidos[m].push_back(std::move(lido));
    }
  }
  // The highlight and its glyph, pixel for pixel as the markup draws them.
  ASSERT_EQ(lidos[0].size(), lidos[1].size());
  for (size_t p = 0; p < lidos[0].size(); ++p) {
    SCOPED_TRACE(passos[p]);
    EXPECT_EQ(lidos[0][p], lidos[1][p]);
  }
}

}  // namespace
