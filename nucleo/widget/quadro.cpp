// One frame of the widget window: pointer and dragging, occlusion, drawing,
// asset requests, dirty-rectangle presentation, timings and frame pacing.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "nucleo/comum/numeros.h"
#include "nucleo/widget/processo.h"

namespace widget::janela {

namespace {

constexpr double periodo_coberto_ms = 500;
constexpr double periodo_parado_ms = 80;
constexpr double intervalo_cobertura = 0.5;
constexpr double intervalo_ajuste = 1;
constexpr double intervalo_relatorio = 5;

double segundos(const plataforma::Instante& i) { return static_cast<double>(i.segundos) + i.nanos / 1e9; }

double relogio_quadro(JanelaWidget& j) { return segundos(j.relogio->monotonico()) - segundos(j.inicio); }

int64_t ou_zero(const std::optional<int64_t>& v) { return v.value_or(0); }

int32_t para_32(double v) { return numeros::saturar<int32_t>(v); }

bool testar_cobertura(JanelaWidget& j) {
  if (!j.quadro_apresentado || !j.layout || !j.config.coberto || j.config.em_cima) return false;
  const auto& l = *j.layout;
  const double X = static_cast<double>(ou_zero(j.config.x)), Y = static_cast<double>(ou_zero(j.config.y));
  const double R = l.raio;
  std::vector<Ponto> pontos{{para_32(X), para_32(Y)},
                            {para_32(X - 0.8 * R), para_32(Y)},
                            {para_32(X + 0.8 * R), para_32(Y)},
                            {para_32(X), para_32(Y - 0.8 * R)},
                            {para_32(X), para_32(Y + 0.8 * R)}};
  const double ox = X - static_cast<double>(l.ancora_x), oy = Y - static_cast<double>(l.ancora_y);
  auto bloco = [&](int64_t bx, int64_t by, int64_t bw, int64_t bh) {
    for (double f : {0.1, 0.35, 0.65, 0.9})
      pontos.push_back({para_32(ox + static_cast<double>(bx) + f * static_cast<double>(bw)),
                        para_32(oy + static_cast<double>(by) + static_cast<double>(bh) / 2)});
  };
  if (l.tem_letra && !j.motor.linhas.empty()) bloco(l.letra_x, l.letra_y, l.letra_largura, l.letra_altura);
  if (l.tem_titulo && !j.est.titulo.empty()) bloco(l.titulo_x, l.titulo_y, l.titulo_largura, l.titulo_altura);
  for (const auto& p : pontos)
    if (!j.plataforma->outra_janela_em(p)) return false;
  return true;
}

}  // namespace

void enviar_ritmo(JanelaWidget& j, int64_t ms) {
  if (std::abs(ms - j.ultimo_ritmo) <= 3) return;
  j.ultimo_ritmo = ms;
  j.enviar(json::Valor{{"t", "ritmo"}, {"ms", ms}});
}

void enviar_posicao(JanelaWidget& j) {
  auto ou_nulo = [](const std::optional<int64_t>& v) { return v ? json::Valor(*v) : json::Valor(nullptr); };
  j.enviar(json::Valor{{"t", "pos"},
                       {"x", ou_nulo(j.config.x)},
                       {"y", ou_nulo(j.config.y)},
                       {"canto", j.config.canto},
                       {"movido", j.config.movido}});
}

void fixar_dono(JanelaWidget& j) {
  if (j.plataforma) j.plataforma->fixar_dono(j.config.em_cima);
  j.dono_aplicado = true;
}

void posicionar(JanelaWidget& j) {
  auto& c = j.config;
  const Ponto ancora{static_cast<int32_t>(static_cast<uint32_t>(ou_zero(c.x))),
                     static_cast<int32_t>(static_cast<uint32_t>(ou_zero(c.y)))};
  const auto a = j.plataforma->area_trabalho(ancora);
  const double dpi = j.plataforma->dpi();
  const auto l =
      calcular_layout(c, c.tam / 100 * dpi / 96,
                      Limites{static_cast<double>(a.direita - a.esquerda), static_cast<double>(a.base - a.topo)});
  int64_t X = ou_zero(c.x), Y = ou_zero(c.y);
  if (c.canto.size() == 2) {
    const int64_t margem = numeros::saturar<int64_t>(dpi / 96 * 16);
    switch (c.canto[1]) {
      case 'c':
        X = numeros::saturar<int64_t>(
            std::floor(static_cast<double>(a.esquerda + a.direita - l.ext_esquerda - l.ext_direita) / 2));
        break;
      case 'd':
        X = a.direita - l.ext_direita - margem;
        break;
      case 'e':
        X = a.esquerda + margem - l.ext_esquerda;
        break;
      default:
        break;
    }
    switch (c.canto[0]) {
      case 'i':
        Y = a.base - l.ext_base - margem;
        break;
      case 'm':
        Y = numeros::saturar<int64_t>(std::floor(static_cast<double>(a.topo + a.base - l.ext_topo - l.ext_base) / 2));
        break;
      case 's':
        Y = a.topo + margem - l.ext_topo;
        break;
      default:
        break;
    }
  }
  X = std::max(a.esquerda - l.ext_esquerda, std::min(X, a.direita - l.ext_direita));
  Y = std::max(a.topo - l.ext_topo, std::min(Y, a.base - l.ext_base));
  const bool mudou = !c.x || !c.y || *c.x != X || *c.y != Y;
  c.x = X;
  c.y = Y;
  j.layout = l;
  if (mudou && !j.arrastando) enviar_posicao(j);
}

// Two channels at a time in one 32-bit word: red and blue times alpha fit
// 16 bits each, and the rounding division by 255 is the same per field as
// numeros::dividir_255, with no carry between them. One formula serves
// every alpha (it gives 0 for 0 and the colour itself for 255), and each
// row's end inside the bitmap is found once, so the inner loop has no
// branch: this runs on every frame.
namespace {

[[gnu::target_clones("avx2", "default")]] void converter_linha(const uint8_t* __restrict s, uint8_t* __restrict p,
                                                               size_t n) {
  auto dividir_255_pares = [](uint32_t t) {
    const uint32_t u = t + 0x0080'0080u;
    return ((u + ((u >> 8) & 0x00ff'00ffu)) >> 8) & 0x00ff'00ffu;
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t px;
    std::memcpy(&px, s + i * 4, 4);  // R, G, B, A from the low byte up
    const uint32_t A = px >> 24;
    const uint32_t rb = dividir_255_pares((px & 0x00ff'00ffu) * A);
    const uint32_t g = dividir_255_pares(((px >> 8) & 0xffu) * A);
    const uint32_t saida = (A << 24) | ((rb & 0xffu) << 16) | (g << 8) | (rb >> 16);  // B, G, R, A
    std::memcpy(p + i * 4, &saida, 4);
  }
}

#if defined(__x86_64__)
// Four pixels' sixteen channels times their alphas (255 for the alpha
// itself), divided by 255.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i quatro_premultiplicados(const uint8_t* q) {
  // Each pixel's alpha word into its three colour words, 255 into its own.
  const __m256i alfas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1, 6, 7, 6, 7, 6, 7, -1,
                                         -1, 14, 15, 14, 15, 14, 15, -1, -1);
  const __m256i so_alfa = _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255);
  const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
  const __m256i a = _mm256_or_si256(_mm256_shuffle_epi8(c, alfas), so_alfa);
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// The same conversion eight pixels a step in 16-bit lanes: a channel times
// its alpha fits 16 bits, and the rounding division by 255 of t is
// ((t + 128) x 257) >> 16 for every product of two bytes, the high half of
// one 16-bit multiply. The alpha goes through the same multiply by 255,
// which gives it back. The same bytes as converter_linha.
[[gnu::target("avx2")]] void converter_linha_avx2(const uint8_t* __restrict s, uint8_t* __restrict p, size_t n) {
  // R, G, B, A to B, G, R, A within each pixel.
  const __m256i bgra = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                        10, 9, 8, 11, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The packing works within each half: pixels 0, 1, 4, 5 | 2, 3, 6, 7.
    const __m256i v = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(quatro_premultiplicados(s + i * 4), quatro_premultiplicados(s + i * 4 + 16)), 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i * 4), _mm256_shuffle_epi8(v, bgra));
  }
  converter_linha(s + i * 4, p + i * 4, n - i);
}
#endif

}  // namespace

void copiar_para_dib(std::span<uint8_t> bitmap, int64_t largura, const ImagemPil& imagem, int64_t coluna, int64_t linha,
                     std::optional<pil::Recorte> recorte) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
  const pil::Recorte c = recorte.value_or(pil::Recorte{0, 0, imagem.largura, imagem.altura});
  for (size_t r = c.y0; r < c.y1; ++r) {
    const size_t inicio =
        ((static_cast<size_t>(linha) + r - c.y0) * static_cast<size_t>(largura) + static_cast<size_t>(coluna)) * 4;
    if (inicio >= bitmap.size()) continue;
    const size_t n = std::min<size_t>(c.x1 - c.x0, (bitmap.size() - inicio) / 4);
#if defined(__x86_64__)
    if (avx2) {
      converter_linha_avx2(imagem.bytes.data() + (r * imagem.largura + c.x0) * 4, bitmap.data() + inicio, n);
      continue;
    }
#endif
    converter_linha(imagem.bytes.data() + (r * imagem.largura + c.x0) * 4, bitmap.data() + inicio, n);
  }
}

namespace {

// A bitmap of w x h, cleared when it had another size.
void ajustar_bitmap(JanelaWidget& j, int64_t w, int64_t h) {
  if (w == j.bitmap_largura && h == j.bitmap_altura) return;
  MemoriaBitmap* memoria = j.plataforma ? j.plataforma->memoria_bitmap() : nullptr;
  if (j.bitmap.get_allocator().memoria != memoria) j.bitmap = BitmapJanela(AlocadorBitmap{memoria});
  j.bitmap.assign(static_cast<size_t>(w * h * 4), 0);
  j.bitmap_largura = w;
  j.bitmap_altura = h;
}

// The region of the bitmap set to transparent, rows [y0, y1) of columns [x0, x1).
void limpar_no_bitmap(JanelaWidget& j, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 >= x1) return;
  for (int64_t y = y0; y < y1; ++y)
    std::memset(j.bitmap.data() + static_cast<size_t>((y * j.bitmap_largura + x0) * 4), 0,
                static_cast<size_t>((x1 - x0) * 4));
}

// The one layer that reaches the region (none when no layer does) and the
// part of it there; nothing when more than one does, or it is not RGBA.
struct CamadaUnica {
  const motor::CamadaWidget* camada = nullptr;
  perf::Regiao parte{};
};
std::optional<CamadaUnica> camada_unica(const std::vector<motor::CamadaWidget>& camadas, const perf::Regiao& g) {
  CamadaUnica u;
  for (const auto& c : camadas) {
    if (!c.imagem) continue;
    const perf::Regiao p{std::max(g.x0, c.x), std::max(g.y0, c.y),
                         std::min(c.x + static_cast<int64_t>(c.imagem->largura), g.x1),
                         std::min(c.y + static_cast<int64_t>(c.imagem->altura), g.y1)};
    if (p.x0 >= p.x1 || p.y0 >= p.y1) continue;
    if (u.camada || c.imagem->canais != 4) return std::nullopt;
    u = {&c, p};
  }
  return u;
}

// The region lies in a bitmap of the frame's size.
bool cabe_no_bitmap(const JanelaWidget& j, const LayoutWidget& l, const perf::Regiao& g) {
  return l.largura > 0 && l.altura > 0 && l.largura == j.bitmap_largura && l.altura == j.bitmap_altura && g.x0 >= 0 &&
         g.y0 >= 0 && g.x1 <= l.largura && g.y1 <= l.altura;
}

// A region only one layer reaches is that layer's pixels over transparency,
// which the blend leaves as they are (and a transparent pixel is all zeros
// once premultiplied): the layer goes straight into the bitmap and the rest
// of the region is cleared, with no composed picture between. True when it
// could be done so. A visual already drawn into the bitmap stays as it is.
bool entregar_camada_unica(JanelaWidget& j, const std::vector<motor::CamadaWidget>& camadas, const perf::Regiao& g,
                           bool visual_no_bitmap) {
  const auto u = camada_unica(camadas, g);
  if (!u) return false;
  if (!u->camada) {
    limpar_no_bitmap(j, g.x0, g.y0, g.x1, g.y1);
    return true;
  }
  const auto& parte = u->parte;
  limpar_no_bitmap(j, g.x0, g.y0, g.x1, parte.y0);
  limpar_no_bitmap(j, g.x0, parte.y0, parte.x0, parte.y1);
  limpar_no_bitmap(j, parte.x1, parte.y0, g.x1, parte.y1);
  limpar_no_bitmap(j, g.x0, parte.y1, g.x1, g.y1);
  if (visual_no_bitmap && u->camada->nome == "visual") return true;
  const auto& c = *u->camada;
  copiar_para_dib(j.bitmap, j.bitmap_largura, *c.imagem, parte.x0, parte.y0,
                  pil::Recorte{static_cast<size_t>(parte.x0 - c.x), static_cast<size_t>(parte.y0 - c.y),
                               static_cast<size_t>(parte.x1 - c.x), static_cast<size_t>(parte.y1 - c.y)});
  return true;
}

}  // namespace

bool apresentar(JanelaWidget& j, const ImagemPil& imagem, int32_t esquerda, int32_t topo, uint8_t opacidade,
                std::optional<perf::Regiao> sujo) {
  {
    perf::Etapa etapa("copiar");
    if (sujo) {
      copiar_para_dib(j.bitmap, j.bitmap_largura, imagem, sujo->x0, sujo->y0);
    } else {
      ajustar_bitmap(j, static_cast<int64_t>(imagem.largura), static_cast<int64_t>(imagem.altura));
      copiar_para_dib(j.bitmap, j.bitmap_largura, imagem, 0, 0);
    }
  }
  perf::Etapa etapa("UpdateLayered");
  return j.plataforma->atualizar(j.bitmap, j.bitmap_largura, j.bitmap_altura, esquerda, topo, opacidade, sujo);
}

bool apresentar_camadas(JanelaWidget& j, const std::vector<motor::CamadaWidget>& camadas, const LayoutWidget& l,
                        int32_t esquerda, int32_t topo, uint8_t opacidade, std::optional<perf::Regiao> sujo,
                        bool visual_no_bitmap) {
  if (l.largura > 0 && l.altura > 0) {
    if (!sujo) ajustar_bitmap(j, l.largura, l.altura);
    const perf::Regiao g = sujo.value_or(perf::Regiao{0, 0, l.largura, l.altura});
    bool feito = false;
    if (cabe_no_bitmap(j, l, g)) {
      perf::Etapa etapa("copiar");
      feito = entregar_camada_unica(j, camadas, g, visual_no_bitmap);
    }
    if (feito) {
      perf::Etapa etapa("UpdateLayered");
      return j.plataforma->atualizar(j.bitmap, j.bitmap_largura, j.bitmap_altura, esquerda, topo, opacidade, sujo);
    }
  }
  perf::compor_final(camadas, l, sujo, j.composto);
  return apresentar(j, j.composto, esquerda, topo, opacidade, sujo);
}

motor::LinhasDiretas linhas_no_bitmap(JanelaWidget& j) {
  return [&j](int64_t x, int64_t y, const ImagemPil& linha) {
    if (y < 0 || y >= j.bitmap_altura) return;
    const int64_t x0 = std::max<int64_t>(x, 0),
                  x1 = std::min(x + static_cast<int64_t>(linha.largura), j.bitmap_largura);
    if (x0 < x1)
      copiar_para_dib(j.bitmap, j.bitmap_largura, linha, x0, y,
                      pil::Recorte{static_cast<size_t>(x0 - x), 0, static_cast<size_t>(x1 - x), 1});
  };
}

uint32_t quadro(JanelaWidget& j) {
  const auto inicio_chamada = j.relogio->monotonico();
  auto ms_desde = [&](const plataforma::Instante& i) {
    return (segundos(j.relogio->monotonico()) - segundos(i)) * 1000;
  };
  const double agora = relogio_quadro(j);
  auto& c = j.config;

  // 1. Pointer.
  Ponto ponto = j.teste_ponto;
  bool esq = j.teste_esq == 1, dir = j.teste_dir;
  const bool teste = j.teste_esq != 2;
  if (!teste) {
    const auto p = j.plataforma->ponteiro();
    ponto = p.ponto;
    esq = p.esq;
    dir = p.dir;
  }
  const bool esq_antes = j.esq_antes, dir_antes = j.dir_antes;
  j.esq_antes = esq;
  j.dir_antes = dir;

  // 2, 3. Dragging and clicks.
  if (j.arrastando) {
    if (esq && ponto != j.ponto_arrasto) {
      c.x = ou_zero(c.x) + (ponto.x - j.ponto_arrasto.x);
      c.y = ou_zero(c.y) + (ponto.y - j.ponto_arrasto.y);
      c.canto = "livre";
      c.movido = true;
      j.ponto_arrasto = ponto;
      j.quadro_apresentado.reset();
    } else if (!esq) {
      j.arrastando = false;
      j.layout.reset();
      j.quadro_apresentado.reset();
      posicionar(j);
      enviar_posicao(j);
    }
  } else {
    const bool clique_esq = esq && !esq_antes, clique_dir = dir && !dir_antes;
    if ((clique_esq || clique_dir) && !c.travado && (teste || j.plataforma->propria_em(ponto))) {
      if (clique_esq) {
        j.arrastando = true;
        j.ponto_arrasto = ponto;
      } else {
        j.plataforma->menu_contexto(j, ponto);
      }
    }
  }

  // 4. Occlusion.
  if (agora - j.ultimo_teste_cobertura > intervalo_cobertura) {
    j.ultimo_teste_cobertura = agora;
    const bool coberto = testar_cobertura(j);
    if (coberto != j.encoberto)
      registrar(j, coberto ? "widget coberto por outra janela: parado" : "widget visível de novo");
    j.encoberto = coberto;
  }
  // 5, 6.
  if (agora - j.ultimo_ajuste > intervalo_ajuste) fixar_dono(j);
  if (j.encoberto && !j.arrastando) {
    if (agora - j.ultimo_ajuste > intervalo_ajuste) j.ultimo_ajuste = agora;
    enviar_ritmo(j, static_cast<int64_t>(periodo_coberto_ms));
    return static_cast<uint32_t>(periodo_coberto_ms);
  }

  // 7, 8.
  const auto inicio_desenho = j.relogio->monotonico();
  const double dt = std::min(agora - j.ultimo_quadro, 0.2);
  j.ultimo_quadro = agora;
  auto est = j.est;
  const auto cfg = c;
  if (est.tocando) est.pos += std::min(segundos(j.relogio->monotonico()) - segundos(j.ultimo_est), 10.0);

  // 9, 10.
  if (!j.layout || (!j.arrastando && agora - j.ultimo_ajuste > intervalo_ajuste)) posicionar(j);
  if (j.layout) {
    const auto& l = *j.layout;
    // 11, 12, 13. Into a bitmap of the frame's size, a visual drawn anew goes
    // row by row as it is finished, with no picture of its own between:
    // that is one picture the visual's size less to write and read back on
    // every frame. Offered while the visual showed alone: a frame whose
    // region shows more draws its visual twice.
    const bool bitmap_do_quadro = j.visual_sozinho && l.largura > 0 && l.altura > 0 && j.bitmap_largura == l.largura &&
                                  j.bitmap_altura == l.altura;
    const motor::LinhasDiretas no_bitmap = linhas_no_bitmap(j);
    const uint64_t versao = j.motor.versao_visual;
    motor::QuadroWidget desenhado =
        motor::desenhar_quadro(j.motor, {cfg, j.estilo, l, est, dt, agora, bitmap_do_quadro ? &no_bitmap : nullptr});
    bool visual_no_bitmap = j.motor.visual_direto && j.motor.versao_visual != versao;
    const uint8_t opacidade = desenhado.opacidade;
    const auto& camadas = desenhado.camadas;
    for (auto& p : j.motor.pendentes)
      j.enviar(json::Valor{{"t", "pede"}, {"chave", p.chave}, {"tipo", p.tipo}, {"dados", p.dados}});
    j.motor.pendentes.clear();

    // 14. Dirty tracking.
    std::map<std::string, CamadaAnterior, std::less<>> novas;
    auto anotar = [&] {
      novas.clear();
      for (const auto& k : camadas)
        novas[std::string(k.nome)] = {k.x, k.y, k.x + static_cast<int64_t>(k.imagem->largura),
                                      k.y + static_cast<int64_t>(k.imagem->altura), k.id};
    };
    anotar();
    const QuadroApresentado este{
        l.largura,       l.altura, l.ancora_x, l.ancora_y, ou_zero(c.x) - l.ancora_x, ou_zero(c.y) - l.ancora_y,
        j.motor.capa_id, opacidade};
    std::optional<perf::Regiao> sujo;
    bool apresentar_agora = true;
    if (j.quadro_apresentado && *j.quadro_apresentado == este) {
      std::optional<perf::Regiao> uniao;
      auto somar = [&](const CamadaAnterior& a) {
        if (!uniao) uniao = perf::Regiao{a.x0, a.y0, a.x1, a.y1};
        uniao->x0 = std::min(uniao->x0, a.x0);
        uniao->y0 = std::min(uniao->y0, a.y0);
        uniao->x1 = std::max(uniao->x1, a.x1);
        uniao->y1 = std::max(uniao->y1, a.y1);
      };
      for (const auto& [nome, a] : j.camadas_anteriores) {
        const auto it = novas.find(nome);
        if (it == novas.end() || it->second != a) {
          somar(a);
          if (it != novas.end()) somar(it->second);
        }
      }
      for (const auto& [nome, n] : novas)
        if (!j.camadas_anteriores.contains(nome)) somar(n);
      if (!uniao) {
        apresentar_agora = false;
      } else {
        uniao->x0 = std::max<int64_t>(uniao->x0, 0);
        uniao->y0 = std::max<int64_t>(uniao->y0, 0);
        uniao->x1 = std::min(uniao->x1, l.largura);
        uniao->y1 = std::min(uniao->y1, l.altura);
        sujo = uniao;
      }
    }
    // 15, 16.
    if (apresentar_agora) {
      // A visual that lives only in the bitmap goes as it is when it alone
      // shows in the region and was drawn this frame.
      // Else it is drawn again as a picture: the same pixels, so the region
      // found stays the one to present.
      const perf::Regiao g = sujo.value_or(perf::Regiao{0, 0, l.largura, l.altura});
      if (j.motor.visual_direto && !(visual_no_bitmap && cabe_no_bitmap(j, l, g) && camada_unica(camadas, g))) {
        desenhado.camadas = motor::renderizar(j.motor, cfg, j.estilo, l, est, true);
        anotar();
        visual_no_bitmap = false;
      }
      if (apresentar_camadas(j, camadas, l, static_cast<int32_t>(este.esquerda), static_cast<int32_t>(este.topo),
                             opacidade, sujo, visual_no_bitmap))
        j.quadro_apresentado = este;
      else
        j.quadro_apresentado.reset();
      j.camadas_anteriores = std::move(novas);
    }
    const auto visual = std::find_if(camadas.begin(), camadas.end(), [](const auto& k) { return k.nome == "visual"; });
    j.visual_sozinho =
        visual != camadas.end() &&
        camada_unica(camadas, {visual->x, visual->y, visual->x + static_cast<int64_t>(visual->imagem->largura),
                               visual->y + static_cast<int64_t>(visual->imagem->altura)})
            .has_value();
  }
  // 17.
  if (agora - j.ultimo_ajuste > intervalo_ajuste) {
    j.ultimo_ajuste = agora;
    fixar_dono(j);
  }
  // 18.
  perf::somar_tempo("quadro-total", ms_desde(inicio_desenho));
  if (const double total = ms_desde(inicio_chamada); total > 1000)
    registrar(j, fmt::format("um quadro do widget levou {:.1f}s", total / 1000));
  // 19. Timing report.
  ++j.quadros_contados;
  if (j.perf_ligado && agora - j.ultimo_relatorio > intervalo_relatorio && j.escrever_erro) {
    std::string texto = fmt::format("[{} quadros em {:.1f}s, custo medio {:.2f} ms]\n", j.quadros_contados,
                                    agora - j.ultimo_relatorio, j.custo_medio);
    const double n = static_cast<double>(j.quadros_contados);
    for (const auto& [nome, t] : perf::tabela_tempos())
      texto += fmt::format("  {:18} {:7.3f} ms/quadro  ({} chamadas)\n", nome, t.total_ms / n, t.chamadas);
    j.escrever_erro(texto);
    perf::tabela_tempos().clear();
    j.quadros_contados = 0;
    j.ultimo_relatorio = agora;
  }
  // 20. Pacing.
  const double custo = ms_desde(inicio_chamada);
  j.custo_medio += 0.1 * (custo - j.custo_medio);
  const bool animando = j.est.tocando || j.motor.nivel > 0 || j.arrastando;
  const double alvo = animando ? 1000 / std::max(c.fps, 10.0) : periodo_parado_ms;
  double periodo = std::max(alvo, 1.6 * j.custo_medio);
  if (std::isnan(periodo)) periodo = alvo;
  enviar_ritmo(j, numeros::saturar<int64_t>(periodo));
  return numeros::saturar<uint32_t>(std::max(periodo - custo, 4.0));
}

}  // namespace widget::janela
