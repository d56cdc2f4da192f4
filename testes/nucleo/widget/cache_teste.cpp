/*
 * Exercises the render side's asset cache without drawing anything. `pedir_asset` turns a type and
 * its data into a key and queues it once, and `receber_asset` checks the answer and stores it
 * under that key. `pedidos` remembers what was asked even after `pendentes` is emptied, so
 * whatever drops an asset must also forget its key, or it would never be requested again. The
 * later tests check this for overflow and for a change of cover.
 */
#include <gtest/gtest.h>

#include "apoio_render.h"

namespace {

TEST(CacheRender, EstadoNovo) {
  const auto r = widget::perf::novo_estado_render();
  EXPECT_TRUE(r.pendentes.empty());
  EXPECT_EQ(r.cor_destaque, (widget::motor::Cor{255, 154, 107}));
  EXPECT_EQ(r.capa_id, 0u);
  EXPECT_FALSE(r.visual);
}

TEST(CacheRender, PedidoUmaVezPorChave) {
  auto r = widget::perf::novo_estado_render();
  const json::Valor dados{{"texto", "a"}, {"larg", 10}};
  const auto k = widget::motor::pedir_asset(r, "titulo", dados);
  // The keys of the data come out sorted, `larg` before `texto`, so the order in which a caller
  // fills the data does not create a second request.
  EXPECT_EQ(k, "titulo:{\"larg\":10,\"texto\":\"a\"}");
  EXPECT_EQ(widget::motor::pedir_asset(r, "titulo", dados), k);
  ASSERT_EQ(r.pendentes.size(), 1u);
  EXPECT_EQ(r.pendentes[0].tipo, "titulo");
  EXPECT_EQ(r.pendentes[0].dados, dados);
  // Sent and emptied: still not asked again.
  r.pendentes.clear();
  widget::motor::pedir_asset(r, "titulo", dados);
  EXPECT_TRUE(r.pendentes.empty());
}

TEST(CacheRender, ReceberAssetErros) {
  struct Caso {
    const char* tipo;
    json::Valor h;
    std::string carga;
    // A "?" means that the asset must be refused but the wording is not checked.
    std::string erro;  // empty: accepted
  };
  // The payload must match the sizes in the header exactly. A 2 x 1 title needs 2 x 1 x 4 = 8
  // bytes, so 7 are refused. A cover of side 1 needs 4 bytes of colour and 1 of mask, 5 in all. A
  // null shadow counts as no shadow, but one with fields missing is an error.
  const std::vector<Caso> casos{
      {"titulo", {{"w", 2}, {"h", 1}}, std::string(8, 'x'), ""},
      {"titulo", {{"w", 2}, {"h", 1}}, std::string(7, 'x'), "?"},
      {"titulo", {{"w", 2.5}, {"h", 1}}, std::string(8, 'x'), "cabecalho"},
      {"titulo", {{"w", -1}, {"h", 1}}, "", "?"},
      {"titulo", json::Valor::array(), "", "cabecalho"},
      {"letra", {{"pal", json::Valor::array()}}, "", ""},
      {"letra", json::Valor::object(), "", "pal"},
      {"letra", {{"pal", {{{"w", 1}, {"h", 1}, {"x", 0}}}}}, "a", "cabecalho"},
      {"letra", {{"pal", {{{"w", 2}, {"h", 1}, {"x", 0}, {"y", -3}}}}}, "a", "?"},
      {"capa", {{"w", 1}}, std::string(5, 'x'), ""},
      {"capa", {{"w", 1}, {"sombra", nullptr}}, std::string(5, 'x'), ""},
      {"capa", {{"w", 1}, {"sombra", {{"w", 10}}}}, std::string(5, 'x'), "cabecalho"},
      {"capa", {{"w", 1}, {"sombra", {{"w", 1}, {"h", 1}, {"x", 0}, {"y", 0}}}}, std::string(8, 'x'), "?"},
      {"fonte", json::Valor::object(), "", "asset desconhecido: fonte"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.tipo) + " " + json::compacto(caso.h));
    auto r = widget::perf::novo_estado_render();
    const auto res = widget::motor::receber_asset(r, "k", caso.tipo, caso.h, caso.carga);
    if (caso.erro.empty()) {
      EXPECT_TRUE(res.has_value());
    } else {
      ASSERT_FALSE(res.has_value());
      if (caso.erro != "?") {
        EXPECT_EQ(res.error(), caso.erro);
      }
      // A refused asset leaves no trace in the caches, not even the parts that were valid.
      EXPECT_TRUE(r.titulos.empty() && r.letras.empty() && r.capas.empty());
    }
  }
}

TEST(CacheRender, PalavrasDaLetraComPadroes) {
  auto r = widget::perf::novo_estado_render();
  const json::Valor h{{"pal",
                       {{{"w", 2}, {"h", 1}, {"x", 3}, {"y", -4}, {"yb", 0.25}},
                        {{"w", 1}, {"h", 2}, {"x", 0}, {"y", 0}, {"th", "x"}}}},
                      {"junta", true}};
  // The four bytes are shared out in order: 2 x 1 takes "ab" and 1 x 2 takes "cd". In the second
  // word `th` is not a number, so it falls back to 0.5.
  ASSERT_TRUE(widget::motor::receber_asset(r, "k", "letra", h, "abcd").has_value());
  const auto& a = *r.letras.at("k");
  ASSERT_EQ(a.palavras.size(), 2u);
  EXPECT_TRUE(a.junta);
  EXPECT_EQ(a.palavras[0].mascara.bytes, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(a.palavras[1].mascara.bytes, (std::vector<uint8_t>{'c', 'd'}));
  EXPECT_EQ(a.palavras[0].y, -4);
  EXPECT_DOUBLE_EQ(a.palavras[0].yb, 0.25);
  EXPECT_DOUBLE_EQ(a.palavras[1].th, 0.5);
}

// The lyric cache holds 48 entries. One more empties it whole, the newcomer included, and forgets
// the lyric keys, while keys of other types stay.
TEST(CacheRender, TransbordoEsvaziaEEsquece) {
  auto r = widget::perf::novo_estado_render();
  const json::Valor vazio{{"pal", json::Valor::array()}};
  for (int i = 0; i < 48; ++i) {
    const auto k = widget::motor::pedir_asset(r, "letra", json::Valor{{"i", i}});
    ASSERT_TRUE(widget::motor::receber_asset(r, k, "letra", vazio, "").has_value());
  }
  EXPECT_EQ(r.letras.size(), 48u);
  const auto titulo = widget::motor::pedir_asset(r, "titulo", json::Valor{{"x", 1}});
  const auto k49 = widget::motor::pedir_asset(r, "letra", json::Valor{{"i", 49}});
  ASSERT_TRUE(widget::motor::receber_asset(r, k49, "letra", vazio, "").has_value());
  EXPECT_TRUE(r.letras.empty());
  // The title was asked for but never received, and its key still survives the overflow.
  EXPECT_EQ(r.pedidos, (std::set<std::string, std::less<>>{titulo}));
  r.pendentes.clear();
  // This key was asked for and answered in the loop above; it is queued again only because the
  // overflow forgot it.
  widget::motor::pedir_asset(r, "letra", json::Valor{{"i", 3}});
  EXPECT_EQ(r.pendentes.size(), 1u);
}

TEST(CacheRender, DefinirCapaEInvalidar) {
  auto r = widget::perf::novo_estado_render();
  const auto kc = widget::motor::pedir_asset(r, "capa", json::Valor{{"cid", 0}});
  apoio::receber_capa(r, kc, 2);
  const auto kt = widget::motor::pedir_asset(r, "titulo", json::Valor{{"x", 1}});
  ASSERT_TRUE(widget::motor::receber_asset(r, kt, "titulo", json::Valor{{"w", 1}, {"h", 1}}, "abcd").has_value());
  r.mapas_cor["m"] = widget::motor::compartilhar_imagem({});
  r.visual = widget::motor::compartilhar_imagem({});

  // Drops only what was derived from the assets: colour maps and the finished picture. Received
  // assets and their keys stay, so nothing has to be requested again.
  widget::motor::invalidar_cache(r);
  EXPECT_TRUE(r.mapas_cor.empty());
  EXPECT_FALSE(r.visual);
  EXPECT_EQ(r.titulos.size(), 1u);
  EXPECT_EQ(r.capas.size(), 1u);
  EXPECT_EQ(r.pedidos.size(), 2u);

  // A new cover makes the stored ones stale, so they go together with their request keys, while
  // the title and its key are kept.
  widget::motor::definir_capa(r, 7, {1, 2, 3});
  EXPECT_EQ(r.capa_id, 7u);
  EXPECT_EQ(r.cor_destaque, (widget::motor::Cor{1, 2, 3}));
  EXPECT_TRUE(r.capas.empty());
  EXPECT_EQ(r.pedidos, (std::set<std::string, std::less<>>{kt}));
}

TEST(CacheRender, ImagemEmCacheDevolveAAnterior) {
  std::map<std::string, widget::motor::Imagem, std::less<>> mapa;
  const auto a = widget::motor::compartilhar_imagem({});
  // Returns what the map held under the key before the call: nothing the first time, then `a`.
  EXPECT_FALSE(widget::motor::imagem_em_cache(mapa, "k", a));
  EXPECT_EQ(widget::motor::imagem_em_cache(mapa, "k", widget::motor::compartilhar_imagem({})), a);
}

}  // namespace
