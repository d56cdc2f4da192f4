/*
 * Builds the settings panel as one image over a crop of the View's background, publishes it as
 * layer 5 and replaces the hit list that goes with it. Static tables describe the rows of each
 * tab: a row names its document, its key and its kind of control, and drawing looks the value up
 * again on every call. Nothing here changes a setting; each control only leaves a target with a
 * code, and where needed a signed step, an option value or a tab number. Drawing uses coordinates
 * local to the panel, while the targets are stored in window coordinates.
 */
#include "nucleo/modo_view/painel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/busca.h"
#include "nucleo/letra/glifos.h"
#include "nucleo/modo_view/texto.h"
#include "nucleo/modo_view/unidades.h"

namespace modo_view {

namespace {

constexpr uint32_t cor_cartao = 0x1B1016;
constexpr uint32_t cor_borda = 0x4A323E;
constexpr uint32_t cor_pilula = 0x3A2630;
constexpr uint32_t cor_linhas = 0x281921;
constexpr uint32_t cor_ativa = 0xFA70A8;
constexpr uint32_t cor_desligada = 0x563F4A;
constexpr uint32_t cor_secundaria = 0xAA939E;
constexpr uint32_t cor_nota = 0x7C6670;
constexpr uint32_t branco = 0xFFFFFF;
// Copied raw over the first three of a pixel's four bytes, so the fourth keeps what the row box
// left there.
constexpr uint8_t separador[3] = {50, 40, 59};

enum class Controle { opcoes, passo, fonte, chave };

struct Opcao {
  const char* valor;
  const char* rotulo;
};

// One row of a tab. A row of kind opcoes must point to an array of exactly three options, because
// drawing indexes 0 to 2 without a null check; the other kinds leave the pointer null. The code is
// copied into each target the row creates.
struct Linha {
  const char* rotulo;
  const char* segunda;  // nullptr: none
  Controle controle;
  uint8_t codigo;
  std::string_view documento;
  const char* chave;
  bool porcento = false;
  const Opcao* opcoes = nullptr;
};

constexpr Opcao opcoes_view[3] = {{"esq", "Esquerda"}, {"centro", "Centro"}, {"dir", "Direita"}};
// Same stored values as for the View; only the label of "centro" differs. The value is compared
// with the document and put in the target, the label is only drawn.
constexpr Opcao opcoes_widget[3] = {{"esq", "Esquerda"}, {"centro", "Embaixo"}, {"dir", "Direita"}};

// The tables are built on first use and live until the process ends, so the returned reference
// stays valid. A tab number other than 1 or 2 falls back to the first table.
const std::vector<Linha>& linhas_da_aba(uint8_t aba) {
  static const std::vector<Linha> tela{
      {"Letra", nullptr, Controle::opcoes, 15, doc_modo_view, "pos", false, opcoes_view},
      {"Giro do VU", nullptr, Controle::passo, 16, doc_modo_view, "giro"},
      {"Sensibilidade", "das ondas no grave", Controle::passo, 17, doc_modo_view, "sens"},
  };
  static const std::vector<Linha> widget{
      {"Widget na área de trabalho", nullptr, Controle::chave, 21, doc_widget, "ligado"},
      {"Letra no widget", nullptr, Controle::chave, 22, doc_widget, "letra"},
      {"Letra", nullptr, Controle::opcoes, 23, doc_widget, "pos", false, opcoes_widget},
      {"Tamanho", nullptr, Controle::passo, 24, doc_widget, "tam", true},
      {"Travar", "o mouse atravessa o widget", Controle::chave, 25, doc_widget, "travado"},
  };
  // The font preview sits right below these rows: three rows end at 108 + 3 * 54 = 270 units and
  // the preview box starts at 284. A fourth row would end at 324 and run into it.
  static const std::vector<Linha> letra{
      {"Fonte", nullptr, Controle::fonte, 18, doc_letra, "fonte"},
      {"Tamanho", nullptr, Controle::passo, 19, doc_letra, "tam", true},
      {"MAIÚSCULAS", nullptr, Controle::chave, 20, doc_letra, "caixa"},
  };
  return aba == 1 ? widget : aba == 2 ? letra : tela;
}

const json::Valor& documento(const EstadoModoView& e, std::string_view nome) {
  if (nome == doc_widget) return e.cfg_widget;
  if (nome == doc_letra) return e.cfg_letra;
  return cfg_view(e);
}

// Drawing helper that holds only references, so the image and the target list must outlive it and
// may be moved away only after its last call.
struct Pintor {
  EstadoModoView& e;
  ImagemPil& q;
  double px, py;
  std::vector<AlvoPainel>& alvos;

  double u(double k) const { return un(e, k); }
  void texto(double x, double y, std::string_view t, std::string_view arquivo, double tamanho, uint32_t cor,
             int alinhar) {
    desenhar_texto(*e.fontes, q, x, y, t, arquivo, static_cast<float>(tamanho), cor, alinhar);
  }
  void ret(double x0, double y0, double x1, double y1, double r, uint32_t cor) {
    retangulo_com_borda(q, x0, y0, x1, y1, r, cor, 0);
  }
  void alvo(uint8_t codigo, double x0, double y0, double x1, double y1, int64_t passo = 0, std::string opcao = {},
            uint8_t aba = 0) {
    AlvoPainel a;
    a.codigo = codigo;
    a.aba = aba;
    a.passo = passo;
    a.opcao = std::move(opcao);
    // Shifted by the panel's origin, because estado_ponteiro compares targets with the pointer's
    // position in the window, not in the panel.
    a.x0 = px + x0;
    a.y0 = py + y0;
    a.x1 = px + x1;
    a.y1 = py + y1;
    alvos.push_back(std::move(a));
  }
};

// The font preview: the sample centred on x with its ascent-to-descent band
// centred on y.
void previa_fonte(EstadoModoView& e, ImagemPil& q, double x, double y) {
  const json::Valor& estilo = e.cfg_letra;
  const auto face = letra::fonte_por_nome(*e.fontes, texto_config(estilo, "fonte"));
  if (!face) return;
  const std::string_view amostra = ligado(estilo, "caixa") ? "LETRA DA MÚSICA" : "Letra da música";
  // The document holds a percentage: 150 gives 1.5 times the 28-unit base size.
  const float tamanho = static_cast<float>(un(e, 28) * numero_config(estilo, "tam") / 100);
  // Written as a negated comparison so that NaN is refused too. The upper limit bounds the mask
  // allocated below.
  if (!(tamanho > 0) || tamanho > 1024) return;
  const auto [asc, desc] = letra::medir_altura(*face, tamanho);
  const double w = letra::medir_texto(*face, tamanho, amostra);
  // Puts the middle of the band on y: with an ascent of 30 and a descent of 10 the baseline lies
  // 10 below y, and the band runs from 20 above to 20 below.
  const double base = y + std::round((asc - desc) / 2.0);
  const double esq = x - w / 2;
  // Margin on each side of the mask for glyph parts that reach past the measured box.
  const int64_t pad = numeros::saturar<int64_t>(std::ceil(tamanho)) + 2;
  const int64_t mx = numeros::saturar<int64_t>(std::floor(esq)) - pad;
  const int64_t my = numeros::saturar<int64_t>(std::floor(base - 1.3 * tamanho)) - pad;
  // The height covers 1.3 sizes above the baseline and 0.6 below, hence 1.9, plus the margin
  // twice.
  letra::Mascara m(numeros::saturar<size_t>(std::ceil(w)) + 2 * static_cast<size_t>(pad),
                   numeros::saturar<size_t>(1.9 * tamanho) + 2 * static_cast<size_t>(pad));
  // The mask sits on whole pixels, so the fraction is passed on to the glyphs: a left edge of
  // 100.4 with a margin of 30 gives a mask at 70 and text starting at 30.4 inside it.
  letra::rasterizar_glifos(m, *face, tamanho, amostra, static_cast<float>(esq - static_cast<double>(mx)),
                           static_cast<float>(base - static_cast<double>(my)));
  pintar_mascara(q, m.bytes, m.largura, m.altura, mx, my, branco);
}

}  // namespace

std::string nota_painel() { return "Com a letra ligada, o nome da música vai ao " + letra::host_padrao() + "."; }

void desenhar_painel(EstadoModoView& e) {
  if (!e.fundo) return;
  const double pw = un(e, 440), ph = un(e, 428), xr = pw - un(e, 30);
  // Rounded down to a whole pixel so that the crop, the published layer and the targets share the
  // same origin.
  const double px = std::floor((static_cast<double>(e.largura) - pw) / 2);
  const double py = std::floor((static_cast<double>(e.altura) - ph) / 2);
  // Starting from the background keeps the picture behind the card visible outside its rounded
  // corners.
  ImagemPil q = recortar(*e.fundo, numeros::saturar<int64_t>(px), numeros::saturar<int64_t>(py),
                         static_cast<size_t>(pw), static_cast<size_t>(ph));
  std::vector<AlvoPainel> alvos;
  Pintor p{e, q, px, py, alvos};
  retangulo_com_borda(q, 0, 0, pw, ph, p.u(20), cor_cartao, (cor_borda << 8) | 1);

  // Header.
  p.texto(p.u(22), p.u(30), "Configurações", "segoeuib.ttf", p.u(17), branco, 0);
  desenhar_glifo(e, q, pw - p.u(30), p.u(30), 0xE8BB, static_cast<float>(p.u(11)), cor_secundaria);
  // A 32-unit square centred on the glyph (14 to 46 around 30), far larger than the 11-unit glyph
  // itself.
  p.alvo(12, pw - p.u(46), p.u(14), pw - p.u(14), p.u(46));

  // Tabs.
  const double yt = p.u(76);
  p.ret(p.u(16), yt - p.u(17), p.u(16) + pw - p.u(32), yt + p.u(17), p.u(17), cor_pilula);
  // The bar is inset 16 units on each side and its tabs 3 more: (440 - 32 - 6) / 3 = 134 units per
  // tab.
  const double larg_aba = (pw - p.u(32) - p.u(6)) / 3;
  constexpr const char* abas[3] = {"Tela", "Widget", "Letra"};
  for (uint8_t k = 0; k < 3; ++k) {
    const double x0 = p.u(16) + p.u(3) + k * larg_aba, x1 = x0 + larg_aba;
    const bool sel = e.aba == k;
    if (sel) p.ret(x0, yt - p.u(14), x1, yt + p.u(14), p.u(14), cor_ativa);
    p.texto((x0 + x1) / 2, yt, abas[k], "segoeuib.ttf", p.u(13), sel ? branco : cor_secundaria, 1);
    // The three tabs share code 14; the last argument tells them apart.
    p.alvo(14, x0, yt - p.u(14), x1, yt + p.u(14), 0, {}, k);
  }

  // Rows.
  const auto& linhas = linhas_da_aba(e.aba);
  const double topo_linhas = p.u(108), alt_linha = p.u(54);
  p.ret(p.u(16), topo_linhas, pw - p.u(16), topo_linhas + static_cast<double>(linhas.size()) * alt_linha, p.u(14),
        cor_linhas);
  for (size_t i = 0; i < linhas.size(); ++i) {
    const Linha& l = linhas[i];
    const double topo = topo_linhas + static_cast<double>(i) * alt_linha;
    const double yc = topo + std::floor(alt_linha / 2);
    // A one-pixel line between rows, so the first row has none. The bounds checks keep the direct
    // writes inside the image buffer.
    if (i > 0) {
      const int64_t y = numeros::saturar<int64_t>(topo);
      const int64_t xa = numeros::saturar<int64_t>(p.u(32));
      const int64_t xb = numeros::saturar<int64_t>(std::min(pw - p.u(32), pw - 1));
      if (y >= 0 && static_cast<size_t>(y) < q.altura)
        for (int64_t x = std::max<int64_t>(xa, 0); x <= xb && static_cast<size_t>(x) < q.largura; ++x)
          std::copy_n(separador, 3, &q.bytes[(static_cast<size_t>(y) * q.largura + static_cast<size_t>(x)) * 4]);
    }
    if (l.segunda) {
      p.texto(p.u(32), yc - p.u(8), l.rotulo, "segoeui.ttf", p.u(14), branco, 0);
      p.texto(p.u(32), yc + p.u(10), l.segunda, "segoeui.ttf", p.u(11), cor_secundaria, 0);
    } else {
      p.texto(p.u(32), yc, l.rotulo, "segoeui.ttf", p.u(14), branco, 0);
    }
    const json::Valor& doc = documento(e, l.documento);
    switch (l.controle) {
      case Controle::opcoes: {
        const double x0 = xr - p.u(246);
        p.ret(x0, yc - p.u(17), xr, yc + p.u(17), p.u(17), cor_pilula);
        // Three pills of 80 units each: 246 less a 3-unit inset at both ends, divided by 3.
        const double larg = (p.u(246) - p.u(6)) / 3;
        const std::string atual = texto_config(doc, l.chave);
        for (int k = 0; k < 3; ++k) {
          const double c0 = x0 + p.u(3) + k * larg, c1 = c0 + larg;
          // A stored value that matches none of the three leaves every pill unselected.
          const bool sel = atual == l.opcoes[k].valor;
          if (sel) p.ret(c0, yc - p.u(14), c1, yc + p.u(14), p.u(14), cor_ativa);
          p.texto((c0 + c1) / 2, yc, l.opcoes[k].rotulo, "segoeuib.ttf", p.u(13), sel ? branco : cor_secundaria, 1);
          p.alvo(l.codigo, c0, yc - p.u(14), c1, yc + p.u(14), 0, l.opcoes[k].valor);
        }
        break;
      }
      case Controle::passo:
      case Controle::fonte: {
        const bool fonte = l.controle == Controle::fonte;
        const double x0 = xr - (fonte ? p.u(200) : p.u(118));
        p.ret(x0, yc - p.u(16), xr, yc + p.u(16), p.u(16), cor_pilula);
        const double yg = fonte ? yc - p.u(1) : yc;
        const double tg = fonte ? p.u(20) : p.u(17);
        p.texto(x0 + p.u(16), yg, fonte ? "\u2039" : "\u2212", "segoeui.ttf", tg, branco, 1);
        p.texto(xr - p.u(16), yg, fonte ? "\u203A" : "+", "segoeui.ttf", tg, branco, 1);
        const std::string valor =
            fonte ? texto_config(doc, l.chave)
                  : fmt::format("{}{}", numeros::saturar<int64_t>(numero_config(doc, l.chave)), l.porcento ? "%" : "");
        p.texto((x0 + xr) / 2, yc, valor, "segoeuib.ttf", p.u(13), branco, 1);
        // The left target carries the negative step and the right one the positive: 10 for
        // numbers, 1 for the font, whose value is a name.
        const int64_t passo = fonte ? 1 : 10;
        p.alvo(l.codigo, x0 + p.u(2), yc - p.u(14), x0 + p.u(30), yc + p.u(14), -passo);
        p.alvo(l.codigo, xr - p.u(30), yc - p.u(14), xr - p.u(2), yc + p.u(14), passo);
        break;
      }
      case Controle::chave: {
        const bool on = ligado(doc, l.chave);
        p.ret(xr - p.u(44), yc - p.u(12), xr, yc + p.u(12), p.u(12), on ? cor_ativa : cor_desligada);
        // The knob centre is 12 units from the track's right end when on, and 32 when off, which
        // is 12 from the left end of the 44-unit track. With a radius of 9, both leave a 3-unit
        // gap.
        const double kx = on ? xr - p.u(12) : xr - p.u(32), r = p.u(9);
        p.ret(kx - r, yc - r, kx + r, yc + r, r, branco);
        p.alvo(l.codigo, xr - p.u(46), yc - p.u(14), xr + p.u(2), yc + p.u(14));
        break;
      }
    }
  }
  if (e.aba == 2) {
    p.ret(p.u(16), p.u(284), pw - p.u(16), p.u(380), p.u(14), cor_linhas);
    // 332 is the middle of the box, which spans 284 to 380.
    previa_fonte(e, q, pw / 2, p.u(332));
  }
  p.texto(pw / 2, ph - p.u(20), nota_painel(), "segoeui.ttf", p.u(11), cor_nota, 1);
  // Covers the whole panel and is appended last, so a front-to-back search meets the controls
  // first. estado_ponteiro gives it neither a hand cursor nor a highlight.
  p.alvo(13, 0, 0, pw, ph);
  // The image is moved out here, so all drawing must be finished. The target list is replaced even
  // when there is no window to publish to.
  if (e.janela) e.janela->definir_camada(5, publicar_imagem(std::move(q), px, py, e.escala));
  e.alvos_painel = std::move(alvos);
}

}  // namespace modo_view
