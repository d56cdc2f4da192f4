// The View's frame at 1920 x 1080: a playing frame of the ring look (visual,
// lyric and progress layers), the square-cover look, and a full rebuild of
// the background with its controls. The ring's colouring, the earlier pixel
// loop beside the block loop that replaced it, on a 900 x 900 ring. The
// hand-over of a 900 x 900 layer to the window, through the earlier RGB step
// beside the single conversion that replaced it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/modo_view/camada_qt.h"
#include "nucleo/comum/ids.h"
#include "nucleo/modo_view/documentos.h"
#include "nucleo/modo_view/layout.h"
#include "nucleo/modo_view/renderizar.h"
#include "nucleo/modo_view/sessao.h"
#include "nucleo/modo_view/visual.h"
#include "plataforma/simulada/ambiente_simulado.h"
#include "plataforma/simulada/arquivos_simulados.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

namespace fs = std::filesystem;

// A window with no screen behind it: it reports a fixed 1920 x 1080 at scale 1 and not minimized,
// so the drawing size stays the same from frame to frame, and the calls that would change it do
// nothing.
struct JanelaNula : modo_view::JanelaView {
  bool minimizada() override { return false; }
  double fator_escala() override { return 1; }
  std::pair<uint32_t, uint32_t> tamanho_fisico() override { return {1920, 1080}; }
  std::optional<std::pair<int32_t, int32_t>> posicao() override { return std::pair{0, 0}; }
  void mover(int32_t, int32_t) override {}
  void redimensionar(uint32_t, uint32_t) override {}
  void minimizar() override {}
  // The layer arrives by value and dies here, so a frame's time includes giving up the layer but
  // no presentation.
  void definir_camada(int, modo_view::CamadaModoView c) override { benchmark::DoNotOptimize(c); }
  void definir_realce(const modo_view::Realce&) override {}
  void definir_cursor_mao(bool) override {}
  void definir_maximizada(bool) override {}
  std::optional<ImagemRgba> capturar() override { return std::nullopt; }
};

// A View state on a virtual clock, a private folder and fixed test data. Building it leaves the
// state ready, and each call to quadro then moves time on and draws once.
struct Cena {
  fs::path raiz = fs::temp_directory_path() / ("pravex-bench-view-" + ids::hex_aleatorio(6));
  std::shared_ptr<plataforma::simulada::RelogioVirtual> relogio =
      std::make_shared<plataforma::simulada::RelogioVirtual>();
  std::shared_ptr<modo_view::CelulaModoView> celula;

  explicit Cena(bool capa) {
    auto arquivos = std::make_shared<plataforma::simulada::ArquivosSimulados>(raiz);
    auto ambiente = std::make_shared<plataforma::simulada::AmbienteSimulado>();
    // The simulated Windows font folder is a real one under raiz, where links give the DejaVu
    // files the Segoe names. The folder's random name keeps the links from meeting older ones, on
    // which create_symlink would throw.
    const fs::path pasta = arquivos->no_disco("C:\\Windows\\Fonts");
    fs::create_directories(pasta);
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
    for (const auto& [nome, origem] :
         {std::pair{"segoeui.ttf", "DejaVuSans.ttf"}, {"segoeuib.ttf", "DejaVuSans-Bold.ttf"}})
      fs::create_symlink(dejavu / origem, pasta / nome);
    plataforma::Sistema s;
    s.relogio = relogio;
    s.ambiente = ambiente;
    s.arquivos = arquivos;
    relogio->avancar(std::chrono::seconds(10));
    modo_view::AberturaView a;
    a.janela = std::make_shared<JanelaNula>();
    a.sistema = s;
    // capa is captured by value because the loader is kept in a after this lambda's scope; a
    // reference would depend on the constructor's parameter still being alive.
    a.documentos.carregar = [capa](std::string_view nome) {
      auto d = modo_view::padrao_documento(nome);
      if (nome == modo_view::doc_modo_view) d["capa"] = capa;
      return d;
    };
    a.documentos.salvar = [](std::string_view, const json::Valor&) {};
    modo_view::EstadoTeste t;
    t.titulo = "Aurora boreal";
    t.artista = "Banda";
    t.tocando = true;
    t.dur = 240;
    t.linhas = {{0, "Uma linha de letra que aparece palavra por palavra"}, {30, "Outra"}};
    a.ganchos.teste = t;
    celula = modo_view::criar_estado(std::move(a));
  }
  // remove_all deletes the font links themselves and does not follow them, so the system's fonts
  // stay.
  ~Cena() { fs::remove_all(raiz); }

  // The clock and the track position advance by the same 22 ms, so animation and lyric keep in
  // step. Bars run from 0.1 to 0.9 and move one place per frame: bar 3 of frame 10 has the value
  // bar 4 had in frame 9. The bass level stays between 0 and 0.6. The mutable borrow lasts until
  // the frame is drawn.
  void quadro(int64_t i) {
    auto e = celula->emprestar_mut();
    relogio->avancar(std::chrono::milliseconds(22));
    auto& t = *e->teste;
    t.pos += 0.022;
    t.barras.resize(60);
    for (size_t k = 0; k < 60; ++k)
      t.barras[k] = 0.5 + 0.4 * std::sin(static_cast<double>(i + static_cast<int64_t>(k)) * 0.3);
    t.grave = 0.3 + 0.3 * std::sin(static_cast<double>(i) * 0.1);
    benchmark::DoNotOptimize(modo_view::renderizar(*e));
  }
};

// The 30 untimed frames cover 660 ms of virtual time, and the timed ones go on from index 30, so
// the bars' wave has no jump.
void quadros(benchmark::State& estado, bool capa) {
  Cena c(capa);
  for (int i = 0; i < 30; ++i) c.quadro(i);  // past the first layout and fade-in
  int64_t i = 30;
  for (auto _ : estado) c.quadro(i++);
}

void BM_QuadroAnel1080(benchmark::State& estado) { quadros(estado, false); }
BENCHMARK(BM_QuadroAnel1080)->Unit(benchmark::kMillisecond);

void BM_QuadroCapa1080(benchmark::State& estado) { quadros(estado, true); }
BENCHMARK(BM_QuadroCapa1080)->Unit(benchmark::kMillisecond);

void BM_Reconstrucao1080(benchmark::State& estado) {
  Cena c(false);
  c.quadro(0);
  // Taken only after quadro has given back its own mutable borrow, then held for the whole loop.
  // The virtual clock stands still here, so each rebuild sees the same instant.
  auto e = c.celula->emprestar_mut();
  for (auto _ : estado) modo_view::reconstruir(*e, 1920, 1080, modo_view::agora(*e));
}
BENCHMARK(BM_Reconstrucao1080)->Unit(benchmark::kMillisecond);

// The loop as it was: a pixel at a time, empty pixels skipped.
void misturar_anterior(uint8_t* q, const uint8_t* mapa, const uint8_t* brilho, const uint8_t* forma, size_t n) {
  // Blends three channels of s over d with weight g out of 255 and leaves alpha alone. The shifts
  // divide by 255 with rounding: s 200, d 100 and g 128 give t = 38300 and a result of 150. Weight
  // 0 returns d and weight 255 returns s exactly.
  auto um = [](uint8_t* d, const uint8_t* s, uint32_t g) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t t = s[k] * g + d[k] * (255 - g);
      d[k] = static_cast<uint8_t>((t + ((t + 128) >> 8) + 128) >> 8);
    }
  };
  for (size_t i = 0; i < n; ++i) {
    const uint32_t g = brilho[i], m = forma[i];
    // With both weights at zero the two blends would leave the pixel as it is, so skipping it
    // changes only the time.
    if (!g && !m) continue;
    // The glow is strengthened 1.4 times in integers, 3277 / 16384 standing for one fifth: 100
    // becomes 140. From 183 up it is held at 255, which keeps the weight in the range the blend
    // needs.
    const uint32_t cg = g * 7 >= 1275 ? 255 : (g * 7 * 3277) >> 14;
    // Glow first, shape second: both take their colour from mapa, and a shape weight of 255 leaves
    // exactly that colour whatever the glow did.
    um(&q[i * 4], &mapa[i * 4], cg);
    um(&q[i * 4], &mapa[i * 4], m);
  }
}

struct Anel {
  static constexpr size_t lado = 900;
  // The initialisers run in declaration order, so mapa copies a quadro that already has its size,
  // and forma copies brilho, all zeros. The constructor then writes only the pixels of the ring.
  std::vector<uint8_t> quadro = std::vector<uint8_t>(lado * lado * 4), mapa = quadro,
                       brilho = std::vector<uint8_t>(lado * lado), forma = brilho;
  Anel() {
    for (size_t i = 0; i < quadro.size(); ++i) {
      quadro[i] = static_cast<uint8_t>(i * 37);
      mapa[i] = static_cast<uint8_t>(i * 11 + 5);
    }
    // A ring of bars with a wider glow around it; the inside and the corners stay empty.
    for (size_t r = 0; r < lado; ++r)
      for (size_t c = 0; c < lado; ++c) {
        // The glow peaks at 200 on radius 340 and falls to about 8 at radii 260 and 420, so the
        // cast never sees a negative. The bars lie inside it, between 300 and 380, in stripes six
        // columns wide: columns 0 to 5 on, 6 to 11 off.
        const double d = std::hypot(static_cast<double>(r) - 450, static_cast<double>(c) - 450);
        if (d > 260 && d < 420) brilho[r * lado + c] = static_cast<uint8_t>(200 - std::abs(d - 340) * 2.4);
        if (d > 300 && d < 380 && (c / 6) % 2 == 0) forma[r * lado + c] = 255;
      }
  }
};

// Blending writes into quadro, so its colours drift towards mapa over the iterations. The skip
// test reads only brilho and forma, which stay fixed, so each pass blends the same number of
// pixels.
void BM_MisturaAnelAnterior(benchmark::State& estado) {
  Anel a;
  for (auto _ : estado) {
    misturar_anterior(a.quadro.data(), a.mapa.data(), a.brilho.data(), a.forma.data(), Anel::lado * Anel::lado);
    benchmark::DoNotOptimize(a.quadro.data());
  }
}
BENCHMARK(BM_MisturaAnelAnterior)->Unit(benchmark::kMicrosecond);

// Builds its own Anel, so it starts from the same bytes as the earlier loop and the two times can
// be compared.
void BM_MisturaAnel(benchmark::State& estado) {
  Anel a;
  for (auto _ : estado) {
    modo_view::misturar_visual(a.quadro.data(), a.mapa.data(), a.brilho.data(), a.forma.data(),
                               Anel::lado * Anel::lado);
    benchmark::DoNotOptimize(a.quadro.data());
  }
}
BENCHMARK(BM_MisturaAnel)->Unit(benchmark::kMicrosecond);

// The hand-over as it was: the renderer's RGBA to packed RGB, then RGB to
// the window's 32-bit pixels, each a loop picked for AVX2 at run time.
[[gnu::target_clones("avx2", "default")]] void rgba_para_rgb(const uint8_t* __restrict de, uint8_t* __restrict para,
                                                             size_t n) {
  // Alpha is left behind and the pixels close up: pixel 2 goes from bytes 8 to 10 to bytes 6 to 8.
  // __restrict promises that the buffers do not overlap, so this cannot be used to pack in place.
  for (size_t i = 0; i < n; ++i) {
    para[i * 3] = de[i * 4];
    para[i * 3 + 1] = de[i * 4 + 1];
    para[i * 3 + 2] = de[i * 4 + 2];
  }
}

// Packs red, green and blue under an opaque top byte: 0x10, 0x20, 0x30 become 0xFF102030. Here too
// the buffers must not overlap.
[[gnu::target_clones("avx2", "default")]] void rgb_para_rgb32(const uint8_t* __restrict de, QRgb* __restrict para,
                                                              size_t n) {
  for (size_t x = 0; x < n; ++x)
    para[x] = 0xFF000000u | (uint32_t{de[x * 3]} << 16) | (uint32_t{de[x * 3 + 1]} << 8) | de[x * 3 + 2];
}

// Expects tightly packed four-byte pixels. The intermediate RGB buffer is allocated and filled on
// each call, and that is part of the cost being compared.
QImage entregar_anterior(const ImagemPil& rgba) {
  std::vector<uint8_t> rgb(rgba.largura * rgba.altura * 3);
  rgba_para_rgb(rgba.bytes.data(), rgb.data(), rgba.largura * rgba.altura);
  QImage q(static_cast<int>(rgba.largura), static_cast<int>(rgba.altura), QImage::Format_RGB32);
  const uint8_t* de = rgb.data();
  // The source rows are packed, 2700 bytes for 900 pixels, while scanLine finds each destination
  // row by the image's own stride.
  for (int y = 0; y < q.height(); ++y, de += rgba.largura * 3)
    rgb_para_rgb32(de, reinterpret_cast<QRgb*>(q.scanLine(y)), rgba.largura);
  return q;
}

// A fixed byte pattern with varying alpha; its first pixel, 0, 37, 74, 111, leaves the earlier
// path as 0xFF00254A.
ImagemPil camada_900() {
  ImagemPil im{std::vector<uint8_t>(900 * 900 * 4), 900, 900, 4};
  for (size_t i = 0; i < im.bytes.size(); ++i) im.bytes[i] = static_cast<uint8_t>(i * 37);
  return im;
}

// The layer is built once outside the timing and only read; making and freeing the resulting
// QImage is timed.
void BM_EntregaCamadaAnterior(benchmark::State& estado) {
  const ImagemPil im = camada_900();
  for (auto _ : estado) benchmark::DoNotOptimize(entregar_anterior(im));
}
BENCHMARK(BM_EntregaCamadaAnterior)->Unit(benchmark::kMicrosecond);

void BM_EntregaCamada(benchmark::State& estado) {
  const ImagemPil im = camada_900();
  for (auto _ : estado) benchmark::DoNotOptimize(app::modo_view::para_rgb32(im));
}
BENCHMARK(BM_EntregaCamada)->Unit(benchmark::kMicrosecond);

}  // namespace
