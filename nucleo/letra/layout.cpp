/*
 * Lays a text out in a box and returns one small mask per word. `renderizar_texto` splits the text
 * into words, measures each in its runs of faces, breaks words wider than a line into glued
 * characters, fills lines greedily and then hands every piece to `desenhar_peca`, which draws and
 * crops it. Pieces are all collected before the lines are built, since the lines hold pointers to
 * them. Positions are computed in fractional pixels and become whole only at the mask's corner,
 * with the remainder passed on to the pen.
 */
#include "nucleo/letra/layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/letra/caracteres.h"

namespace letra {

namespace {

// Em sizes beyond this would ask for masks of many megabytes per word; the
// size comes from settings and from the widget's requests.
constexpr float tamanho_maximo = 1024;
// A word mask larger than this (a text of thousands of characters in one word)
// is not drawn; the piece keeps its place.
constexpr int64_t area_maxima = int64_t{1} << 26;

struct Peca {
  std::vector<TrechoFonte> trechos;
  float largura = 0;
  bool colada = false;  // continues the previous piece without a space
};

// Points into the vector of pieces, which must not grow or move while lines exist.
struct Linha {
  std::vector<std::pair<float, const Peca*>> pecas;  // (gap before, piece)
};

// The words are views into `texto`, which must outlive them. Runs of spaces produce no empty
// words.
std::vector<std::string_view> palavras(std::string_view texto) {
  std::vector<std::string_view> r;
  std::size_t inicio = std::string_view::npos;
  for (std::size_t i = 0; i < texto.size();) {
    // `proximo_caractere` moves `i` past the character, so its start is saved first; a word ends
    // where the space begins.
    const auto antes = i;
    const bool espaco = eh_espaco(proximo_caractere(texto, i));
    if (espaco && inicio != std::string_view::npos) {
      r.push_back(texto.substr(inicio, antes - inicio));
      inicio = std::string_view::npos;
    } else if (!espaco && inicio == std::string_view::npos) {
      inicio = antes;
    }
  }
  if (inicio != std::string_view::npos) r.push_back(texto.substr(inicio));
  return r;
}

// Draws one piece with its origin at `d` on the baseline `base`. `topo`, `pad` and `hm` are shared
// by the line, so `hm` must be positive for the division below.
PecaTexto desenhar_peca(const Peca& p, float tam, float d, float base, int64_t topo, int64_t pad, int64_t hm) {
  PecaTexto r;
  const int64_t esq = numeros::saturar<int64_t>(std::floor(d)) - pad;
  const auto largura = numeros::saturar<int64_t>(std::ceil(p.largura)) + 2 * pad + 2;
  r.x = esq;
  r.y = topo;
  r.base = base;
  // Dividing the limit by the height tests the area without a product that could overflow. The
  // piece returned has a position but no mask.
  if (largura <= 0 || largura > area_maxima / hm) return r;
  Mascara m(static_cast<std::size_t>(largura), static_cast<std::size_t>(hm));
  // The pen is relative to the mask: with `d` at 50.4 and a pad of 27, the left edge is 23 and the
  // pen starts at 27.4.
  float pena = d - static_cast<float>(esq);
  const float linha_base = base - static_cast<float>(topo);
  for (const auto& t : p.trechos) {
    if (!t.fonte) continue;
    rasterizar_glifos(m, *t.fonte, tam, t.texto, pena, linha_base);
    pena += medir_texto(*t.fonte, tam, t.texto);
  }
  // Crop to the smallest rectangle holding every drawn pixel.
  std::size_t c0 = m.largura, c1 = 0, l0 = m.altura, l1 = 0;
  for (std::size_t i = 0; i < m.altura; ++i)
    for (std::size_t j = 0; j < m.largura; ++j)
      if (m.bytes[i * m.largura + j] != 0) {
        // `c1` and `l1` are one past the last drawn pixel. If nothing was drawn, `c0` stays at the
        // full width and `c1` at 0, and the test below leaves the mask empty.
        c0 = std::min(c0, j), c1 = std::max(c1, j + 1);
        l0 = std::min(l0, i), l1 = std::max(l1, i + 1);
      }
  if (c0 < c1) {
    Mascara corte(c1 - c0, l1 - l0);
    for (std::size_t i = l0; i < l1; ++i)
      std::copy_n(m.bytes.begin() + static_cast<std::ptrdiff_t>(i * m.largura + c0), corte.largura,
                  corte.bytes.begin() + static_cast<std::ptrdiff_t>((i - l0) * corte.largura));
    r.x = esq + static_cast<int64_t>(c0);
    r.y = topo + static_cast<int64_t>(l0);
    r.mascara = std::move(corte);
  }
  return r;
}

}  // namespace

std::vector<PecaTexto> renderizar_texto(CacheFontes& cache, std::string_view familia, bool maiusculas, float larg,
                                        float alt, float tam, std::string_view texto, std::string_view alinhar) {
  // Written as a negated range so that a NaN size is refused too.
  if (!(tam > 0 && tam <= tamanho_maximo) || !std::isfinite(larg) || !std::isfinite(alt)) return {};
  std::string caixa;
  if (maiusculas) {
    // `caixa` owns the upper-case text that `texto` and the words then view, so it has to live to
    // the end of the function.
    caixa = utf::maiusculas(texto);
    texto = caixa;
  }
  const auto face = fonte_por_nome(cache, familia);
  if (!face) return {};
  const float espaco = medir_texto(*face, tam, " ");
  // Also the width at which lines wrap: 360 for a box of 400 at size 40.
  const float w = larg - tam;  // half an em of margin on each side

  std::vector<Peca> pecas;
  for (const auto palavra : palavras(texto)) {
    Peca p{fontes_por_caractere(cache, palavra, face), 0, false};
    p.largura = medir_trechos(p.trechos, tam);
    if (p.largura <= w) {
      pecas.push_back(std::move(p));
      continue;
    }
    // Too wide for a line: one piece per character, glued together.
    bool primeiro = true;
    for (std::size_t i = 0; i < palavra.size();) {
      const auto inicio = i;
      proximo_caractere(palavra, i);
      // Every character but the first is glued, so no space is put between them, though a line may
      // still break there.
      Peca c{fontes_por_caractere(cache, palavra.substr(inicio, i - inicio), face), 0, !primeiro};
      c.largura = medir_trechos(c.trechos, tam);
      pecas.push_back(std::move(c));
      primeiro = false;
    }
  }
  if (pecas.empty()) return {};

  std::vector<Linha> linhas(1);
  float corrente = 0;
  for (const auto& p : pecas) {
    auto* linha = &linhas.back();
    float folga = (!p.colada && !linha->pecas.empty()) ? espaco : 0;
    // A piece wider than the line is still placed when the line is empty, so no line stays empty
    // and each piece is placed once. The gap is dropped at a break.
    if (!linha->pecas.empty() && corrente + folga + p.largura > w) {
      linhas.emplace_back();
      linha = &linhas.back();
      corrente = 0;
      folga = 0;
    }
    linha->pecas.emplace_back(folga, &p);
    corrente += folga + p.largura;
  }

  const int64_t pad = numeros::saturar<int64_t>(0.6f * tam) + 3;
  // At size 40 the pad is 27 and the mask height 76 + 1 + 54 = 131, the same for every line.
  const int64_t hm = numeros::saturar<int64_t>(1.9f * tam) + 1 + 2 * pad;
  const auto n = static_cast<float>(linhas.size());
  std::vector<PecaTexto> r;
  r.reserve(pecas.size());
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    const auto& linha = linhas[i];
    // Lines are 1.25 em apart, centred on the box. At size 40 in a height of 200, two lines get
    // baselines 88.6 and 138.6.
    const float base = (static_cast<float>(i) - (n - 1) / 2) * 1.25f * tam + alt / 2 + 0.34f * tam;
    float largura_linha = 0;
    for (const auto& [folga, p] : linha.pecas) largura_linha += folga + p->largura;
    // For a box of 400, size 40 and a line of 200, the start is 20 on the left, 100 centred and
    // 180 on the right.
    float d = alinhar == "esq"      ? tam / 2
              : alinhar == "centro" ? (larg - largura_linha) / 2
                                    : larg - largura_linha - tam / 2;
    const int64_t topo = numeros::saturar<int64_t>(std::floor(base - 1.2f * tam)) - pad;
    for (const auto& [folga, p] : linha.pecas) {
      d += folga;
      r.push_back(desenhar_peca(*p, tam, d, base, topo, pad, hm));
      d += p->largura;
    }
  }
  return r;
}

}  // namespace letra
