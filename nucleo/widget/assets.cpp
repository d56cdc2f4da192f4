/*
 * Renders the pictures the widget asks for and answers each request with a JSON header plus raw
 * pixel bytes. servidor_assets takes queue entries in order: a new cover replaces the current one,
 * and anything else goes to responder_peca, which picks a renderer by tipo before the encoded
 * answer goes to the writer. The renderers read parameters through tolerant helpers, so a missing
 * or mistyped value becomes an empty string, false or zero. The font cache and the cover are
 * locals of the thread body, so they need no lock, and a cover affects just the requests queued
 * after it.
 */
#include "nucleo/widget/assets.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/letra/capa.h"
#include "nucleo/letra/glifos.h"
#include "nucleo/letra/layout.h"
#include "nucleo/pil/pil.h"
#include "nucleo/widget/capa.h"

namespace widget {

namespace {

// A title line is a strip of the widget; a request beyond this side is
// drawn at this side rather than allocating whatever a broken peer asks.
constexpr uint64_t lado_maximo_titulo = 4096;
constexpr std::string_view fonte_titulo = "segoeuib.ttf";
constexpr std::string_view reticencias = "…";

// A non-object yields null here, including the null value responder_peca substitutes when a
// request has no dados; the helpers below treat it like a missing key.
const json::Valor* parametro(const json::Valor& dados, std::string_view chave) {
  return dados.is_object() ? json::membro(dados, chave) : nullptr;
}

std::string texto(const json::Valor& dados, std::string_view chave) {
  const json::Valor* v = parametro(dados, chave);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Only the JSON boolean true counts: the number 1 and the string "true" both give false.
bool so_verdadeiro(const json::Valor& dados, std::string_view chave) {
  const json::Valor* v = parametro(dados, chave);
  return v && *v == true;
}

double real(const json::Valor& dados, std::string_view chave) {
  const json::Valor* v = parametro(dados, chave);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

// Truncated toward zero; negative and NaN 0, beyond the range the largest.
uint64_t natural(const json::Valor& dados, std::string_view chave) {
  const json::Valor* v = parametro(dados, chave);
  if (!v || !v->is_number()) return 0;
  // Read directly, since passing through double would round integers above 2^53.
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  if (v->is_number_integer()) return static_cast<uint64_t>(std::max<int64_t>(v->get<int64_t>(), 0));
  return numeros::saturar<uint64_t>(v->get<double>());
}

// The payload is the pieces' masks back to back, one byte a pixel, in the order of pal. A reader
// finds each mask by adding up the w*h before it: after a 10x4 piece, the next one starts at byte
// 40. A piece without a mask keeps its entry with w and h 0 and adds no bytes, so the order must
// not change on one side alone.
std::pair<json::Valor, std::string> letra_asset(letra::CacheFontes& fontes, const json::Valor& dados) {
  const auto pecas =
      letra::renderizar_texto(fontes, texto(dados, "fonte"), so_verdadeiro(dados, "caixa"),
                              static_cast<float>(real(dados, "larg")), static_cast<float>(real(dados, "alt")),
                              static_cast<float>(real(dados, "tam")), texto(dados, "texto"), texto(dados, "alinhar"));
  json::Valor pal = json::Valor::array();
  std::string carga;
  for (const auto& p : pecas) {
    const uint64_t w = p.mascara ? p.mascara->largura : 0;
    const uint64_t h = p.mascara ? p.mascara->altura : 0;
    pal.push_back(json::Valor{
        {"x", p.x}, {"y", p.y}, {"w", w}, {"h", h}, {"yb", static_cast<double>(p.base)}, {"th", w != 0 ? 0.5 : 1.0}});
    if (p.mascara) carga.append(p.mascara->bytes.begin(), p.mascara->bytes.end());
  }
  const json::Valor* anim = parametro(dados, "anim");
  const bool junta = anim && anim->is_string() && anim->get_ref<const std::string&>() == "linha";
  return {json::Valor{{"pal", std::move(pal)}, {"junta", junta}}, std::move(carga)};
}

// Removes the last character (code point) of a UTF-8 text.
void tirar_ultimo(std::string& s) {
  // Continuation bytes have the form 10xxxxxx, so the loop goes on until it has removed a byte
  // that is not one. For "é" (C3 A9), A9 goes first and C3 ends the loop.
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// Draws the text into a mask, builds a shadow layer from that mask, then pastes white letters over
// the shadow. The result is RGBA, w*h*4 bytes, even when there is no text to draw.
std::pair<json::Valor, std::string> titulo_asset(letra::CacheFontes& fontes, const json::Valor& dados) {
  const uint64_t larg = std::min(natural(dados, "larg"), lado_maximo_titulo);
  const uint64_t alt = std::min(natural(dados, "alt"), lado_maximo_titulo);
  // At least 1, so a missing size still gives a one-pixel picture; the layout below keeps using
  // larg and alt as asked.
  const std::size_t w = std::max<uint64_t>(larg, 1);
  const std::size_t h = std::max<uint64_t>(alt, 1);
  // Letters take 55% of the height, truncated, and never less than 8: a height of 48 gives 26, a
  // height of 0 gives 8.
  const uint64_t s = std::max<uint64_t>(numeros::saturar<uint64_t>(static_cast<double>(alt) * 0.55), 8);
  const auto tam = static_cast<float>(s);

  letra::Mascara mascara(w, h);
  // Without the font the mask stays blank and the answer still has the announced size.
  if (const letra::Fonte face = letra::carregar_fonte(fontes, fonte_titulo, 0)) {
    // Leaves half a letter size free on each side: 400 wide at size 26 leaves 374. The comparison
    // comes first because larg - s is unsigned and would wrap.
    const double disponivel = larg < s ? 0.0 : static_cast<double>(larg - s);
    const auto medir = [&](const std::string& t) {
      return static_cast<double>(letra::medir_trechos(letra::fontes_por_caractere(fontes, t, face), tam));
    };
    std::string desenho = texto(dados, "texto");
    if (medir(desenho) > disponivel) {
      for (;;) {
        // Shortening stops at four characters, so a very narrow strip shows four and the ellipsis
        // even if they overflow.
        if (utf::contar_caracteres(desenho) < 5) break;
        if (medir(desenho + std::string(reticencias)) <= disponivel) break;
        tirar_ultimo(desenho);
      }
      desenho += reticencias;
    }
    const auto trechos = letra::fontes_por_caractere(fontes, desenho, face);
    const float total = letra::medir_trechos(trechos, tam);
    // Centred; a text wider than the strip gets a negative start and is cut equally on both sides.
    float x = (static_cast<float>(larg) - total) * 0.5f;
    const float y = tam * 0.34f + static_cast<float>(alt) * 0.5f;
    for (const auto& t : trechos) {
      if (!t.fonte) continue;
      letra::rasterizar_glifos(mascara, *t.fonte, tam, t.texto, x, y);
      x += letra::medir_texto(*t.fonte, tam, t.texto);
    }
  }

  // Shadow layer: dark, fully transparent unless a shadow is asked for.
  std::vector<uint8_t> fundo(w * h * 4);
  for (std::size_t i = 0; i < w * h; ++i) {
    fundo[i * 4] = 10;
    fundo[i * 4 + 1] = 6;
    fundo[i * 4 + 2] = 16;
  }
  const double sombra = real(dados, "sombra");
  if (sombra > 0) {
    const uint64_t d = std::max<uint64_t>(s / 18, 1);
    std::vector<uint8_t> deslocada(w * h, 0);
    // The shadow is the mask moved down d rows, its last d rows dropped. When the height does not
    // exceed d nothing is copied and the shadow stays empty.
    if (alt > d)
      std::copy_n(mascara.bytes.begin(), (h - d) * w, deslocada.begin() + static_cast<std::ptrdiff_t>(d * w));
    // The blur runs on a reduced copy, which is cheaper, and the result is scaled back to w by h;
    // its radius therefore counts reduced pixels.
    const ImagemPil pequena = pil::reduzir_blocos(pil::imagem_de_bytes(std::move(deslocada), w, h, 1), 4);
    const ImagemPil borrada =
        pil::redimensionar(pil::desfocar(pequena, std::max(static_cast<double>(s) / 20.0, 1.0)), w, h);
    // A sombra of 50 is the reference: k is 1 and alpha stops at 150. At 25 the limit is 75; at
    // 100 it would be 300 and is held at 255 to fit the byte.
    const double k = sombra / 50;
    const auto limite = [](double v) { return std::max<int64_t>(numeros::saturar<int64_t>(v), 0); };
    const int64_t teto = std::min<int64_t>(limite(150 * k), 255);
    for (std::size_t i = 0; i < w * h; ++i)
      fundo[i * 4 + 3] = static_cast<uint8_t>(std::min(limite(borrada.bytes[i] * 1.15 * k), teto));
  }
  std::vector<uint8_t> letras(w * h * 4);
  for (std::size_t i = 0; i < w * h; ++i) {
    letras[i * 4] = letras[i * 4 + 1] = letras[i * 4 + 2] = 255;
    letras[i * 4 + 3] = mascara.bytes[i];
  }
  ImagemPil resultado = pil::imagem_de_bytes(std::move(fundo), w, h, 4);
  pil::colar(resultado, pil::imagem_de_bytes(std::move(letras), w, h, 4), 0, 0);
  return {json::Valor{{"w", w}, {"h", h}}, std::string(resultado.bytes.begin(), resultado.bytes.end())};
}

std::pair<json::Valor, std::string> capa_asset(const std::optional<ImagemRgba>& capa, const json::Valor& dados) {
  auto c = capa_pedida(capa, dados);
  return {std::move(c.cabecalho), std::string(c.carga.begin(), c.carga.end())};
}

}  // namespace

CapaPreparada capa_pedida(const std::optional<ImagemRgba>& capa, const json::Valor& dados) {
  return preparar_capa(capa, texto(dados, "forma"), real(dados, "sombra"), so_verdadeiro(dados, "gira"),
                       real(dados, "r"), natural(dados, "m"));
}

MensagemWidget responder_peca(letra::CacheFontes& fontes, const std::optional<ImagemRgba>& capa,
                              const json::Valor& pedido) {
  // chave and tipo go back exactly as received, or null when absent, so the widget can match the
  // answer to its request.
  const json::Valor* chave = pedido.is_object() ? json::membro(pedido, "chave") : nullptr;
  const json::Valor* tipo = pedido.is_object() ? json::membro(pedido, "tipo") : nullptr;
  const json::Valor* d = pedido.is_object() ? json::membro(pedido, "dados") : nullptr;
  const json::Valor dados = d ? *d : json::Valor();
  // A tipo that is not a string becomes an empty name and ends in the erro branch.
  const std::string nome = tipo && tipo->is_string() ? tipo->get<std::string>() : std::string();

  std::pair<json::Valor, std::string> r;
  if (nome == "letra")
    r = letra_asset(fontes, dados);
  else if (nome == "titulo")
    r = titulo_asset(fontes, dados);
  else if (nome == "capa")
    r = capa_asset(capa, dados);
  else
    r.first = json::Valor{{"erro", "tipo " + nome}};

  MensagemWidget m;
  m.json = json::Valor{{"t", "asset"},
                       {"chave", chave ? *chave : json::Valor(nullptr)},
                       {"tipo", tipo ? *tipo : json::Valor(nullptr)},
                       {"h", std::move(r.first)}};
  m.payload = std::move(r.second);
  return m;
}

void servidor_assets(comum::Receptor<PedidoAsset> fila, comum::Emissor<std::string> escritor,
                     plataforma::Sistema sistema) {
  // The try surrounds the whole loop: an exception is logged and ends the server, not just the
  // request that raised it.
  try {
    letra::CacheFontes fontes(sistema);
    std::optional<ImagemRgba> capa;
    while (auto pedido = fila.receber()) {
      if (auto* nova = std::get_if<NovaCapa>(&*pedido)) {
        // Cleared first, so an entry without bytes means no cover from here on.
        capa.reset();
        if (nova->bytes && !nova->bytes->empty()) capa = letra::capa_quadrada(std::span<const uint8_t>(*nova->bytes));
        continue;
      }
      const auto m = responder_peca(fontes, capa, std::get<json::Valor>(*pedido));
      (void)escritor.enviar(codificar_mensagem(m.json, m.payload));
    }
  } catch (const std::exception& e) {
    erros::anotar(sistema, std::string("falha: ") + e.what());
  } catch (...) {
    erros::anotar(sistema, "falha: exceção desconhecida em assets do widget");
  }
}

}  // namespace widget
