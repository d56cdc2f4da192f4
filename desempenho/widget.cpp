// One widget frame at the default size: the visual drawn anew (ring, glow,
// colour map from the cache, cover) and composed into the window picture,
// as the frame loop does on every animated frame; the same frame end to end,
// handed over to the window's picture, beside the hand-over it replaced. The
// ring alone, stroked by cairo beside the analytic strokes that replaced it.
// The frame's changed region handed to a translucent window on an X display,
// through a shared segment and through Qt's backing store.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desempenho/widget_anterior.h"
#include "nucleo/widget/motor.h"
#include "nucleo/widget/perf.h"
#include "nucleo/widget/processo.h"
#include "nucleo/widget/visualizador.h"
#include "plataforma/linux/x11_quadro.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "testes/apoio/tela_x11.h"
#include "testes/nucleo/widget/apoio_render.h"

namespace {

struct Cena {
  widget::motor::EstadoRender r = widget::perf::novo_estado_render();
  widget::modelo::ConfigWidget c = widget::modelo::padrao_config_widget();
  widget::modelo::EstiloLetra e = widget::modelo::padrao_estilo_letra();
  widget::motor::EstadoWidget est;
  widget::janela::LayoutWidget l;

  explicit Cena(bool com_ondas) {
    l = widget::janela::calcular_layout(c, 1.0);
    est.tocando = true;
    for (int i = 0; i < 60; ++i) est.barras.push_back(0.5 + 0.45 * std::sin(i * 0.37));
    for (int i = 0; i < 10; ++i) widget::motor::suavizar_barras(r, c, est, 0.033, i * 0.033);
    if (com_ondas) r.ondas = {{0.2, 0.9}, {0.6, 0.7}};
    widget::motor::renderizar(r, c, e, l, est, true);
    // The round cover with its soft shadow, as the asset server makes it.
    apoio::responder_capa(r, apoio::foto_degrade());
    r.pendentes.clear();
  }
};

// The window's side of a presentation: the bitmap read in place.
struct JanelaEmImagem final : widget::janela::PlataformaJanela {
  QImage imagem;
  Ponteiro ponteiro() override { return {}; }
  bool propria_em(widget::janela::Ponto) override { return true; }
  bool outra_janela_em(widget::janela::Ponto) override { return false; }
  widget::janela::AreaTrabalho area_trabalho(widget::janela::Ponto) override { return {0, 0, 1920, 1080}; }
  double dpi() override { return 96; }
  widget::janela::Ponto tamanho_tela() override { return {1920, 1080}; }
  bool atualizar(std::span<const uint8_t> bitmap, int64_t largura, int64_t altura, int32_t, int32_t, uint8_t,
                 std::optional<widget::perf::Regiao>) override {
    if (imagem.constBits() != bitmap.data())
      imagem = QImage(bitmap.data(), static_cast<int>(largura), static_cast<int>(altura), static_cast<int>(largura * 4),
                      QImage::Format_ARGB32_Premultiplied);
    return true;
  }
  void fixar_dono(bool) override {}
  void deixar_passar_cliques(bool) override {}
  void menu_contexto(widget::janela::JanelaWidget&, widget::janela::Ponto) override {}
};

void BM_QuadroWidget(benchmark::State& estado) {
  Cena cena(estado.range(0) != 0);
  widget::perf::tabela_tempos().clear();
  for (auto _ : estado) {
    auto camadas = widget::motor::renderizar(cena.r, cena.c, cena.e, cena.l, cena.est, true);
    auto quadro = widget::perf::compor_final(camadas, cena.l);
    benchmark::DoNotOptimize(quadro.bytes.data());
  }
  // Milliseconds per frame of each stage, as the widget's timing report shows them.
  for (const auto& [nome, t] : widget::perf::tabela_tempos())
    estado.counters[nome] = t.total_ms / static_cast<double>(std::max<uint64_t>(t.chamadas, 1));
  widget::perf::tabela_tempos().clear();
}
BENCHMARK(BM_QuadroWidget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The frame loop's whole drawing of an animated frame at the default size:
// the engine, the region that changed (the visual's, as the frame loop finds
// it) into the kept bitmap and the window's picture over it. Argument 3 is
// the hand-over of today, the visual's rows straight into the bitmap as they
// are finished; 0 the visual drawn as a picture and that put into the
// bitmap; 1 the region composed first and then converted; 2 the hand-over as
// it first was. All must give the same bytes. The second argument, when not
// 0, is a pause in milliseconds between frames, as the widget's own 45
// frames a second leave: the frame then finds its memory out of the caches
// (on a virtual machine even after 2 ms), which is what the running widget
// pays, a frame's time being counted without the pause.
void BM_QuadroWidgetEntregue(benchmark::State& estado) {
  const auto caminho = estado.range(0);
  const auto pausa = std::chrono::milliseconds(estado.range(1));
  Cena cena(true);
  const auto n = static_cast<size_t>(cena.l.largura * cena.l.altura * 4);
  JanelaEmImagem janela;
  auto j = widget::janela::nova_janela(std::make_shared<plataforma::simulada::RelogioVirtual>(), {});
  j.plataforma = &janela;
  std::vector<uint8_t> bitmap_composto(n), bitmap_velho(n);
  ImagemPil composto;
  auto sujo = [&](const std::vector<widget::motor::CamadaWidget>& camadas) {
    const auto& v = camadas.at(0);
    return widget::perf::Regiao{std::max<int64_t>(v.x, 0), std::max<int64_t>(v.y, 0),
                                std::min(v.x + static_cast<int64_t>(v.imagem->largura), cena.l.largura),
                                std::min(v.y + static_cast<int64_t>(v.imagem->altura), cena.l.altura)};
  };
  auto direto = [&] {
    auto camadas = widget::motor::renderizar(cena.r, cena.c, cena.e, cena.l, cena.est, true);
    widget::janela::apresentar_camadas(j, camadas, cena.l, 0, 0, 255,
                                       j.bitmap.empty() ? std::nullopt : std::optional(sujo(camadas)));
    return janela.imagem;
  };
  const widget::motor::LinhasDiretas linhas = widget::janela::linhas_no_bitmap(j);
  auto em_linhas = [&] {
    const bool pronto = !j.bitmap.empty();
    auto camadas =
        widget::motor::renderizar(cena.r, cena.c, cena.e, cena.l, cena.est, true, pronto ? &linhas : nullptr);
    widget::janela::apresentar_camadas(j, camadas, cena.l, 0, 0, 255,
                                       pronto ? std::optional(sujo(camadas)) : std::nullopt, pronto);
    return janela.imagem;
  };
  auto compondo = [&] {
    auto camadas = widget::motor::renderizar(cena.r, cena.c, cena.e, cena.l, cena.est, true);
    const auto g = sujo(camadas);
    widget::perf::compor_final(camadas, cena.l, g, composto);
    widget::janela::copiar_para_dib(bitmap_composto, cena.l.largura, composto, g.x0, g.y0);
    return QImage(bitmap_composto.data(), static_cast<int>(cena.l.largura), static_cast<int>(cena.l.altura),
                  static_cast<int>(cena.l.largura * 4), QImage::Format_ARGB32_Premultiplied);
  };
  auto velho = [&] {
    auto camadas = widget::motor::renderizar(cena.r, cena.c, cena.e, cena.l, cena.est, true);
    return widget::anterior::entregar(camadas, cena.l, sujo(camadas), bitmap_velho);
  };
  // The first frame is presented whole, the next through its region; the
  // rows' way once more, after a frame drawn as a picture.
  for (int i = 0; i < 3; ++i) {
    const QImage a = direto(), b = compondo(), c = velho();
    const QImage d = i < 2 ? QImage(em_linhas()) : a;
    if (a != b || b != c || c != d) {
      estado.SkipWithError("o quadro entregue difere entre os caminhos");
      return;
    }
  }
  widget::perf::tabela_tempos().clear();
  for (auto _ : estado) {
    const auto inicio = std::chrono::steady_clock::now();
    const QImage imagem = caminho == 3 ? em_linhas() : caminho == 0 ? direto() : caminho == 1 ? compondo() : velho();
    benchmark::DoNotOptimize(imagem.constBits());
    estado.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    if (pausa.count() > 0) std::this_thread::sleep_for(pausa);
  }
  // Milliseconds per frame of each stage, the pause's cache misses in them.
  for (const auto& [nome, t] : widget::perf::tabela_tempos())
    estado.counters[nome] = t.total_ms / static_cast<double>(std::max<int64_t>(estado.iterations(), 1));
  widget::perf::tabela_tempos().clear();
}
BENCHMARK(BM_QuadroWidgetEntregue)
    ->Args({3, 0})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadroWidgetEntregue)
    ->Args({3, 21})
    ->Args({0, 21})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A private Xvfb and Qt's xcb platform on it, made once for the process.
// The application is never destroyed: at exit Qt's own statics may already
// be gone, and the display is killed with the program.
QGuiApplication* aplicacao_x11() {
  static apoio::TelaX11 tela;
  static QGuiApplication* app = nullptr;
  if (!app && apoio::TelaX11::existe() && tela.iniciar("1920x1080x24")) {
    qputenv("DISPLAY", tela.nome().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char nome[] = "bench_widget";
    static char* argv[] = {nome, nullptr};
    app = new QGuiApplication(argc, argv);
  }
  return app;
}

// One animated frame's changed region (the visual's square) at the default
// size onto a translucent window, the server done with it before the next.
// Argument 0: copied into the shared segment and put from there; 2: put
// from where the bitmap lies, in memory the hand-over reserved (as the
// widget keeps it); 1: Qt's backing store as the widget's paint used it (the
// region cleared, the frame drawn in strips, flushed).
void BM_EntregaAoX11(benchmark::State& estado) {
  QGuiApplication* app = aplicacao_x11();
  if (!app) {
    estado.SkipWithError("sem Xvfb");
    return;
  }
  Cena cena(true);
  JanelaEmImagem imagem;
  auto j = widget::janela::nova_janela(std::make_shared<plataforma::simulada::RelogioVirtual>(), {});
  j.plataforma = &imagem;
  auto camadas = widget::motor::renderizar(cena.r, cena.c, cena.e, cena.l, cena.est, true);
  widget::janela::apresentar_camadas(j, camadas, cena.l, 0, 0, 255, std::nullopt);
  const auto& v = camadas.at(0);
  const QRect sujo = QRect(static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.imagem->largura),
                           static_cast<int>(v.imagem->altura))
                         .intersected(imagem.imagem.rect());
  QWindow janela;
  QSurfaceFormat formato;
  formato.setAlphaBufferSize(8);
  janela.setFormat(formato);
  janela.setFlags(Qt::Tool | Qt::FramelessWindowHint);
  janela.resize(imagem.imagem.size());
  janela.show();
  for (int i = 0; i < 200 && !janela.isExposed(); ++i) app->processEvents(QEventLoop::AllEvents, 10);
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  auto sincronizar = [&] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
  const auto id = static_cast<uint32_t>(janela.winId());
  if (estado.range(0) != 1) {
    auto quadro = plataforma::nativo::QuadroX11::criar(c);
    if (!quadro || !quadro->aceita(id)) {
      estado.SkipWithError("sem MIT-SHM numa janela de 32 bits");
      return;
    }
    const QImage& q = imagem.imagem;
    const uint8_t* origem = q.constBits();
    if (estado.range(0) == 2) {
      const auto bytes = static_cast<size_t>(q.sizeInBytes());
      uint8_t* reservada = quadro->reservar(bytes);
      if (!reservada) {
        estado.SkipWithError("sem memória reservada");
        return;
      }
      std::memcpy(reservada, q.constBits(), bytes);
      origem = reservada;
    }
    (void)quadro->mostrar(id, q.width(), q.height(), origem, static_cast<size_t>(q.bytesPerLine()), {});
    for (auto _ : estado) {
      (void)quadro->mostrar(id, q.width(), q.height(), origem, static_cast<size_t>(q.bytesPerLine()),
                            {sujo.x(), sujo.y(), sujo.width(), sujo.height()});
      sincronizar();
    }
  } else {
    QBackingStore loja(&janela);
    loja.resize(janela.size());
    for (auto _ : estado) {
      loja.beginPaint(sujo);
      {
        QPainter p(loja.paintDevice());
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (int y = sujo.top(); y <= sujo.bottom(); y += 64) {
          const QRect faixa(sujo.left(), y, sujo.width(), std::min(64, sujo.bottom() + 1 - y));
          p.drawImage(faixa.topLeft(), imagem.imagem, faixa);
        }
      }
      loja.endPaint();
      loja.flush(sujo);
      sincronizar();
    }
  }
}
BENCHMARK(BM_EntregaAoX11)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

// The composed frame into the window's bitmap, premultiplied and in B, G, R,
// A order, at the default size. Argument 1 is the conversion as it was, with
// a branch per pixel; both must give the same bytes.
void BM_CopiarParaDib(benchmark::State& estado) {
  const bool anterior = estado.range(0) != 0;
  Cena cena(true);
  auto camadas = widget::motor::renderizar(cena.r, cena.c, cena.e, cena.l, cena.est, true);
  const auto quadro = widget::perf::compor_final(camadas, cena.l);
  const auto n = static_cast<size_t>(cena.l.largura * cena.l.altura * 4);
  std::vector<uint8_t> bitmap(n), esperado(n);
  widget::janela::copiar_para_dib(bitmap, cena.l.largura, quadro, 0, 0);
  widget::anterior::copiar_para_dib(esperado, cena.l.largura, quadro, 0, 0);
  if (bitmap != esperado) {
    estado.SkipWithError("o bitmap difere do de antes");
    return;
  }
  for (auto _ : estado) {
    if (anterior)
      widget::anterior::copiar_para_dib(bitmap, cena.l.largura, quadro, 0, 0);
    else
      widget::janela::copiar_para_dib(bitmap, cena.l.largura, quadro, 0, 0);
    benchmark::DoNotOptimize(bitmap.data());
  }
}
BENCHMARK(BM_CopiarParaDib)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SuavizarBarras(benchmark::State& estado) {
  Cena cena(false);
  double t = 1;
  for (auto _ : estado) {
    t += 0.022;
    benchmark::DoNotOptimize(widget::motor::suavizar_barras(cena.r, cena.c, cena.est, 0.022, t));
  }
}
BENCHMARK(BM_SuavizarBarras);

// Argument 0: the View's ring in an 800 x 600 window (120 bars of a 2.3 px
// pen on a 444 px side); 1: at 1080p with 60 bars (14.5 px) and two waves;
// 2: the widget's own at its default size (120 bars of a 2 px pen on a 374
// px side), its bars as the engine smooths them while a track plays.
template <auto desenhar>
void anel(benchmark::State& estado) {
  std::vector<double> barras;
  std::vector<std::pair<double, double>> ondas;
  size_t lado = 444;
  double raio = 94.7, nivel = 1.0, espessura = 1.0, altura = 1.0;
  std::string estilo = "barras";
  if (estado.range(0) == 2) {
    Cena cena(false);
    // Three seconds in, the ring fully faded in.
    for (int i = 10; i < 100; ++i) widget::motor::suavizar_barras(cena.r, cena.c, cena.est, 0.033, i * 0.033);
    barras = cena.r.barras;
    lado = static_cast<size_t>(2 * cena.l.metade_sem_ondas);
    raio = cena.l.raio;
    nivel = cena.r.nivel;
    espessura = cena.c.esp / 100;
    altura = cena.c.alt / 100;
    estilo = cena.c.estilo;
  } else {
    const bool grande = estado.range(0) == 1;
    for (int i = 0; i < (grande ? 60 : 120); ++i) barras.push_back(0.3 + 0.6 * ((i * 7) % 10) / 10.0);
    if (grande) ondas = {{0.2, 0.9}, {0.6, 0.7}};
    lado = grande ? 1000 : 444;
    raio = grande ? 300 : 94.7;
  }
  double rotacao = 0;
  for (auto _ : estado) {
    rotacao += 0.008;
    benchmark::DoNotOptimize(
        desenhar(barras, ondas, estilo, lado, raio, static_cast<double>(lado) / 2, rotacao, nivel, espessura, altura));
  }
}
void BM_AnelCairo(benchmark::State& estado) { anel<&widget::mascaras::desenhar_visualizador_cairo>(estado); }
BENCHMARK(BM_AnelCairo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
void BM_Anel(benchmark::State& estado) { anel<&widget::mascaras::desenhar_visualizador>(estado); }
BENCHMARK(BM_Anel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
