#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/widget/cobertura.h"
#include "nucleo/widget/visualizador.h"

namespace {

// Coverage-weighted mean distance from the centre of the drawn pixels.
double raio_medio(const ImagemPil& m, double c) {
  double soma = 0, peso = 0;
  for (size_t y = 0; y < m.altura; ++y)
    for (size_t x = 0; x < m.largura; ++x) {
      const double v = m.bytes[y * m.largura + x];
      soma += v * std::hypot(x + 0.5 - c, y + 0.5 - c);
      peso += v;
    }
  return peso > 0 ? soma / peso : 0;
}

TEST(Visualizador, PontosComBarrasZeradasFicamEmRaioMais6) {
  const std::vector<double> barras(60, 0.0);
  const auto m = widget::mascaras::desenhar_visualizador(barras, {}, "pontos", 200, 50, 100, 0, 1, 1, 1);
  ASSERT_EQ(m.largura, 200u);
  ASSERT_EQ(m.canais, 1u);
  EXPECT_NEAR(raio_medio(m, 100), 56.3, 0.6);  // M = 0.1 r + 6 + 0.9 r, plus the dot's 0.6 px
}

TEST(Visualizador, BarrasVaoDe086RAteOTopo) {
  const std::vector<double> barras(8, 1.0);
  const auto m = widget::mascaras::desenhar_visualizador(barras, {}, "barras", 200, 40, 100, 0, 1, 1, 1);
  // Bar 0 points straight up: from 0.86 r = 34.4 to M = 4 + 6 + 4 x 0.25 x 40 x 0.75 + 36 = 76 above the centre.
  auto em = [&](size_t x, size_t y) { return m.bytes[y * 200 + x]; };
  EXPECT_GT(em(100, 100 - 40), 200);
  EXPECT_GT(em(100, 100 - 74), 100);
  // The round caps (half the 14.45 px pen) reach 7.2 px past either end.
  EXPECT_EQ(em(100, 100 - 25), 0);
  EXPECT_EQ(em(100, 100 - 85), 0);
}

TEST(Visualizador, NivelZeroOuOffSoOndas) {
  const std::vector<double> barras(60, 0.5);
  for (const char* estilo : {"barras", "off"}) {
    const double nivel = std::string(estilo) == "off" ? 1.0 : 0.0;
    const auto vazio = widget::mascaras::desenhar_visualizador(barras, {}, estilo, 100, 30, 50, 0, nivel, 1, 1);
    EXPECT_EQ(*std::max_element(vazio.bytes.begin(), vazio.bytes.end()), 0) << estilo;
  }
  const auto onda = widget::mascaras::desenhar_visualizador(barras, std::vector<std::pair<double, double>>{{0.5, 1.0}},
                                                            "off", 100, 30, 50, 0, 1, 1, 1);
  // age 0.5: radius 10 + 30 + 0.75 x 6 = 44.5.
  EXPECT_NEAR(raio_medio(onda, 50), 44.5, 0.5);
  EXPECT_TRUE(widget::mascaras::desenhar_visualizador(barras, {}, "barras", 0, 30, 50, 0, 1, 1, 1).bytes.empty());
}

}  // namespace

namespace {

// What the pen covers, sampled 16 x 16 per pixel: the lines as capsules (the
// points within half the pen of the segment) and the waves as annuli, each
// painted white-over at its own alpha in drawing order.
struct Traco {
  double x0, y0, x1, y1, meia, alfa;
};
struct Onda {
  double raio, meia, alfa;
};

std::vector<double> cobertura_exata(size_t lado, double c, const std::vector<Onda>& ondas,
                                    const std::vector<Traco>& tracos) {
  constexpr int K = 16;
  std::vector<double> saida(lado * lado, 0.0);
  for (size_t y = 0; y < lado; ++y)
    for (size_t x = 0; x < lado; ++x) {
      double d = 0;
      auto pintar = [&](double cobertura, double alfa) {
        const double s = cobertura * alfa / 255;
        d = s + d * (1 - s);
      };
      for (const auto& o : ondas) {
        const double rho = std::hypot(x + 0.5 - c, y + 0.5 - c);
        if (std::fabs(rho - o.raio) > o.meia + 1) continue;
        int dentro = 0;
        for (int sy = 0; sy < K; ++sy)
          for (int sx = 0; sx < K; ++sx)
            dentro += std::fabs(std::hypot(x + (sx + 0.5) / K - c, y + (sy + 0.5) / K - c) - o.raio) <= o.meia;
        pintar(dentro / double(K * K), o.alfa);
      }
      for (const auto& t : tracos) {
        if (x + 1 < std::min(t.x0, t.x1) - t.meia || x > std::max(t.x0, t.x1) + t.meia ||
            y + 1 < std::min(t.y0, t.y1) - t.meia || y > std::max(t.y0, t.y1) + t.meia)
          continue;
        const double dx = t.x1 - t.x0, dy = t.y1 - t.y0, L2 = dx * dx + dy * dy;
        int dentro = 0;
        for (int sy = 0; sy < K; ++sy)
          for (int sx = 0; sx < K; ++sx) {
            const double px = x + (sx + 0.5) / K - t.x0, py = y + (sy + 0.5) / K - t.y0;
            const double u = L2 > 0 ? std::clamp((px * dx + py * dy) / L2, 0.0, 1.0) : 0.0;
            dentro += std::hypot(px - u * dx, py - u * dy) <= t.meia;
          }
        pintar(dentro / double(K * K), t.alfa);
      }
      saida[y * lado + x] = 255 * d;
    }
  return saida;
}

// The antialiased pen is held to the exact area it covers (closer to it than
// cairo's scan conversion, which it replaces for these styles), and draws the
// same ink as cairo does.
TEST(Visualizador, TracosCobremAAreaExataDaCaneta) {
  struct Caso {
    const char* estilo;
    size_t lado, n;
    double raio, nivel;
    std::vector<std::pair<double, double>> ondas;
    double erro_medio, erro_maior;
  };
  const Caso casos[] = {
      {"barras", 400, 60, 120, 1.0, {}, 0.3, 8},
      {"barras", 444, 120, 94.7, 1.0, {}, 0.7, 14},  // the View's 2.3 px pen
      {"barras", 400, 30, 120, 1.0, {}, 0.3, 8},     // a thick pen (11.6 px), full inside
      {"barras", 300, 60, 90, 0.6, {{0.3, 1.0}, {0.7, 0.8}}, 0.5, 8},
      {"pontos", 400, 60, 120, 1.0, {}, 0.5, 6},
      {"pontos", 200, 120, 40, 1.0, {}, 2.0, 14},  // dots of 2 px
      {"off", 300, 60, 90, 1.0, {{0.05, 1.0}, {0.3, 1.0}, {0.7, 1.0}}, 0.3, 3},
  };
  for (const auto& k : casos) {
    std::vector<double> barras(k.n);
    for (size_t i = 0; i < k.n; ++i) barras[i] = 0.3 + 0.6 * static_cast<double>((i * 7) % 10) / 10;
    const double c = static_cast<double>(k.lado) / 2, r = k.raio, rotacao = 0.3;
    const auto novo =
        widget::mascaras::desenhar_visualizador(barras, k.ondas, k.estilo, k.lado, r, c, rotacao, k.nivel, 1, 1);
    const auto cairo =
        widget::mascaras::desenhar_visualizador_cairo(barras, k.ondas, k.estilo, k.lado, r, c, rotacao, k.nivel, 1, 1);
    ASSERT_EQ(novo.bytes.size(), k.lado * k.lado) << k.estilo;
    // The same geometry, written out independently.
    auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    std::vector<Onda> ondas;
    for (const auto& [idade, forca] : k.ondas) {
      const double E = 1 - idade;
      ondas.push_back({f(10 + r + (1 - E * E) * std::max(c - r - 14, 0.0)), f(3 * E + 1) / 2,
                       std::trunc(std::min(4 * idade, 1.0) * E * E * 255 * forca * 0.8 * k.nivel)});
    }
    std::vector<Traco> tracos;
    if (std::string(k.estilo) != "off") {
      const double meia = f(std::max(6.283 * r / static_cast<double>(k.n) * 0.46, 2.0)) / 2;
      for (size_t i = 0; i < k.n; ++i) {
        const double a = static_cast<double>(i) / static_cast<double>(k.n) * 6.283185 - 1.5708 + rotacao;
        const size_t p = (i + k.n - 1) % k.n, q = (i + 1) % k.n;
        const double M = (0.1 * r + 6 + (2 * barras[i] + barras[p] + barras[q]) * 0.25 * r * 0.75) * k.nivel + 0.9 * r;
        const bool pontos = std::string(k.estilo) == "pontos";
        const double de = pontos ? M : 0.86 * r, ate = pontos ? M + 0.6 : M;
        tracos.push_back({f(c + de * std::cos(a)), f(c + de * std::sin(a)), f(c + ate * std::cos(a)),
                          f(c + ate * std::sin(a)), meia, std::trunc(255 * k.nivel)});
      }
    }
    const auto exata = cobertura_exata(k.lado, c, ondas, tracos);
    double soma_erro = 0, maior = 0, tinta_novo = 0, tinta_cairo = 0, tinta_exata = 0;
    size_t pintados = 0, cheios_faltando = 0;
    for (size_t i = 0; i < exata.size(); ++i) {
      // Deep inside a full-strength pen (its neighbours wholly inside too):
      // full, whatever the precision the inside is worked out in.
      auto dentro = [&](size_t j) { return j < exata.size() && exata[j] == 255; };
      if (dentro(i) && dentro(i - 1) && dentro(i + 1) && dentro(i - k.lado) && dentro(i + k.lado) &&
          novo.bytes[i] < 254)
        ++cheios_faltando;
      tinta_novo += novo.bytes[i];
      tinta_cairo += cairo.bytes[i];
      tinta_exata += exata[i];
      if (exata[i] == 0 && novo.bytes[i] == 0) continue;
      const double e = std::fabs(novo.bytes[i] - exata[i]);
      soma_erro += e;
      maior = std::max(maior, e);
      ++pintados;
    }
    ASSERT_GT(pintados, 0u) << k.estilo;
    EXPECT_LE(soma_erro / static_cast<double>(pintados), k.erro_medio) << k.estilo << " " << k.lado;
    EXPECT_LE(maior, k.erro_maior) << k.estilo << " " << k.lado;
    EXPECT_EQ(cheios_faltando, 0u) << k.estilo << " " << k.lado;
    EXPECT_NEAR(tinta_novo / tinta_exata, 1.0, 0.01) << k.estilo << " " << k.lado;
    EXPECT_NEAR(tinta_novo / tinta_cairo, 1.0, 0.05) << k.estilo << " " << k.lado;
  }
}

TEST(Visualizador, AreaDoQuadradoAlemDeUmaBorda) {
  struct Caso {
    double fora, nx, ny, area;
  };
  const double d = std::sqrt(0.5);
  const Caso casos[] = {
      {0.0, 1, 0, 0.5},
      {0.25, 1, 0, 0.25},
      {-0.5, 0, 1, 1.0},
      {0.6, 0, -1, 0.0},
      {0.0, d, d, 0.5},
      {d, d, d, 0.0},
      {-d, d, -d, 1.0},
      {d - 0.5, d, d, 0.25},  // a corner triangle
      {0.3, 0.6, 0.8, std::pow(0.4, 2) / (2 * 0.6 * 0.8)},
  };
  for (const auto& k : casos)
    EXPECT_NEAR(widget::mascaras::area_meio_plano(k.fora, k.nx, k.ny), k.area, 1e-9) << k.fora << " " << k.nx;
  // A disc's edge bends inwards: less than the straight edge, a hole's more.
  EXPECT_LT(widget::mascaras::area_curva(0.1, 1, 0, 0.5), widget::mascaras::area_meio_plano(0.1, 1, 0));
  EXPECT_GT(widget::mascaras::area_curva(0.1, 1, 0, -0.5), widget::mascaras::area_meio_plano(0.1, 1, 0));
}

// A pixel whose square lies wholly inside the pen is full and one wholly
// outside is untouched, for thin and thick pens at the angles whose edges
// are hardest to work out (along an axis, just off one, diagonal).
TEST(Visualizador, CanetaCobreTodoOQuadradoDeDentroENadaDeFora) {
  struct Caso {
    double x0, y0, x1, y1, largura;
  };
  const Caso casos[] = {
      {10, 50, 90, 50, 14.5},    {50, 10, 50, 90, 14.5},    {10, 50, 90, 50.3, 14.5}, {15, 15, 85, 85, 14.5},
      {10, 50.5, 90, 50.5, 2.3}, {50.5, 10, 50.5, 90, 2.3}, {12, 20, 88, 70, 6},
  };
  const double meia_diagonal = std::sqrt(0.5);
  for (const auto& k : casos) {
    std::vector<uint8_t> bytes(100 * 100, 0);
    widget::mascaras::tracar_linha({bytes, 100}, k.x0, k.y0, k.x1, k.y1, k.largura, 255);
    size_t dentro = 0;
    for (size_t y = 0; y < 100; ++y)
      for (size_t x = 0; x < 100; ++x) {
        // Distance from the pixel's centre to the segment.
        const double px = static_cast<double>(x) + 0.5, py = static_cast<double>(y) + 0.5;
        const double dx = k.x1 - k.x0, dy = k.y1 - k.y0;
        const double t = std::clamp(((px - k.x0) * dx + (py - k.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double d = std::hypot(px - k.x0 - t * dx, py - k.y0 - t * dy);
        const uint8_t v = bytes[y * 100 + x];
        if (d <= k.largura / 2 - meia_diagonal) {
          ++dentro;
          EXPECT_EQ(v, 255) << k.largura << " " << k.x1 << "," << k.y1 << " em " << x << "," << y;
        } else if (d >= k.largura / 2 + meia_diagonal) {
          EXPECT_EQ(v, 0) << k.largura << " " << k.x1 << "," << k.y1 << " em " << x << "," << y;
        }
      }
    EXPECT_GT(dentro, 0u) << k.largura;
  }
}

// A circle centred on its canvas (as the visual's waves are) paints the
// bytes the same circle paints on a larger canvas around the same centre,
// over whatever the mask holds: even and odd sides, a circle cut by the
// edges, one with no hole, thin and thick pens.
TEST(Visualizador, CirculoCentradoComoEmOutroQuadro) {
  struct Caso {
    size_t lado;
    double raio, largura;
    uint8_t alfa;
  };
  for (const auto& k : {Caso{40, 12.3, 3.1, 200}, Caso{41, 12.3, 3.1, 200}, Caso{40, 25, 4, 255},
                        Caso{41, 1.2, 3.5, 90}, Caso{64, 30.7, 1.3, 130}, Caso{33, 16.4, 9, 255}}) {
    SCOPED_TRACE(std::to_string(k.lado) + " raio " + std::to_string(k.raio));
    const size_t maior = k.lado + 3;
    std::vector<uint8_t> centrado(k.lado * k.lado), outro(maior * maior);
    for (size_t y = 0; y < k.lado; ++y)
      for (size_t x = 0; x < k.lado; ++x)
        centrado[y * k.lado + x] = outro[y * maior + x] = static_cast<uint8_t>((x * 37 + y * 11) % 97);
    const double c = static_cast<double>(k.lado) / 2;
    widget::mascaras::tracar_circulo({centrado, k.lado}, c, c, k.raio, k.largura, k.alfa);
    widget::mascaras::tracar_circulo({outro, maior}, c, c, k.raio, k.largura, k.alfa);
    size_t diferentes = 0, pintados = 0;
    for (size_t y = 0; y < k.lado; ++y)
      for (size_t x = 0; x < k.lado; ++x) {
        diferentes += centrado[y * k.lado + x] != outro[y * maior + x];
        pintados += centrado[y * k.lado + x] != static_cast<uint8_t>((x * 37 + y * 11) % 97);
      }
    EXPECT_EQ(diferentes, 0u);
    EXPECT_GT(pintados, 20u);
  }
}

// Far-off or non-finite geometry draws nothing and stays inside the mask.
TEST(Visualizador, GeometriaForaDoQuadroNaoEscreveFora) {
  std::vector<uint8_t> bytes(64 * 64, 0);
  const widget::mascaras::MascaraA8 m{bytes, 64};
  widget::mascaras::tracar_linha(m, -1e12, 5, 1e12, 5, 3, 255);
  widget::mascaras::tracar_linha(m, NAN, 5, 10, 5, 3, 255);
  widget::mascaras::tracar_linha(m, 5, 5, 10, 5, INFINITY, 255);
  widget::mascaras::tracar_circulo(m, 32, 32, 1e300, 3, 255);
  widget::mascaras::tracar_circulo(m, NAN, 32, 10, 3, 255);
  // The first line runs across the whole mask along row 5.
  EXPECT_EQ(bytes[5 * 64 + 30], 255);
  EXPECT_EQ(bytes[20 * 64 + 30], 0);
}

}  // namespace
