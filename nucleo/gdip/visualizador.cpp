/*
 * Draws a ring of bars, dots or a joined line, with fading circles around it, and returns just the
 * alpha channel, one byte per pixel. Cairo paints in white on a transparent square held in a
 * buffer of the calling thread, the circles first and the ring over them. When drawing cannot
 * start, the zeroed image goes back instead. Any style other than "barras", "pontos" and "off"
 * gives the joined line.
 */
#include "gdip/visualizador.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "comum/numeros.h"

namespace gdip {

namespace {

// A side past this would take gigabytes; such a ring cannot show anyway.
constexpr size_t lado_maximo = 8192;

struct Buffer {
  std::vector<uint8_t> bytes;
  bool emprestado = false;
};

// Reused from frame to frame by the thread that draws.
thread_local Buffer buffer_thread;

struct Devolver {
  Buffer& b;
  ~Devolver() { b.emprestado = false; }
};

// GDI+ takes 32-bit floats for every coordinate and width.
inline double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

void cor_caneta(cairo_t* cr, double alfa_byte) { cairo_set_source_rgba(cr, 1, 1, 1, alfa_byte / 255.0); }

}  // namespace

ImagemPil desenhar_visualizador(const std::vector<double>& barras, const std::vector<Onda>& ondas,
                                std::string_view estilo, size_t lado, double raio, double centro, double rotacao,
                                double nivel, double espessura, double altura) {
  ImagemPil saida{std::vector<uint8_t>(lado * lado, 0), lado, lado, 1};
  if (lado == 0 || lado > lado_maximo) return saida;
  Buffer& buf = buffer_thread;
  if (buf.emprestado) return saida;  // re-entrant drawing: nothing, as a failed call would
  buf.emprestado = true;
  // Declared before the surface and the context, so it is destroyed after them: the buffer is
  // marked free only once cairo has let go of it, on every way out.
  Devolver devolver{buf};
  const int lado_i = static_cast<int>(lado);
  const int passo = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, lado_i);
  // Clears the previous frame's pixels too, since the buffer is reused.
  buf.bytes.assign(static_cast<size_t>(passo) * lado, 0);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> sup(
      cairo_image_surface_create_for_data(buf.bytes.data(), CAIRO_FORMAT_ARGB32, lado_i, lado_i, passo),
      cairo_surface_destroy);
  if (cairo_surface_status(sup.get()) != CAIRO_STATUS_SUCCESS) return saida;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(sup.get()), cairo_destroy);
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);

  const double r = raio, c = centro;
  for (const auto& onda : ondas) {
    const double e = 1 - onda.idade;
    // Fades in over the first quarter of the age, then out with the square of what remains. At age
    // 0.5 with forca and nivel at 1 this is 0.25 * 255 * 0.8 = 51.
    const double alfa = std::trunc(std::min(4 * onda.idade, 1.0) * e * e * 255 * onda.forca * 0.8 * nivel);
    if (!(alfa > 0)) continue;
    // Grows quickly, then slows, from r + 10 to c - 4. With r = 50 and c = 100 it goes from 60 to
    // 96 and is at 87 at age 0.5.
    const double rr = 10 + r + (1 - e * e) * std::max(c - r - 14, 0.0);
    cor_caneta(cr.get(), std::min(alfa, 255.0));
    cairo_set_line_width(cr.get(), f32(3 * e + 1));
    cairo_new_path(cr.get());
    cairo_arc(cr.get(), f32(c), f32(c), f32(rr), 0, 2 * M_PI);
    cairo_stroke(cr.get());
  }

  const size_t n = barras.size();
  if (nivel > 0.01 && estilo != "off" && n > 0) {
    cor_caneta(cr.get(), std::trunc(255 * std::min(nivel, 1.0)));
    // Each bar takes 46% of its share of the circumference: r = 100, 64 bars and espessura 1 give
    // about 4.5 pixels.
    double largura = std::max(6.283 * r / static_cast<double>(n) * 0.46 * espessura, 2.0);
    if (estilo == "onda") largura = std::max(largura * 0.6, 2.0);
    cairo_set_line_width(cr.get(), f32(largura));
    cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
    std::vector<std::pair<double, double>> pontos;
    for (size_t i = 0; i < n; ++i) {
      const double a = static_cast<double>(i) / static_cast<double>(n) * 6.283185 - 1.5708 + rotacao;
      // Neighbours wrap around, so the first and last bars smooth each other.
      const size_t p = (i + n - 1) % n, q = i + 1 == n ? 0 : i + 1;
      const double m =
          (0.1 * r + 6 + (2 * barras[i] + barras[p] + barras[q]) * 0.25 * r * 0.75 * altura) * nivel + 0.9 * r;
      auto ponto = [&](double rho) { return std::pair{f32(c + rho * std::cos(a)), f32(c + rho * std::sin(a))}; };
      if (estilo == "barras" || estilo == "pontos") {
        const auto [x0, y0] = ponto(estilo == "barras" ? 0.86 * r : m);
        const auto [x1, y1] = ponto(estilo == "barras" ? m : m + 0.6);
        cairo_new_path(cr.get());
        cairo_move_to(cr.get(), x0, y0);
        cairo_line_to(cr.get(), x1, y1);
        cairo_stroke(cr.get());
      } else {
        pontos.push_back(ponto(m));
      }
    }
    // One line from each point's predecessor to the point, each with its caps.
    for (size_t i = 0; i < pontos.size(); ++i) {
      // The first point is joined to the last, which closes the ring.
      const auto& de = pontos[i == 0 ? pontos.size() - 1 : i - 1];
      cairo_new_path(cr.get());
      cairo_move_to(cr.get(), de.first, de.second);
      cairo_line_to(cr.get(), pontos[i].first, pontos[i].second);
      cairo_stroke(cr.get());
    }
  }
  // Cairo must finish pending drawing before the bytes are read directly.
  cairo_surface_flush(sup.get());
  // ARGB32 is native-endian: alpha is the top byte of each 32-bit word.
  for (size_t y = 0; y < lado; ++y) {
    const auto* linha = reinterpret_cast<const uint32_t*>(buf.bytes.data() + y * static_cast<size_t>(passo));
    for (size_t x = 0; x < lado; ++x) saida.bytes[y * lado + x] = static_cast<uint8_t>(linha[x] >> 24);
  }
  return saida;
}

}  // namespace gdip
