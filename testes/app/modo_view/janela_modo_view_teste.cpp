/*
 * Exercises the View mode's window in three settings: alone, with synthetic input and layers;
 * inside a full session opened by the shell's toggle; and with a recorder between the session and
 * the window, so a capture can be compared with the layers that made it. Input goes in through
 * sendEvent and comes out as bridge callbacks or as events in the controller's channel, while
 * drawing is judged from the pixels capturar() returns. Posted jobs and timers need the event
 * loop, which girar() turns, so a check on deferred work has to follow such a turn.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <array>
#include <filesystem>
#include <fstream>

#include "app/modo_view/alternar.h"
#include "app/modo_view/janela_modo_view.h"
#include "app/modo_view/sessao.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/modo_view/entrada.h"
#include "testes/apoio/fontes_windows.h"
#include "testes/apoio/imagens.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

namespace mv = ::modo_view;

// processEvents returns as soon as nothing is pending, so the loop polls until the wall-clock time
// is up. The wait is a minimum: a long handler can overrun it.
void girar(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A move carries the buttons held (`botao`) and no button of its own.
void mouse(QQuickWindow& j, QEvent::Type tipo, QPointF p, Qt::MouseButton botao) {
  // Qt's buttons() is the state after the event: a press includes its own button, a release of the
  // last one held leaves none.
  const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(botao);
  QMouseEvent e(tipo, p, j.mapToGlobal(p), tipo == QEvent::MouseMove ? Qt::NoButton : botao, botoes, Qt::NoModifier);
  QCoreApplication::sendEvent(&j, &e);
}

struct JanelaView : ::testing::Test {
  QQmlEngine motor;
  std::shared_ptr<app::modo_view::JanelaModoViewQt> janela;
  // Code, x and y of each bridge call; the codes seen in these tests are 0 for a move, 1 for a
  // press and 2 for a release.
  std::vector<std::tuple<int, float, float>> ponteiro;
  std::vector<int> bordas;
  int escapes = 0, fechamentos = 0;
  void SetUp() override {
    auto j = app::modo_view::JanelaModoViewQt::criar(motor);
    ASSERT_TRUE(j) << j.error();
    janela = *j;
    janela->ponte().ao_ponteiro = [this](int c, float x, float y) { ponteiro.emplace_back(c, x, y); };
    janela->ponte().ao_arrastar_borda = [this](int c) { bordas.push_back(c); };
    janela->ponte().ao_fechar_painel = [this] { ++escapes; };
    janela->ponte().ao_fechar_janela = [this] { ++fechamentos; };
    ASSERT_TRUE(janela->mostrar(902, 692, 0, 0));
    janela->janela().requestActivate();
    girar(20);
  }
};

TEST_F(JanelaView, PonteiroSoBotaoEsquerdoEMovimentosSempre) {
  auto& j = janela->janela();
  mouse(j, QEvent::MouseMove, {300, 200}, Qt::NoButton);
  mouse(j, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton);
  mouse(j, QEvent::MouseMove, {310, 210}, Qt::RightButton);
  mouse(j, QEvent::MouseButtonRelease, {310, 210}, Qt::RightButton);
  mouse(j, QEvent::MouseButtonPress, {320, 220}, Qt::LeftButton);
  mouse(j, QEvent::MouseButtonRelease, {320, 220}, Qt::LeftButton);
  std::vector<int> codigos;
  for (const auto& [c, x, y] : ponteiro) codigos.push_back(c);
  // Six events give four codes: both moves pass, the second with the right button held, while the
  // right press and release are dropped. Index 2 is therefore the left press at x = 320.
  EXPECT_EQ(codigos, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(std::get<1>(ponteiro[2]), 320);
}

TEST_F(JanelaView, BordasSomemMaximizadaEEscapeFecharPainel) {
  auto& j = janela->janela();
  mouse(j, QEvent::MouseButtonPress, {2, 300}, Qt::LeftButton);
  mouse(j, QEvent::MouseButtonRelease, {2, 300}, Qt::LeftButton);
  // In the 902 by 692 window this point is 7 pixels from the right and bottom edges, which gives
  // code 17 for that corner; the press at x = 2 gave 10 for the left edge.
  mouse(j, QEvent::MouseButtonPress, {895, 685}, Qt::LeftButton);
  mouse(j, QEvent::MouseButtonRelease, {895, 685}, Qt::LeftButton);
  EXPECT_EQ(bordas, (std::vector<int>{10, 17}));
  janela->definir_maximizada(true);
  girar(10);
  ponteiro.clear();
  mouse(j, QEvent::MouseButtonPress, {2, 300}, Qt::LeftButton);
  EXPECT_EQ(bordas.size(), 2u);
  ASSERT_FALSE(ponteiro.empty());
  EXPECT_EQ(std::get<0>(ponteiro.back()), 1);
  mouse(j, QEvent::MouseButtonRelease, {2, 300}, Qt::LeftButton);
  for (auto [tecla, texto] :
       {std::pair{Qt::Key_Escape, QStringLiteral("\x1b")}, std::pair{Qt::Key_A, QStringLiteral("a")}}) {
    QKeyEvent apertar(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(&j, &apertar);
  }
  EXPECT_EQ(escapes, 1);
  // The system close request leaves the window shown.
  QCloseEvent fechar;
  QCoreApplication::sendEvent(&j, &fechar);
  EXPECT_EQ(fechamentos, 1);
  EXPECT_TRUE(j.isVisible());
}

TEST_F(JanelaView, CamadaInvisivelNaoDesenha) {
  auto rgb = std::make_shared<ImagemPil>();
  rgb->largura = 100;
  rgb->altura = 100;
  rgb->canais = 4;
  rgb->bytes.assign(100 * 100 * 4, 0);
  for (size_t i = 0; i < rgb->bytes.size(); i += 4) rgb->bytes[i] = 255;
  mv::CamadaModoView c{rgb, 100, 100, 50, 50, true};
  janela->definir_camada(2, c);
  girar(30);
  auto q = janela->capturar();
  ASSERT_TRUE(q);
  // The red byte alone tells the two apart, 255 in the layer and 0x14 in the background. The layer
  // covers 50 to 149 on both axes, so (100, 100) is inside and (10, 10) outside.
  auto px = [&](uint32_t x, uint32_t y) { return q->pixels[(static_cast<size_t>(y) * q->largura + x) * 4]; };
  EXPECT_EQ(px(100, 100), 255);
  EXPECT_EQ(px(10, 10), 0x14);
  c.visivel = false;
  janela->definir_camada(2, c);
  girar(30);
  q = janela->capturar();
  ASSERT_TRUE(q);
  EXPECT_EQ(px(100, 100), 0x14);
}

// The renderer's RGBA picture reaches the screen with its channels in order
// and its alpha ignored; the same pixels handed again still follow a move,
// and a different picture of the same size replaces the one shown.
TEST_F(JanelaView, CamadaMudaNoLugar) {
  auto lisa = [](uint8_t r, uint8_t g, uint8_t b) {
    auto im = std::make_shared<ImagemPil>();
    *im = ImagemPil{std::vector<uint8_t>(40 * 40 * 4), 40, 40, 4};
    for (size_t i = 0; i < im->bytes.size(); i += 4) {
      im->bytes[i] = r;
      im->bytes[i + 1] = g;
      im->bytes[i + 2] = b;  // alpha stays 0
    }
    return im;
  };
  auto pixel = [&](uint32_t x, uint32_t y) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns
    // one. After a failed capture the zeros match none of the three colours.
    auto q = janela->capturar();
    EXPECT_TRUE(q);
    if (!q) return std::array<uint8_t, 3>{};
    const uint8_t* p = &q->pixels[(static_cast<size_t>(y) * q->largura + x) * 4];
    return std::array<uint8_t, 3>{p[0], p[1], p[2]};
  };
  const std::array<uint8_t, 3> fundo{0x14, 0x0F, 0x14}, a{0x12, 0x34, 0x56}, b{0xF0, 0x80, 0x08};
  janela->definir_camada(2, mv::CamadaModoView{lisa(a[0], a[1], a[2]), 40, 40, 50, 50, true});
  girar(30);
  EXPECT_EQ(pixel(60, 60), a);
  // A new picture with equal bytes, moved from x 50..89 to 150..189: (60, 60) must fall back to
  // the background even though the pixels did not change.
  janela->definir_camada(2, mv::CamadaModoView{lisa(a[0], a[1], a[2]), 40, 40, 150, 50, true});
  girar(30);
  EXPECT_EQ(pixel(60, 60), fundo);
  EXPECT_EQ(pixel(160, 60), a);
  janela->definir_camada(2, mv::CamadaModoView{lisa(b[0], b[1], b[2]), 40, 40, 150, 50, true});
  girar(30);
  EXPECT_EQ(pixel(160, 60), b);
}

// The shell's toggle with the View's opener, as start-up wires them.
struct Shell : ::testing::Test {
  apoio::PastaFontes fontes;
  apoio::MaquinaTemporaria m;
  // Declared before `contexto`, which is destroyed first, so a session left open by a test drops
  // its instance while the engine is still there.
  QQmlEngine motor;
  app::main::ContextoModoView contexto;
  int passos = 0, aparos = 0;
  void SetUp() override {
    contexto.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador));
    contexto.notificador = contexto.estado->emprestar()->notificador;
    contexto.rodar_passo_agora = [this] { ++passos; };
    // The job runs on a later turn of the event loop, once the View handler that asked for it has
    // returned.
    contexto.adiar = [](std::function<void()> f) { QTimer::singleShot(0, QCoreApplication::instance(), std::move(f)); };
    contexto.aparar_memoria = [this] { ++aparos; };
    contexto.abrir = app::modo_view::abridor(motor);
    contexto.estado->emprestar_mut()->alterado = false;
  }
  void alternar() { app::main::abrir_modo_view(contexto); }
  // Null when nothing is open. The pointer belongs to the instance, so ask again after a toggle or
  // a turn of the loop that may close it.
  app::modo_view::SessaoModoView* aberta() { return app::modo_view::sessao_de(*contexto.instancia); }
  // Reads and lowers the flag in one go, so each check speaks only for what happened since the one
  // before.
  bool alterado() { return std::exchange(contexto.estado->emprestar_mut()->alterado, false); }
};

TEST_F(Shell, AlternarAbreEFechaEFecharDoSistemaEncerra) {
  alternar();
  ASSERT_TRUE(aberta());
  EXPECT_TRUE(mv::view_rodando());
  EXPECT_TRUE(alterado());
  EXPECT_EQ(aberta()->janela->janela().title(), QStringLiteral("PRAVEX — Modo View"));
  girar(80);  // frames run on their own timer
  EXPECT_TRUE(aberta()->estado->emprestar()->fundo);
  alternar();
  EXPECT_FALSE(aberta());
  EXPECT_FALSE(mv::view_rodando());
  EXPECT_TRUE(alterado());
  // Reopen, then the system's close button: callback (4) on the next turn.
  alternar();
  ASSERT_TRUE(aberta());
  QCloseEvent fechar;
  QCoreApplication::sendEvent(&aberta()->janela->janela(), &fechar);
  // Still open right after the request: closing here would destroy the window in the middle of
  // delivering its own event.
  EXPECT_TRUE(aberta());
  girar(20);
  EXPECT_FALSE(aberta());
  EXPECT_FALSE(mv::view_rodando());
  // Two closings so far but one trim: only the close that came through the callback asks for it.
  EXPECT_EQ(aparos, 1);
  EXPECT_TRUE(alterado());
  EXPECT_GE(passos, 1);
  alternar();
  EXPECT_TRUE(aberta());
}

TEST_F(Shell, BotoesDoQuadroChegamAoControlador) {
  alternar();
  ASSERT_TRUE(aberta());
  girar(80);
  auto alvos = aberta()->estado->emprestar()->alvos;
  ASSERT_EQ(alvos.size(), 12u);
  const auto& tocar = alvos[4];
  // Targets are in physical pixels and Qt events in logical ones: at a scale of 2, a target from
  // 100 to 140 has its centre at 120 and is clicked at 60.
  const double k = aberta()->janela->fator_escala();
  mouse(aberta()->janela->janela(), QEvent::MouseButtonPress,
        {(tocar.x0 + tocar.x1) / 2 / k, (tocar.y0 + tocar.y1) / 2 / k}, Qt::LeftButton);
  auto c = contexto.estado->emprestar_mut();
  auto evento = c->eventos.tentar_receber();
  ASSERT_TRUE(evento);
  ASSERT_TRUE(std::holds_alternative<controlador::evento::BotaoBarra>(*evento));
  EXPECT_EQ(std::get<controlador::evento::BotaoBarra>(*evento).texto, "tocar");
}

TEST_F(Shell, GanchosDeTesteAbremOCartaoEClicam) {
  // Fonts in the machine's Windows folder, a scripted state and a click on
  // the panel's close button (frame 640, 160 at scale 1).
  const auto pasta = m.maquina().arquivos().no_disco("C:\\Windows\\Fonts");
  std::filesystem::create_directories(pasta);
  for (const auto& [nome, origem] : apoio::fontes_padrao()) std::filesystem::create_symlink(origem, pasta / nome);
  std::filesystem::create_symlink(apoio::dejavu / "DejaVuSans.ttf", pasta / "segoeui.ttf");
  std::filesystem::create_symlink("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
                                  pasta / "segmdl2.ttf");
  const auto capa = apoio::png(apoio::padrao(40, 40));
  m.escrever("C:\\t\\capa.png", std::string(capa.begin(), capa.end()));
  m.escrever("C:\\t\\estado.json",
             R"({"titulo":"Aurora","artista":"Banda","tocando":true,"pos":11,"dur":200,"capa_id":3,)"
             R"("capa":"C:\\t\\capa.png","linhas":[[10,"Uma linha"]]})");
  auto& amb = m.maquina().ambiente();
  amb.definir("PRAVEX_TESTE", "1");
  amb.definir("PRAVEX_VIEW_ESTADO", "C:\\t\\estado.json");
  amb.definir("PRAVEX_VIEW_CARD", "widget");
  amb.definir("PRAVEX_VIEW_CLIQUE", "640,160");
  alternar();
  ASSERT_TRUE(aberta());
  auto& sessao = *aberta();
  const double k = sessao.janela->fator_escala();
  // The checks depend on the timing of the scripted click: the panel must be open after these 300
  // ms and closed after 1000 more.
  girar(300);
  {
    auto e = sessao.estado->emprestar();
    ASSERT_TRUE(e->teste);
    EXPECT_TRUE(e->painel_aberto);
    EXPECT_EQ(e->aba, 1);
    EXPECT_FALSE(e->linhas.empty());
  }
  auto q = sessao.janela->capturar();
  ASSERT_TRUE(q);
  if (const char* destino = std::getenv("PRAVEX_PNG_VIEW")) {
    const auto png = apoio::png(*q);
    std::filesystem::create_directories(destino);
    std::ofstream(std::filesystem::path(destino) / "janela_qt.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The scripted point matches the close button only at scale 1, so other scales skip this last
  // check.
  if (k == 1.0) {
    girar(1000);
    EXPECT_FALSE(sessao.estado->emprestar()->painel_aberto);
  }
}

// Forwards to the Qt window and keeps the last layer handed to each slot.
struct Gravadora : mv::JanelaView {
  std::shared_ptr<mv::JanelaView> qt;
  // Index 0 is layer 1. An empty slot means that the layer has not been handed over since the
  // recorder was put in.
  std::array<std::optional<mv::CamadaModoView>, 5> camadas;
  explicit Gravadora(std::shared_ptr<mv::JanelaView> j) : qt(std::move(j)) {}
  bool minimizada() override { return qt->minimizada(); }
  double fator_escala() override { return qt->fator_escala(); }
  std::pair<uint32_t, uint32_t> tamanho_fisico() override { return qt->tamanho_fisico(); }
  std::optional<std::pair<int32_t, int32_t>> posicao() override { return qt->posicao(); }
  void mover(int32_t x, int32_t y) override { qt->mover(x, y); }
  void redimensionar(uint32_t w, uint32_t h) override { qt->redimensionar(w, h); }
  void minimizar() override { qt->minimizar(); }
  void definir_camada(int i, mv::CamadaModoView c) override {
    if (i >= 1 && i <= 5) camadas[size_t(i - 1)] = c;
    qt->definir_camada(i, std::move(c));
  }
  void definir_realce(const mv::Realce& r) override { qt->definir_realce(r); }
  void definir_cursor_mao(bool m) override { qt->definir_cursor_mao(m); }
  void definir_maximizada(bool m) override { qt->definir_maximizada(m); }
  std::optional<ImagemRgba> capturar() override { return qt->capturar(); }
};

// The playing ring look with its lyric line, progress bar and settings
// panel, frame after frame: the window's capture is, to the byte, the
// renderer's five layers laid over the window's background in order.
TEST_F(Shell, TelaIgualAsCamadasDoDesenho) {
  const auto pasta = m.maquina().arquivos().no_disco("C:\\Windows\\Fonts");
  std::filesystem::create_directories(pasta);
  std::filesystem::create_symlink(apoio::dejavu / "DejaVuSans.ttf", pasta / "segoeui.ttf");
  std::string barras;
  // (k * 7) % 10 goes 0, 7, 4, 1 and so on, so neighbouring bars differ: 0.3, 0.72, 0.54, 0.36,
  // never above 0.84.
  for (int k = 0; k < 60; ++k) barras += (k ? "," : "") + std::to_string(0.3 + 0.6 * ((k * 7) % 10) / 10.0);
  m.escrever("C:\\t\\estado.json", R"({"titulo":"Aurora","artista":"Banda","tocando":true,"pos":11,"dur":200,)"
                                   R"("grave":0.5,"linhas":[[10,"Uma linha de letra"]],"barras":[)" +
                                       barras + "]}");
  auto& amb = m.maquina().ambiente();
  amb.definir("PRAVEX_TESTE", "1");
  amb.definir("PRAVEX_VIEW_ESTADO", "C:\\t\\estado.json");
  amb.definir("PRAVEX_VIEW_CARD", "widget");
  alternar();
  ASSERT_TRUE(aberta());
  auto& sessao = *aberta();
  if (sessao.janela->fator_escala() != 1.0) GTEST_SKIP() << "layers are scaled to the window";
  auto gravadora = std::make_shared<Gravadora>(sessao.janela);
  {
    auto e = sessao.estado->emprestar_mut();
    // Frames now pass through the recorder, while sessao.janela still names the Qt window, so
    // captures come straight from it.
    e->janela = gravadora;
    e->relayout = true;  // every layer handed again, through the recorder
  }
  for (int volta = 0; volta < 3; ++volta) {
    SCOPED_TRACE(volta);
    girar(150);
    // No new frame may arrive between the capture and the comparison, or the recorded layers would
    // be newer than the picture.
    sessao.temporizador->stop();
    const auto q = sessao.janela->capturar();
    ASSERT_TRUE(q);
    ImagemRgba esperado;
    esperado.largura = q->largura;
    esperado.altura = q->altura;
    esperado.pixels.resize(q->pixels.size());
    for (size_t i = 0; i < esperado.pixels.size(); i += 4)
      std::copy_n(std::array<uint8_t, 4>{0x14, 0x0f, 0x14, 255}.data(), 4, esperado.pixels.data() + i);
    int mostradas = 0;
    for (const auto& c : gravadora->camadas) {
      if (!c || !c->visivel || !c->imagem) continue;
      ++mostradas;
      const auto& img = *c->imagem;
      ASSERT_EQ(float(img.largura), c->largura);
      for (size_t y = 0; y < img.altura; ++y)
        for (size_t x = 0; x < img.largura; ++x) {
          // Signed 64-bit sums let a layer start off the window: with x = -5, columns 0 to 4 are
          // skipped. The cast drops fractions, so positions have to be whole.
          const int64_t X = int64_t(c->x) + int64_t(x), Y = int64_t(c->y) + int64_t(y);
          if (X < 0 || Y < 0 || X >= int64_t(q->largura) || Y >= int64_t(q->altura)) continue;
          uint8_t* d = esperado.pixels.data() + (size_t(Y) * q->largura + size_t(X)) * 4;
          // Three bytes only, as the layer's alpha is ignored and the 255 from the fill stays.
          // Later slots overwrite earlier ones, which gives the stacking order.
          std::copy_n(img.bytes.data() + (y * img.largura + x) * 4, 3, d);
        }
    }
    // Without this floor an empty scene would equal an empty window and pass.
    EXPECT_GE(mostradas, 4);
    size_t diferentes = 0;
    for (size_t i = 0; i < q->pixels.size(); ++i) diferentes += q->pixels[i] != esperado.pixels[i];
    EXPECT_EQ(diferentes, 0u);
    app::modo_view::agendar_quadro(sessao.temporizador, sessao.estado, 0);
  }
}

}  // namespace
