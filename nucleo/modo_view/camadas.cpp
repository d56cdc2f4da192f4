/*
 * Composes two window layers, each painted on an opaque crop of the prepared background and then
 * handed to the window. The lyric path picks the line for the playback position, lays its words
 * out when text or style changes, merges them into one mask and paints shadow, glow and letters
 * from it. The progress path draws rail, fill, knob and times from the playback position or a drag
 * under way. Keys kept in EstadoModoView let a call end early; a change outside a key, such as a
 * new background, repaints nothing by itself.
 */
#include "nucleo/modo_view/camadas.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/caracteres.h"
#include "nucleo/modo_view/texto.h"
#include "nucleo/modo_view/unidades.h"
#include "nucleo/widget/motor.h"

namespace modo_view {

namespace {

// Red sits in the low byte: 0x10060A is red 10, green 6, blue 16.
constexpr uint32_t cor_sombra = 0x10060A;
constexpr uint32_t cor_trilho = 0x78646E;
constexpr uint32_t cor_tocado = 0xEC7ECD;
// Packed for retangulo_com_borda: the ring colour moves up to bits 8..31 and bit 0 turns the ring
// on.
constexpr uint32_t borda_botao = (0xFF7BB0u << 8) | 1;
// Seconds one word takes to rise to its place.
constexpr double subida_palavra = 0.28;

// Counts runs of non-space characters, so repeated or outer spaces add nothing: " a  b " gives 2
// and a blank text 0. The loop has no increment because proximo_caractere moves `i` past the
// character it decodes.
size_t contar_palavras(std::string_view texto) {
  size_t n = 0;
  bool em_palavra = false;
  for (size_t i = 0; i < texto.size();) {
    const bool espaco = letra::eh_espaco(letra::proximo_caractere(texto, i));
    if (!espaco && !em_palavra) ++n;
    em_palavra = !espaco;
  }
  return n;
}

std::string texto_chave_faixa(const std::optional<ChaveFaixa>& f) {
  return f ? fmt::format("{}|{}|{}", f->titulo, f->artista, f->duracao) : std::string();
}

ImagemPil peca_fundo(const EstadoModoView& e, const LayoutView& l) {
  return recortar(*e.fundo, l.letra_x, l.letra_y, static_cast<size_t>(std::max<int64_t>(l.letra_largura, 1)),
                  static_cast<size_t>(std::max<int64_t>(l.letra_altura, 1)));
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Minutes never roll over into hours: 3725 gives "62:05".
std::string tempo_texto(int64_t segundos) { return fmt::format("{}:{:02}", segundos / 60, segundos % 60); }

// Two hex digits a channel, packed with red lowest: "#ff8000" gives 255, 128, 0 and so 0x0080FF.
uint32_t cor_letra(std::string_view cor, uint32_t destaque) {
  if (cor == "capa") return destaque;
  if (cor.size() >= 7) {
    uint32_t rgb[3];
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const int a = hex(cor[1 + 2 * k]), b = hex(cor[2 + 2 * k]);
      ok = a >= 0 && b >= 0;
      // A bad digit makes this value meaningless, but `ok` is already false, so it is never
      // returned.
      rgb[k] = static_cast<uint32_t>(a * 16 + b);
    }
    if (ok) return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
  }
  return 0xFFFFFF;
}

void desenhar_letra(EstadoModoView& e) {
  const LayoutView& l = e.atual;
  if (l.tipo != 1 || !e.fundo || e.inicio.tipo != 2 || !e.janela) return;
  auto publicar = [&](ImagemPil imagem) {
    e.janela->definir_camada(3, publicar_imagem(std::move(imagem), static_cast<double>(l.letra_x),
                                                static_cast<double>(l.letra_y), e.escala));
  };
  if (e.linhas.empty()) {
    // Publishes the bare background once, which wipes the last line shown. Keys of real lines
    // contain '|', so none can equal this one.
    if (e.chave_letra != "vazia") {
      e.chave_letra = "vazia";
      publicar(peca_fundo(e, l));
    }
    return;
  }
  const json::Valor& estilo = e.cfg_letra;
  // The advance is in milliseconds, the position in seconds.
  const double t = e.midia.posicao + letra::adiantamento(estilo) / 1000;
  const auto atual = letra::linha_atual(e.linhas, e.midia.posicao, letra::adiantamento(estilo));
  const int64_t i = atual.indice ? static_cast<int64_t>(*atual.indice) : -1;
  const double s0 = atual.inicio, s1 = atual.fim;
  const size_t palavras = contar_palavras(atual.texto);
  // `tam` is a percentage: 40 px at 150 gives 60. A missing setting reads as 0 and ends at the
  // floor of 8.
  const int64_t tamanho = std::max<int64_t>(
      8, numeros::saturar<int64_t>(static_cast<double>(l.letra_tamanho) * numero_config(estilo, "tam") / 100));
  const double decorrido = t - s0, resta = s1 - t;
  // Delay between words: 70% of the line's time shared among them, at most 0.32 s. Ten words in 3
  // s get 0.21 s each; four would get 0.525 and are held to 0.32.
  const double passo = std::min(0.32, (s1 - s0) * 0.7 / static_cast<double>(std::max<size_t>(palavras, 1)));
  // The elapsed time enters the key only while something moves: during the rise and in the last
  // 0.25 s, when the line fades out. In between the key stays fixed and calls stop at the
  // comparison. The ten-word line above moves until 2.4 s and again from 2.75 s.
  const bool movendo = resta < 0.25 || (palavras > 0 && decorrido < static_cast<double>(palavras) * passo + 0.3);
  const std::string anim = movendo ? fmt::format("{:.2f}", decorrido) : std::string("parada");
  std::string chave = fmt::format("{}|{}|{}|{}|{}", i, texto_chave_faixa(e.faixa), json::texto_float(e.fade_letra),
                                  e.midia.capa_id, anim);
  if (chave == e.chave_letra) return;
  e.chave_letra = std::move(chave);
  ImagemPil imagem = peca_fundo(e, l);
  if (palavras > 0) {
    // Full opacity until 0.25 s before the end, then linear to 0 (0.1 s left gives 0.4), times the
    // overall lyric fade.
    const double f = std::min(std::max(4 * resta, 0.0), 1.0) * e.fade_letra;
    const std::string pos = texto_config(cfg_view(e), "pos");
    const std::string fonte = texto_config(estilo, "fonte");
    const bool caixa = ligado(estilo, "caixa");
    const std::string chave_estilo =
        fmt::format("{}|{}|{}|{}|{}|{}|{}", atual.texto, l.letra_largura, l.letra_altura, tamanho, pos, fonte, caixa);
    // Text is laid out again only when something that shapes the glyphs changes; animation frames
    // reuse the stored pieces. Colour, shadow and delays are applied later and so are not in this
    // key.
    if (chave_estilo != e.estilo_letra) {
      e.pecas_letra =
          letra::renderizar_texto(*e.fontes, fonte, caixa, static_cast<float>(l.letra_largura),
                                  static_cast<float>(l.letra_altura), static_cast<float>(tamanho), atual.texto, pos);
      e.estilo_letra = chave_estilo;
    }
    auto atrasos = widget::motor::quebrar_palavras(atual.texto, e.pecas_letra.size(), passo);
    // In "linha" mode the words start together.
    if (texto_config(estilo, "anim") == "linha") std::fill(atrasos.begin(), atrasos.end(), 0.0);
    const size_t lw = static_cast<size_t>(std::max<int64_t>(l.letra_largura, 1));
    const size_t lh = static_cast<size_t>(std::max<int64_t>(l.letra_altura, 1));
    ImagemPil mascara{std::vector<uint8_t>(lw * lh), lw, lh, 1};
    const double tam = static_cast<double>(tamanho);
    for (size_t k = 0; k < e.pecas_letra.size(); ++k) {
      const auto& peca = e.pecas_letra[k];
      if (!peca.mascara) continue;
      const double p = std::clamp((decorrido - atrasos[k]) / subida_palavra, 0.0, 1.0);
      // Cubic ease-out: halfway through the rise q is 0.875, so at size 40 the word sits 2 px
      // below its final place (18 * 0.125, rounded).
      const double q = 1 - std::pow(1 - p, 3);
      if (!(q > 0)) continue;
      const int64_t dy = numeros::saturar<int64_t>(std::round(0.45 * tam * (1 - q)));
      const auto& m = *peca.mascara;
      for (size_t r = 0; r < m.altura; ++r) {
        const int64_t y = peca.y + static_cast<int64_t>(r) + dy;
        if (y < 0 || y >= static_cast<int64_t>(lh)) continue;
        for (size_t c = 0; c < m.largura; ++c) {
          const int64_t x = peca.x + static_cast<int64_t>(c);
          if (x < 0 || x >= static_cast<int64_t>(lw)) continue;
          const uint8_t b = m.bytes[r * m.largura + c];
          if (!b) continue;
          uint8_t& alvo = mascara.bytes[static_cast<size_t>(y) * lw + static_cast<size_t>(x)];
          // Taking the maximum instead of a sum keeps overlapping pieces from growing brighter
          // than either one.
          alvo = std::max<uint8_t>(alvo, numeros::saturar<uint8_t>(std::min(255.0, b * q * f)));
        }
      }
    }
    const uint32_t cor = cor_letra(texto_config(estilo, "cor"), e.cor_destaque);
    const double sombra = numero_config(estilo, "sombra");
    if (sombra > 0) {
      ImagemPil sb = brilho_desfocado(mascara, 4, std::max(tam / 20, 1.0), lw, lh);
      // A setting of 50 keeps 70% of the blurred mask; higher values can pass 255 and are capped.
      for (auto& b : sb.bytes) b = numeros::saturar<uint8_t>(std::min(255.0, b * 0.7 * sombra / 50));
      pintar_mascara(imagem, sb.bytes, lw, lh, 0, std::max<int64_t>(tamanho / 18, 1), cor_sombra);
    }
    // A half-strength halo in the text's own colour. Painting order matters: shadow, halo, then
    // the sharp letters on top.
    ImagemPil brilho = brilho_desfocado(mascara, 4, 2.5, lw, lh);
    for (auto& b : brilho.bytes) b = static_cast<uint8_t>(b / 2);
    pintar_mascara(imagem, brilho.bytes, lw, lh, 0, 0, cor);
    pintar_mascara(imagem, mascara.bytes, lw, lh, 0, 0, cor);
  }
  publicar(std::move(imagem));
}

void desenhar_progresso(EstadoModoView& e) {
  if (!e.fundo || !e.janela) return;
  // During a drag the bar and the time follow the pointer's fraction, not the playback.
  const double pos = e.arrasto_busca ? e.fracao_arrasto * e.midia.duracao : e.midia.posicao;
  const double dur = e.midia.duracao;
  const double largura_barra = e.barra_x1 - e.barra_x0;
  const double p = dur > 0 ? std::clamp(pos / dur, 0.0, 1.0) : 0.0;
  const int64_t preenchido = numeros::saturar<int64_t>(std::floor(p * largura_barra));
  // The fill in whole pixels plus both times as integers: a step too small to change one of them
  // costs no redraw.
  const std::array<int64_t, 3> chave{preenchido, numeros::saturar<int64_t>(pos), numeros::saturar<int64_t>(dur)};
  if (e.chave_progresso == chave) return;
  e.chave_progresso = chave;
  // The crop reaches 56 units past each end of the bar, leaving room for the times. From here on x
  // is relative to the crop: a bar from 100 to 500 at scale 1 starts at 56 and ends at 456 of 512.
  const double x = e.barra_x0 - un(e, 56), y = static_cast<double>(e.altura) - un(e, 144);
  const size_t w = numeros::saturar<size_t>(std::max(un(e, 112) + largura_barra, 1.0));
  const size_t h = numeros::saturar<size_t>(std::max(un(e, 22), 1.0));
  ImagemPil q = recortar(*e.fundo, numeros::saturar<int64_t>(x), numeros::saturar<int64_t>(y), w, h);
  const double bx0 = un(e, 56), bx1 = e.barra_x1 - x;
  const double yc = std::floor(un(e, 22) / 2), r1 = un(e, 2), r2 = un(e, 7);
  const double fill = static_cast<double>(preenchido);
  retangulo_com_borda(q, bx0, yc - r1, bx1, yc + r1, r1, cor_trilho, 0);
  if (preenchido > 2) retangulo_com_borda(q, bx0, yc - r1, bx0 + fill, yc + r1, r1, cor_tocado, 0);
  // Painted after the rail and fill so that the knob covers the end of the fill.
  retangulo_com_borda(q, bx0 + fill - r2, yc - r2, bx0 + fill + r2, yc + r2, r2, 0xFFFFFF, borda_botao);
  const float t = static_cast<float>(un(e, 12));
  // Without a duration both times read 0:00; a negative position is raised to 0 before tempo_texto
  // sees it.
  const int64_t decorrido = dur > 0 ? numeros::saturar<int64_t>(std::max(pos, 0.0)) : 0;
  const int64_t total = dur > 0 ? numeros::saturar<int64_t>(dur) : 0;
  desenhar_texto(*e.fontes, q, bx0 - un(e, 14), yc, tempo_texto(decorrido), "segoeui.ttf", t, 0xFFFFFF, 2);
  desenhar_texto(*e.fontes, q, bx1 + un(e, 14), yc, tempo_texto(total), "segoeui.ttf", t, 0xFFFFFF, 0);
  e.janela->definir_camada(4, publicar_imagem(std::move(q), x, y, e.escala));
}

}  // namespace modo_view
