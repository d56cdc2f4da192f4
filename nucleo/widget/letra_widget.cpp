// The widget's current lyric line: chosen by playback time, its words rising
// and fading in one after another, a soft shadow, cropped and cached.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/caracteres.h"
#include "nucleo/widget/motor.h"

namespace widget::motor {

namespace {

// Seconds, like every time here. The last line has no successor to end it, so it gets this length.
constexpr double duracao_ultima_linha = 4;
constexpr double subida_palavra = 0.28;
constexpr double saida_linha = 0.25;
constexpr std::array<uint8_t, 3> cor_sombra{10, 6, 16};

// Counts characters, not bytes, and a run of spaces yields no empty word: "oi  mundo" gives {2,
// 5}.
std::vector<size_t> comprimentos_palavras(std::string_view texto) {
  std::vector<size_t> palavras;
  size_t atual = 0;
  for (size_t i = 0; i < texto.size();) {
    if (letra::eh_espaco(letra::proximo_caractere(texto, i))) {
      if (atual > 0) palavras.push_back(atual);
      atual = 0;
    } else {
      ++atual;
    }
  }
  if (atual > 0) palavras.push_back(atual);
  return palavras;
}

// Moves c towards alvo by m / 255: c 100, alvo 200 and m 51 give (204 * 100 + 51 * 200) / 255 =
// 120.
uint8_t misturar(uint8_t c, uint8_t alvo, uint8_t m) {
  return numeros::dividir_255((255u - m) * c + unsigned{m} * alvo);
}

// Rounds up only from the fraction th onwards: 2.6 gives 3 with th 0.5 and 2 with th 0.7. Using
// floor keeps the rule the same for negative positions.
int64_t rth(double z, double th) {
  const double piso = std::floor(z);
  return static_cast<int64_t>(piso) + (z - piso >= th ? 1 : 0);
}

size_t multiplo_4_acima(size_t v) { return (v + 3) & ~size_t{3}; }

ImagemPil desenhar_palavras(const AssetLetra& asset, std::string_view texto, size_t w, size_t h, double t,
                            double inicio, double fim, double passo, int64_t tamanho) {
  ImagemPil tela = pil::imagem_de_bytes(std::vector<uint8_t>(w * h), w, h, 1);
  const auto atrasos = quebrar_palavras(texto, asset.palavras.size(), passo);
  // Fades the whole line out over its last quarter second: 0.1 s before fim it is at 0.4. The
  // factor 4 matches saida_linha, which keeps the frames redrawing during that time; change both
  // together.
  const double sumico = std::min(std::max((fim - t) * 4, 0.0), 1.0);
  for (size_t k = 0; k < asset.palavras.size(); ++k) {
    const auto& p = asset.palavras[k];
    const double d = asset.junta ? 0 : atrasos[k];
    const double progresso = std::min(std::max((t - inicio - d) / subida_palavra, 0.0), 1.0);
    // Cubic ease-out: at half the progress a is already 0.875, so a word moves fast at first and
    // then settles.
    const double a = 1 - std::pow(1 - progresso, 3);
    if (a <= 0 || p.mascara.altura == 0) continue;
    const auto alfa = numeros::saturar<uint8_t>(a * 255 * sumico);
    // A word starts 0.45 * tamanho lower and rises. Both terms are rounded with the same
    // threshold, so at a = 1 they cancel and the word rests exactly at p.y.
    const int64_t topo = p.y + rth(p.yb + (1 - a) * static_cast<double>(tamanho) * 0.45, p.th) - rth(p.yb, p.th);
    for (size_t yy = 0; yy < p.mascara.altura; ++yy) {
      const int64_t cy = topo + static_cast<int64_t>(yy);
      if (cy < 0 || cy >= static_cast<int64_t>(h)) continue;
      for (size_t xx = 0; xx < p.mascara.largura; ++xx) {
        const uint8_t m = p.mascara.bytes[yy * p.mascara.largura + xx];
        const int64_t cx = p.x + static_cast<int64_t>(xx);
        // Words can reach outside the box while they rise, so each pixel is clipped here and each
        // row above.
        if (m == 0 || cx < 0 || cx >= static_cast<int64_t>(w)) continue;
        auto& c = tela.bytes[static_cast<size_t>(cy) * w + static_cast<size_t>(cx)];
        c = misturar(c, alfa, m);
      }
    }
  }
  return tela;
}

// Builds the shadow first, as alpha over a flat colour, then pastes the text on top. With sombra 0
// that alpha stays 0 and only the text shows.
ImagemPil pintar(const ImagemPil& recorte, motor::Cor cor, double sombra, int64_t tamanho) {
  const size_t w = recorte.largura, h = recorte.altura;
  std::vector<uint8_t> bytes(w * h * 4);
  for (size_t i = 0; i < w * h; ++i) std::copy(cor_sombra.begin(), cor_sombra.end(), &bytes[i * 4]);
  ImagemPil imagem = pil::imagem_de_bytes(std::move(bytes), w, h, 4);
  if (sombra != 0) {
    const double s = sombra / 50;
    // Shadow offset downwards, at least one pixel: tamanho 36 gives 2. Rows pushed past the bottom
    // wrap to the top, and the modulo keeps them inside the image even when it is lower than the
    // offset.
    const size_t j = static_cast<size_t>(std::max<int64_t>(tamanho / 18, 1)) % std::max<size_t>(h, 1);
    // The blur runs on a quarter-size copy and is scaled back up; rounding both sides up to a
    // multiple of 4 leaves no partial block at the edges.
    const size_t W = multiplo_4_acima(w), H = multiplo_4_acima(h);
    ImagemPil tela = pil::imagem_de_bytes(std::vector<uint8_t>(W * H), W, H, 1);
    for (size_t y = 0; y < h; ++y) std::copy_n(&recorte.bytes[y * w], w, &tela.bytes[((y + j) % h) * W]);
    const double raio = std::max(static_cast<double>(tamanho) / 20, 1.0);
    const ImagemPil borrada = pil::redimensionar(pil::desfocar(pil::reduzir_blocos(tela, 4), raio), W, H);
    // sombra 50 is the neutral strength, with alpha capped at 150. At 100 the cap is 300, so the
    // saturation to 255 below becomes the real limit.
    const double teto = std::trunc(150 * s);
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x) {
        const double v = std::min(std::trunc(borrada.bytes[y * W + x] * 1.15 * s), teto);
        imagem.bytes[(y * w + x) * 4 + 3] = numeros::saturar<uint8_t>(v);
      }
  }
  std::vector<uint8_t> texto(w * h * 4);
  for (size_t i = 0; i < w * h; ++i) {
    std::copy(cor.begin(), cor.end(), &texto[i * 4]);
    texto[i * 4 + 3] = recorte.bytes[i];
  }
  pil::colar(imagem, pil::imagem_de_bytes(std::move(texto), w, h, 4), 0, 0);
  return imagem;
}

}  // namespace

// Gives each word a start delay proportional to the characters before it. For "oi mundo" with
// passo 0.3 the second word waits 0.3 * 2 * 2 / 7, about 0.17 s. If the text splits into a number
// of words other than n, the delays are evenly spaced instead.
std::vector<double> quebrar_palavras(std::string_view texto, size_t n, double passo) {
  const auto comprimentos = comprimentos_palavras(texto);
  std::vector<double> atrasos(n);
  if (comprimentos.size() == n && n > 0) {
    double total = 0;
    for (auto c : comprimentos) total += static_cast<double>(c);
    double soma = 0;
    for (size_t k = 0; k < n; ++k) {
      atrasos[k] = passo * static_cast<double>(n) * soma / total;
      soma += static_cast<double>(comprimentos[k]);
    }
  } else {
    for (size_t k = 0; k < n; ++k) atrasos[k] = static_cast<double>(k) * passo;
  }
  return atrasos;
}

std::optional<CamadaWidget> camada_letra(EstadoRender& r, const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                         const janela::LayoutWidget& l, const EstadoWidget& est) {
  // 1, 2. The current line.
  const double t = est.pos + e.adiantar / 1000;
  int64_t i = -1;
  // Stops at the first line still to come, so linhas must be sorted by time. Before the first line
  // i stays -1 and the text is empty.
  for (size_t k = 0; k < r.linhas.size() && r.linhas[k].tempo <= t; ++k) i = static_cast<int64_t>(k);
  std::string_view texto;
  double inicio = 0, fim = duracao_ultima_linha;
  if (i >= 0) {
    const auto idx = static_cast<size_t>(i);
    texto = r.linhas[idx].texto;
    inicio = r.linhas[idx].tempo;
    fim = idx + 1 < r.linhas.size() ? r.linhas[idx + 1].tempo : inicio + duracao_ultima_linha;
  }
  // 3 to 6.
  const int64_t tamanho =
      std::max<int64_t>(numeros::saturar<int64_t>(static_cast<double>(l.letra_tamanho) * e.tam / 100), 8);
  const size_t palavras = comprimentos_palavras(texto).size();
  // Spreads the words over 70% of the line's time, with at most 0.32 s per word: 7 words in 2 s
  // give 0.2, 5 words in 4 s would give 0.56 and get 0.32.
  const double passo = std::min((fim - inicio) * 0.7 / static_cast<double>(std::max<size_t>(palavras, 1)), 0.32);
  const Cor cor = modelo::ler_cor(e.cor, r.cor_destaque);
  // True during the fade-out, or until the last word has risen: its delay is below palavras *
  // passo, and 0.3 covers the 0.28 s of the rise.
  const bool animando =
      fim - t < saida_linha || (palavras > 0 && static_cast<double>(palavras) * passo + 0.3 > t - inicio);
  // While moving, the time in hundredths changes the key and forces a redraw; once settled the key
  // is constant and the stored image is reused.
  const std::string fase = animando ? fmt::format("{:.2f}", t - inicio) : std::string("parada");
  std::string faixa;
  if (r.faixa_letra)
    faixa = fmt::format("{}|{}|{}", r.faixa_letra->titulo, r.faixa_letra->artista, r.faixa_letra->duracao);
  // Whatever changes the picture must show up in this key. Font, size, shadow and animation are
  // represented only by e.v, so it has to change whenever they do.
  const std::string chave =
      fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{},{},{}|{}", i, faixa, e.v, l.letra_x, l.letra_y, l.letra_largura,
                  l.letra_altura, l.letra_tamanho, c.pos, cor[0], cor[1], cor[2], fase);
  if (r.chave_letra != chave) {
    // 7, 8. Requests for this line and the next.
    const std::string alinhar = c.pos == "centro" ? "centro" : c.pos == "esq" ? "dir" : "esq";
    auto dados = [&](std::string_view linha) {
      return json::Valor{{"texto", linha},   {"larg", l.letra_largura}, {"alt", l.letra_altura},
                         {"tam", tamanho},   {"alinhar", alinhar},      {"fonte", e.fonte},
                         {"caixa", e.caixa}, {"anim", e.anim},          {"v", e.v}};
    };
    std::shared_ptr<const AssetLetra> asset;
    if (!texto.empty()) {
      const auto k = pedir_asset(r, "letra", dados(texto));
      if (const auto it = r.letras.find(k); it != r.letras.end()) asset = it->second;
    }
    const auto seguinte = static_cast<size_t>(i + 1);
    if (seguinte < r.linhas.size() && !r.linhas[seguinte].texto.empty())
      pedir_asset(r, "letra", dados(r.linhas[seguinte].texto));
    // 9. Drawn once its asset arrives.
    if (!texto.empty() && !asset) return std::nullopt;
    // 10, 11.
    const auto w = static_cast<size_t>(std::max<int64_t>(l.letra_largura, 0));
    const auto h = static_cast<size_t>(std::max<int64_t>(l.letra_altura, 0));
    Imagem imagem;
    int64_t x0 = 0, y0 = 0;
    if (asset && w > 0 && h > 0) {
      const ImagemPil tela = desenhar_palavras(*asset, texto, w, h, t, inicio, fim, passo, tamanho);
      if (const auto caixa = pil::caixa_limite(tela)) {
        const auto pad = numeros::saturar<int64_t>(0.7 * static_cast<double>(tamanho) + 4);
        // Rounded down to a multiple of 4 so the shadow's 4-pixel blocks stay on one grid while
        // the crop changes between frames. With the left edge at 50 and tamanho 40, pad is 32 and
        // x0 goes from 18 to 16.
        x0 = std::max<int64_t>(static_cast<int64_t>(caixa->esquerda) - pad, 0) / 4 * 4;
        y0 = std::max<int64_t>(static_cast<int64_t>(caixa->topo) - pad, 0) / 4 * 4;
        const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(caixa->direita) + pad, l.letra_largura);
        const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(caixa->baixo) + pad, l.letra_altura);
        const auto cw = static_cast<size_t>(x1 - x0), ch = static_cast<size_t>(y1 - y0);
        std::vector<uint8_t> recorte(cw * ch);
        for (size_t y = 0; y < ch; ++y)
          std::copy_n(&tela.bytes[(static_cast<size_t>(y0) + y) * w + static_cast<size_t>(x0)], cw, &recorte[y * cw]);
        // 12.
        imagem =
            compartilhar_imagem(pintar(pil::imagem_de_bytes(std::move(recorte), cw, ch, 1), cor, e.sombra, tamanho));
      }
    }
    // 13.
    r.chave_letra = chave;
    r.imagem_letra = imagem;
    r.letra_x = x0;
    r.letra_y = y0;
  }
  if (!r.imagem_letra) return std::nullopt;
  return CamadaWidget{chave, "letra", r.imagem_letra, l.letra_x + r.letra_x, l.letra_y + r.letra_y};
}

}  // namespace widget::motor
