/*
 * Checks the pictures made on request for the widget: lyric pieces, titles and covers. Most tests
 * send a request through `responder_peca` and compare the JSON header and the raw payload with a
 * result built separately from the font functions. The last test runs `servidor_assets` on its own
 * thread, feeds it through one queue and reads the framed answers from another, which shows that
 * requests and new covers take effect in the order they were sent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "nucleo/comum/utf.h"
#include "nucleo/letra/glifos.h"
#include "nucleo/letra/layout.h"
#include "nucleo/widget/assets.h"
#include "testes/apoio/fontes_windows.h"
#include "testes/apoio/imagens.h"

namespace {

using json::Valor;

// The font cache is built from the font folder, so `pasta` has to be declared before `cache`.
struct Assets : ::testing::Test {
  apoio::PastaFontes pasta;
  letra::CacheFontes cache = pasta.cache();

  widget::MensagemWidget pedir(const std::string& tipo, const Valor& dados,
                               const std::optional<ImagemRgba>& capa = {}) {
    // Builds the key from the type and the compact data, so different data gives a different key.
    return widget::responder_peca(
        cache, capa, Valor{{"chave", tipo + ":" + json::compacto(dados)}, {"tipo", tipo}, {"dados", dados}});
  }
  widget::MensagemWidget titulo(const std::string& texto, int larg, int alt, double sombra = 0) {
    return pedir("titulo", Valor{{"texto", texto}, {"larg", larg}, {"alt", alt}, {"sombra", sombra}});
  }
  // The text drawn whole in one line, centred, on the title's baseline.
  std::string tinta_esperada(const std::string& texto, int larg, int alt) {
    // The font size is 55% of the height cut to a whole number, and at least 8. A height of 40
    // gives 22.
    const float tam = std::max(static_cast<float>(static_cast<int>(alt * 0.55)), 8.0f);
    const auto face = letra::carregar_fonte(cache, "segoeuib.ttf", 0);
    const auto trechos = letra::fontes_por_caractere(cache, texto, face);
    letra::Mascara m(static_cast<std::size_t>(larg), static_cast<std::size_t>(alt));
    // Measures all runs first to centre the line as a whole; each run then starts where the
    // previous one ended, even when a fallback font draws it.
    float x = (static_cast<float>(larg) - letra::medir_trechos(trechos, tam)) * 0.5f;
    for (const auto& t : trechos) {
      // The baseline lies 0.34 of the font size below the middle: for height 40 and size 22, 20 +
      // 7.48 = 27.48.
      letra::rasterizar_glifos(m, *t.fonte, tam, t.texto, x, tam * 0.34f + static_cast<float>(alt) * 0.5f);
      x += letra::medir_texto(*t.fonte, tam, t.texto);
    }
    return std::string(m.bytes.begin(), m.bytes.end());
  }
  // Keeps the fourth byte of each RGBA pixel, which makes the picture comparable with a
  // one-byte-per-pixel mask.
  static std::string alfa(const widget::MensagemWidget& m) {
    std::string a;
    for (std::size_t i = 3; i < m.payload.size(); i += 4) a.push_back(m.payload[i]);
    return a;
  }
  float largura_texto(const std::string& texto, float tam) {
    const auto face = letra::carregar_fonte(cache, "segoeuib.ttf", 0);
    return letra::medir_trechos(letra::fontes_por_caractere(cache, texto, face), tam);
  }
};

TEST_F(Assets, RespostaCopiaChaveETipo) {
  const Valor pedido{{"chave", "x:1"}, {"tipo", "xyz"}, {"dados", {{"a", 1}}}};
  const auto m = widget::responder_peca(cache, std::nullopt, pedido);
  // An unknown type is still answered, with the error in the header and no payload, so the
  // requester can match it to its key.
  EXPECT_EQ(m.json, (Valor{{"t", "asset"}, {"chave", "x:1"}, {"tipo", "xyz"}, {"h", {{"erro", "tipo xyz"}}}}));
  EXPECT_TRUE(m.payload.empty());
  // A missing `chave` is copied as null, a `tipo` that is not a text counts as empty.
  const auto n = widget::responder_peca(cache, std::nullopt, Valor{{"tipo", 5}});
  EXPECT_EQ(n.json, (Valor{{"t", "asset"}, {"chave", nullptr}, {"tipo", 5}, {"h", {{"erro", "tipo "}}}}));
}

TEST_F(Assets, LetraTrazAsPecasDoLayout) {
  const Valor dados{{"fonte", "Inter"},     {"larg", 400},         {"alt", 120},        {"tam", 30.5},
                    {"texto", "Olá mundo"}, {"alinhar", "centro"}, {"anim", "palavra"}, {"v", 3}};
  const auto m = pedir("letra", dados);
  const auto pecas = letra::renderizar_texto(cache, "Inter", false, 400, 120, 30.5f, "Olá mundo", "centro");
  const Valor& pal = m.json["h"]["pal"];
  ASSERT_EQ(pal.size(), pecas.size());
  ASSERT_FALSE(pecas.empty());
  std::string carga;
  for (std::size_t i = 0; i < pecas.size(); ++i) {
    ASSERT_TRUE(pecas[i].mascara);
    EXPECT_EQ(pal[i]["x"], pecas[i].x);
    EXPECT_EQ(pal[i]["w"], pecas[i].mascara->largura);
    EXPECT_EQ(pal[i]["th"], 0.5);
    EXPECT_EQ(pal[i]["yb"].get<double>(), static_cast<double>(pecas[i].base));
    // The masks follow each other in piece order with no separator; the widths and heights in the
    // header are what lets a reader split them.
    carga.append(pecas[i].mascara->bytes.begin(), pecas[i].mascara->bytes.end());
  }
  EXPECT_EQ(m.payload, carga);
  EXPECT_EQ(m.json["h"]["junta"], false);

  Valor linha = dados;
  linha["anim"] = "linha";
  linha["caixa"] = true;
  // With the line animation and `caixa` both set, the header asks for the pieces to be joined; the
  // word animation above did not.
  EXPECT_EQ(pedir("letra", linha).json["h"]["junta"], true);
}

TEST_F(Assets, DadosQueNaoSaoObjetoDaoOsPadroes) {
  const Valor lista = Valor::array({1, 2, 3});
  const auto l = pedir("letra", lista);
  // A list in place of the data object is treated as if every field were missing: no words for
  // lyrics, a 1 x 1 picture for a title.
  EXPECT_EQ(l.json["h"], (Valor{{"pal", Valor::array()}, {"junta", false}}));
  EXPECT_TRUE(l.payload.empty());
  const auto t = pedir("titulo", lista);
  EXPECT_EQ(t.json["h"], (Valor{{"w", 1}, {"h", 1}}));
  EXPECT_EQ(t.payload.size(), 4u);
}

TEST_F(Assets, TituloVazioEUmPixel) {
  const auto m = titulo("Faixa", 0, 0, 80);
  EXPECT_EQ(m.json["h"], (Valor{{"w", 1}, {"h", 1}}));
  EXPECT_EQ(m.payload.size(), 4u);
  // Negative and fractional sizes are truncated toward zero.
  EXPECT_EQ(pedir("titulo", Valor{{"larg", 30.9}, {"alt", -4}}).json["h"], (Valor{{"w", 30}, {"h", 1}}));
}

TEST_F(Assets, TituloQueCabeEDesenhadoInteiro) {
  const auto m = titulo("Faixa", 300, 40);
  EXPECT_EQ(m.payload.size(), 300u * 40 * 4);
  // Compares only the alpha, because without a shadow the text coverage is the only thing that
  // makes a pixel visible.
  EXPECT_EQ(alfa(m), tinta_esperada("Faixa", 300, 40));
  // Without a shadow every pixel is white text or the transparent dark layer.
  for (std::size_t i = 0; i < m.payload.size(); i += 4) {
    const auto a = static_cast<uint8_t>(m.payload[i + 3]);
    const std::string rgb = m.payload.substr(i, 3);
    if (a == 0)
      EXPECT_EQ(rgb, std::string("\x0a\x06\x10", 3));
    else
      EXPECT_EQ(rgb, std::string("\xff\xff\xff", 3));
  }
}

TEST_F(Assets, TituloLongoGanhaReticencias) {
  const int larg = 200, alt = 40;
  // The text may use the width less one font size: 200 - 22 = 178 pixels.
  const float tam = 22, disponivel = larg - tam;
  const std::string longo = "Uma música de título comprido demais para caber";
  // The longest prefix that fits with the ellipsis, measured independently.
  std::string esperado;
  // Counts characters and not bytes, since an accented letter takes two bytes in UTF-8 and a cut
  // between them would break the text. It stops at 4, the shortest prefix a title is cut to.
  for (std::size_t k = utf::contar_caracteres(longo); k >= 4; --k) {
    const std::string c = utf::prefixo_caracteres(longo, k) + "…";
    if (largura_texto(c, tam) <= disponivel) {
      esperado = c;
      break;
    }
  }
  ASSERT_FALSE(esperado.empty());
  // Holds only if `esperado` itself fits and is drawn uncut, so the two titles must match byte for
  // byte.
  EXPECT_EQ(titulo(longo, larg, alt).payload, titulo(esperado, larg, alt).payload);

  // Four characters that do not fit: the ellipsis is added, nothing removed.
  const float w4 = largura_texto("MMMM", tam);
  // Leaves at least one pixel less than the four letters need once the margin is taken off, so
  // they cannot fit.
  const int estreito = static_cast<int>(w4 + tam) - 1;
  EXPECT_EQ(alfa(titulo("MMMM", estreito, alt)), tinta_esperada("MMMM…", estreito, alt));
}

TEST_F(Assets, SombraDoTituloFicaAbaixoETemTeto) {
  const auto sem = titulo("Faixa", 200, 40, 0);
  const auto com = titulo("Faixa", 200, 40, 50);
  ASSERT_EQ(sem.payload.size(), com.payload.size());
  std::size_t sombreados = 0;
  for (std::size_t i = 0; i < sem.payload.size(); i += 4) {
    // Skips the pixels covered by text, where the alpha belongs to the letters and not to the
    // shadow.
    if (static_cast<uint8_t>(sem.payload[i + 3]) != 0) continue;
    const auto a = static_cast<uint8_t>(com.payload[i + 3]);
    EXPECT_LE(a, 150) << "150 x sombra/50 is the shadow's ceiling";
    sombreados += a != 0;
  }
  // Without this, a title drawn with no shadow at all would pass the ceiling check.
  EXPECT_GT(sombreados, 0u);
}

TEST_F(Assets, CapaSemCapaRecebidaEOMarcador) {
  const auto m = pedir("capa", Valor{{"forma", "redonda"}, {"r", 0}, {"m", 0}, {"sombra", 0}, {"cid", 0}});
  EXPECT_EQ(m.json["h"], (Valor{{"w", 8}, {"sombra", nullptr}}));
  // Four colour bytes per pixel followed by one mask byte per pixel: 256 + 64 = 320 for a side of
  // 8.
  ASSERT_EQ(m.payload.size(), 8u * 8 * 4 + 8 * 8);
  // Byte offset of the pixel at column 4, row 4 of an 8-wide picture: 36 x 4 = 144.
  const std::size_t centro = (4 * 8 + 4) * 4;
  EXPECT_EQ(m.payload.substr(centro, 3), std::string("\x2a\x16\x50", 3));  // (42, 22, 80)
}

// The same request is sent three times with a cover change between them. The answers must be the
// marker, the green cover and the marker again, since bytes that are not a picture discard the
// cover before them.
TEST(ServidorAssets, CapaNovaValeParaOsPedidosSeguintes) {
  apoio::PastaFontes pasta;
  plataforma::Sistema s;
  s.ambiente = pasta.ambiente;
  s.arquivos = pasta.arquivos;
  auto [assets, fila] = comum::canal<widget::PedidoAsset>();
  auto [escritor, saida] = comum::canal<std::string>();
  std::thread t(widget::servidor_assets, std::move(fila), escritor, s);
  // Leaves the thread's copy as the only sender of the answers.
  escritor = {};
  const Valor pede{{"t", "pede"}, {"chave", "capa:1"}, {"tipo", "capa"}, {"dados", {{"r", 4}, {"forma", "quadrada"}}}};
  const auto verde = apoio::png(apoio::lisa(16, 16, 0, 200, 0));
  assets.enviar(pede);
  assets.enviar(widget::NovaCapa{std::make_shared<const std::vector<uint8_t>>(verde)});
  assets.enviar(pede);
  assets.enviar(widget::NovaCapa{std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3})});
  assets.enviar(pede);
  // Must come before the join: while a sender exists the server keeps waiting for requests and the
  // join would never return.
  assets = {};
  t.join();  // ends once the asset queue has no sender left

  std::vector<std::string> cores;
  // The thread has ended, so every answer is already queued and an empty queue means there are no
  // more.
  while (auto q = saida.tentar_receber()) {
    std::size_t pos = 0;
    auto m = widget::ler_quadro([&](char* d, std::size_t n) {
      if (q->size() - pos < n) return false;
      std::memcpy(d, q->data() + pos, n);
      pos += n;
      return true;
    });
    ASSERT_TRUE(m);
    EXPECT_EQ(m->json["chave"], "capa:1");
    // Takes the centre colour, using the same offset as above, which assumes a side of 8.
    cores.push_back(m->payload.substr((4 * 8 + 4) * 4, 3));
  }
  const std::string marcador("\x2a\x16\x50", 3);
  EXPECT_EQ(cores, (std::vector<std::string>{marcador, std::string("\x00\xc8\x00", 3), marcador}))
      << "a cover that does not decode leaves none";
}

}  // namespace
