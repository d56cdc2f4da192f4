/*
 * Draws a widget's ring of bars and its expanding wave circles as a square one-channel mask
 * holding only opacity. Callers enter through desenhar_visualizador, which strokes waves, bars and
 * dots straight into the mask and hands a visible outline to the cairo routine. Both routes take
 * radii, angles, widths and opacities from the same helpers, so a change to the geometry there
 * reaches both. The cairo route also needs a per-thread pixel buffer, held on loan for the length
 * of one call.
 */
#include "nucleo/widget/visualizador.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "nucleo/widget/cobertura.h"
#include "nucleo/widget/perf.h"

namespace widget::mascaras {

namespace {

// One drawing buffer per thread, reused so a frame allocates only the mask.
struct Buffer {
  // Keeps its capacity between calls, so a side no larger than before needs no new allocation.
  std::vector<uint32_t> pixels;
  bool emprestado = false;
};

thread_local Buffer buffer_thread;

// Scoped loan of the thread's buffer, released on early return or exception too. A second loan on
// the same thread throws, since it would clear pixels still in use; its destructor then doesn't
// run, so the first loan stays marked.
class Emprestimo {
 public:
  Emprestimo() {
    if (buffer_thread.emprestado) throw std::logic_error("buffer do visualizador já emprestado");
    buffer_thread.emprestado = true;
  }
  ~Emprestimo() { buffer_thread.emprestado = false; }
  Emprestimo(const Emprestimo&) = delete;
  Emprestimo& operator=(const Emprestimo&) = delete;
};

void cor_branca(cairo_t* cr, double alfa_byte) { cairo_set_source_rgba(cr, 1, 1, 1, alfa_byte / 255.0); }

// Coordinates go through 32-bit floats, as the drawing is specified in them.
double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

// Opacity as a whole byte value: it climbs over the first quarter of the wave's life while a
// squared fade pulls it down to 0 at idade 1. At idade 0.25 with forca and nivel 1: 1 x 0.5625 x
// 255 x 0.8 = 114.75, cut to 114.
double alfa_onda(double idade, double forca, double nivel) {
  const double E = 1 - idade;
  return std::clamp(std::trunc(std::min(4 * idade, 1.0) * E * E * 255 * forca * 0.8 * nivel), 0.0, 255.0);
}

// Fast at first, then slowing: from r + 10 at idade 0 to c - 4 at idade 1. With r 100 and c 200
// that is 110, 174.5 halfway, then 196. Without room beyond r + 14 the radius stays at r + 10.
double raio_onda(double idade, double r, double c) {
  const double E = 1 - idade;
  return 10 + r + (1 - E * E) * std::max(c - r - 14, 0.0);
}

// A bar takes 46% of its share of the circumference, scaled by espessura and never under 2 pixels.
// With r 100, 64 bars and espessura 1 that is about 4.5. N must not be zero; both callers check it
// first.
double largura_pen(std::string_view estilo, double r, size_t N, double espessura) {
  double largura = std::max(6.283 * r / static_cast<double>(N) * 0.46 * espessura, 2.0);
  if (estilo == "onda") largura = std::max(largura * 0.6, 2.0);
  return largura;
}

// Bar 0 points straight up when rotacao is 0, and later bars follow clockwise because y grows
// downwards.
double angulo_barra(size_t i, size_t N, double rotacao) {
  return static_cast<double>(i) / static_cast<double>(N) * 6.283185 - 1.5708 + rotacao;
}

// Distance of a bar's tip from the centre. The bar counts twice and each neighbour once, wrapping
// round the ring so its ends meet smoothly. With r 100 and all bars, nivel and altura at 1: 16 +
// 75 + 90 = 181.
double topo_barra(std::span<const double> barras, size_t i, double r, double nivel, double altura) {
  const size_t N = barras.size(), p = (i + N - 1) % N, q = i + 1 == N ? 0 : i + 1;
  return (0.1 * r + 6 + (2 * barras[i] + barras[p] + barras[q]) * 0.25 * r * 0.75 * altura) * nivel + 0.9 * r;
}

}  // namespace

ImagemPil desenhar_visualizador_cairo(std::span<const double> barras, std::span<const std::pair<double, double>> ondas,
                                      std::string_view estilo, size_t lado, double raio, double centro, double rotacao,
                                      double nivel, double espessura, double altura) {
  Emprestimo emprestimo;
  auto& pixels = buffer_thread.pixels;
  // Larger than any screen: nothing is drawn.
  if (lado == 0 || lado > 16384) return pil::imagem_de_bytes({}, 0, 0, 1);
  {
    perf::Etapa etapa("gdi-limpar");
    // The buffer still holds the previous drawing, so every pixel is zeroed before cairo blends
    // onto it.
    pixels.assign(lado * lado, 0);
  }
  {
    perf::Etapa etapa("gdi-desenho");
    const int n = static_cast<int>(lado);
    // Cairo draws directly into the vector's memory, which must not be resized until the surface
    // is destroyed.
    cairo_surface_t* sup = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                               CAIRO_FORMAT_ARGB32, n, n, n * 4);
    cairo_t* cr = cairo_create(sup);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    const double r = raio, c = centro;
    auto f = f32;
    for (const auto& [idade, forca] : ondas) {
      const double R = raio_onda(idade, r, c);
      cor_branca(cr, alfa_onda(idade, forca, nivel));
      cairo_set_line_width(cr, f(3 * (1 - idade) + 1));
      cairo_new_path(cr);
      cairo_arc(cr, f(c), f(c), f(R), 0, 2 * M_PI);
      cairo_stroke(cr);
    }
    const size_t N = barras.size();
    if (nivel > 0.01 && estilo != "off" && N > 0) {
      cor_branca(cr, std::clamp(std::trunc(255 * nivel), 0.0, 255.0));
      cairo_set_line_width(cr, f(largura_pen(estilo, r, N, espessura)));
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_new_path(cr);
      const bool contorno = estilo != "barras" && estilo != "pontos";
      for (size_t i = 0; i < N; ++i) {
        const double a = angulo_barra(i, N, rotacao);
        const double M = topo_barra(barras, i, r, nivel, altura);
        const double co = std::cos(a), se = std::sin(a);
        auto ponto = [&](double rho, bool mover) {
          if (mover)
            cairo_move_to(cr, f(c + rho * co), f(c + rho * se));
          else
            cairo_line_to(cr, f(c + rho * co), f(c + rho * se));
        };
        // One short stroke each: the rasteriser then works on small spans.
        if (estilo == "barras") {
          ponto(0.86 * r, true);
          ponto(M, false);
          cairo_stroke(cr);
        } else if (estilo == "pontos") {
          ponto(M, true);
          // The tiny segment gives the round caps a direction, leaving a dot as wide as the pen.
          ponto(M + 0.6, false);
          cairo_stroke(cr);
        } else {
          ponto(M, i == 0);
        }
      }
      if (contorno) {
        // Joins the last bar's tip to the first with a rounded join instead of two loose caps.
        cairo_close_path(cr);
        cairo_stroke(cr);
      }
    }
    cairo_destroy(cr);
    cairo_surface_flush(sup);
    cairo_surface_destroy(sup);
  }
  perf::Etapa etapa("gdi-extrair");
  std::vector<uint8_t> alfa(lado * lado);
  // Alpha is the top byte of each ARGB32 word; as everything is drawn in white, the colour bytes
  // add nothing.
  for (size_t i = 0; i < alfa.size(); ++i) alfa[i] = static_cast<uint8_t>(pixels[i] >> 24);
  return pil::imagem_de_bytes(std::move(alfa), lado, lado, 1);
}

ImagemPil desenhar_visualizador(std::span<const double> barras, std::span<const std::pair<double, double>> ondas,
                                std::string_view estilo, size_t lado, double raio, double centro, double rotacao,
                                double nivel, double espessura, double altura) {
  // Without a visible ring an outline style has only waves to draw, so it stays on the direct
  // route below.
  const bool anel = nivel > 0.01 && estilo != "off" && !barras.empty();
  // An outline is one path whose joins the strokes below do not make.
  if (anel && estilo != "barras" && estilo != "pontos")
    return desenhar_visualizador_cairo(barras, ondas, estilo, lado, raio, centro, rotacao, nivel, espessura, altura);
  if (lado == 0 || lado > 16384) return pil::imagem_de_bytes({}, 0, 0, 1);
  std::vector<uint8_t> alfa;
  {
    perf::Etapa etapa("gdi-limpar");
    alfa.assign(lado * lado, 0);
  }
  {
    perf::Etapa etapa("gdi-desenho");
    const MascaraA8 m{alfa, lado};
    // Circles use the centre already rounded to 32 bits, while the bars add their offset to the
    // unrounded centro and round the sum, matching the cairo route.
    const double r = raio, c = f32(centro);
    for (const auto& [idade, forca] : ondas)
      tracar_circulo(m, c, c, f32(raio_onda(idade, r, centro)), f32(3 * (1 - idade) + 1),
                     static_cast<uint8_t>(alfa_onda(idade, forca, nivel)));
    if (anel) {
      const size_t N = barras.size();
      const auto a_pen = static_cast<uint8_t>(std::clamp(std::trunc(255 * nivel), 0.0, 255.0));
      const double largura = f32(largura_pen(estilo, r, N, espessura));
      const bool pontos = estilo == "pontos";
      for (size_t i = 0; i < N; ++i) {
        const double a = angulo_barra(i, N, rotacao), M = topo_barra(barras, i, r, nivel, altura);
        const double co = std::cos(a), se = std::sin(a);
        // A bar runs from just inside the ring out to its tip; a dot is a 0.6 pixel stroke
        // starting at the tip.
        const double de = pontos ? M : 0.86 * r, ate = pontos ? M + 0.6 : M;
        tracar_linha(m, f32(centro + de * co), f32(centro + de * se), f32(centro + ate * co), f32(centro + ate * se),
                     largura, a_pen);
      }
    }
  }
  perf::Etapa etapa("gdi-extrair");
  return pil::imagem_de_bytes(std::move(alfa), lado, lado, 1);
}

}  // namespace widget::mascaras
