// Applying a theme to the window's appearance, the volume-picture cache and
// the picture functions of the window's global.
#include <gtest/gtest.h>

#include "aparencia_gravadora.h"
#include "app/graficos/chamadas.h"
#include "app/graficos/tema.h"
#include "app/janela/raiz_gravadora.h"
#include "app/vinculo/estado_tela.h"

namespace {

using json::Valor;

// Needs no window: the theme code writes through two pointers into recorders. `tela` is declared
// after them, so it is destroyed before what it points to.
class Tema : public testing::Test {
 protected:
  Tema() {
    tela.aparencia = &aparencia;
    tela.raiz = &raiz;
  }
  void aplicar(const Valor& config) { graficos::aplicar_tema(tela, config); }
  // Text in the order red, green, blue, alpha: "#beb4ff00" is fully transparent.
  std::string cor(ui::Cor c) { return ui::texto_de_cor(c); }
  teste::AparenciaGravadora aparencia;
  app::janela::RaizGravadora raiz;
  app::vinculo::EstadoTela tela;
};

// The match is exact: a missing, null, numeric, empty or upper-case name falls back to theme 0.
TEST_F(Tema, NomesQueEscolhemCadaTema) {
  const std::pair<Valor, uint8_t> casos[] = {
      {Valor::object(), 0},           {Valor{{"tema", nullptr}}, 0}, {Valor{{"tema", 2}}, 0},
      {Valor{{"tema", ""}}, 0},       {Valor{{"tema", "CLARO"}}, 0}, {Valor{{"tema", "claro"}}, 2},
      {Valor{{"tema", "escuro"}}, 1},
  };
  for (const auto& [config, indice] : casos) {
    // 255 is none of the expected indexes, so the run of cases expecting 0 cannot pass on the
    // value left by the case before.
    tela.tipo_tema = 255;
    aplicar(config);
    EXPECT_EQ(tela.tipo_tema, indice) << json::compacto(config);
    EXPECT_EQ(aparencia.tema_padrao(), indice == 0);
    EXPECT_EQ(aparencia.tema_claro(), indice == 2);
  }
}

// The counter follows real changes: the first dark is 1, the second is skipped, light makes 2 and
// dark again 3.
TEST_F(Tema, SoReaplicaQuandoOTemaMuda) {
  aplicar(Valor{{"tema", "escuro"}});
  aplicar(Valor{{"tema", "escuro"}});
  EXPECT_EQ(aparencia.escritas["cor_texto"], 1);
  aplicar(Valor{{"tema", "claro"}});
  aplicar(Valor{{"tema", "escuro"}});
  EXPECT_EQ(aparencia.escritas["cor_texto"], 3);
  EXPECT_EQ(aparencia.escritas["imagem_tocar"], 3);
  EXPECT_EQ(aparencia.escritas.count("estilo_deslizante"), 0u) << "the refresh owns the volume style";
}

TEST_F(Tema, CoresNosNomesDaJanela) {
  aplicar(Valor{{"tema", "claro"}});
  EXPECT_EQ(cor(aparencia.cor_texto()), "#181820ff");
  EXPECT_EQ(cor(aparencia.cor_texto_secundario()), "#676982ff");
  EXPECT_EQ(cor(aparencia.cor_fundo_janela()), "#eeecfbff");
  EXPECT_EQ(cor(aparencia.cor_chave_bolinha()), "#ffffffff");
  EXPECT_EQ(cor(aparencia.cor_midia_botao_borda()), "#cfd1ebff");
  EXPECT_EQ(cor(aparencia.cor_controle_borda()), "#c2c4e0ff");
  EXPECT_EQ(cor(aparencia.cor_realce_aplicativos()), "#eaebffff");
  // An empty configuration switches to theme 0, a change from light, so the colours are written a
  // second time.
  aplicar(Valor::object());
  EXPECT_EQ(cor(aparencia.cor_botao_borda()), "#beb4ff3e");
  EXPECT_EQ(cor(aparencia.cor_botao_mudo_borda()), "#ff6b81af");
  EXPECT_EQ(cor(aparencia.cor_escolha_selecionada()), "#8c69ff78");
  EXPECT_EQ(cor(aparencia.cor_realce_aplicativos()), "#beb4ff00");
  EXPECT_EQ(cor(aparencia.cor_icone_tema()), "#a58cffff");
  // 51 colours and two flags, each written once.
  int cores = 0;
  // The prefix leaves out flags and pictures. Two applications of 51 colours give 102 writes.
  for (const auto& [nome, n] : aparencia.escritas) cores += nome.starts_with("cor_") ? n : 0;
  EXPECT_EQ(cores, 51 * 2);
}

TEST_F(Tema, ImagensDoTema) {
  aplicar(Valor::object());
  ASSERT_TRUE(aparencia.imagem_brilho_tema());
  EXPECT_EQ(aparencia.imagem_brilho_tema()->largura, 34u);
  // Play and pause are larger than previous and next, 42 against 34. Normal and highlighted
  // pictures are both sampled.
  const std::pair<app::janela::Imagem, uint32_t> tamanhos[] = {
      {aparencia.imagem_anterior(), 34u},       {aparencia.imagem_proxima_destaque(), 34u},
      {aparencia.imagem_tocar(), 42u},          {aparencia.imagem_pausar_destaque(), 42u},
      {aparencia.imagem_bolinha_grande(), 26u}, {aparencia.imagem_bolinha_pequena_destaque(), 18u},
  };
  for (const auto& [img, lado] : tamanhos) {
    ASSERT_TRUE(img);
    EXPECT_EQ(img->largura, lado);
  }
  ASSERT_TRUE(raiz.imagem_tema());
  EXPECT_EQ(raiz.imagem_tema()->largura, 220u) << "sidebar of 220: card of 188";
  // The width changes first and a different theme follows, because applying the current theme
  // again would be skipped and the picture left as it was.
  raiz.simular_largura_menu(64);
  aplicar(Valor{{"tema", "escuro"}});
  EXPECT_EQ(raiz.imagem_tema()->largura, 80u);
  EXPECT_FALSE(aparencia.imagem_brilho_tema()) << "no glow outside the product theme";
}

// Comparisons here are of handles, not pixels: an equal handle means the cache gave back the same
// picture, a different one that another was drawn.
TEST_F(Tema, CacheDosAneis) {
  aplicar(Valor::object());
  auto a = graficos::desenhar_anel_volume(tela, 100, 64, true, false, std::nullopt);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->largura, 100u);
  EXPECT_EQ(graficos::desenhar_anel_volume(tela, 100, 64, true, false, std::nullopt), a);
  EXPECT_EQ(graficos::desenhar_anel_volume(tela, 100, 64, true, true, std::nullopt), a)
      << "muted counts only in the slider style";
  // The optional last argument is part of the cache key.
  EXPECT_NE(graficos::desenhar_anel_volume(tela, 100, 64, true, false, 10), a);
  // In the slider style the ring comes out 44 wide although 100 was asked, and the muted flag now
  // picks a different picture.
  tela.estilo_aplicado = true;
  auto d = graficos::desenhar_anel_volume(tela, 100, 64, true, false, std::nullopt);
  EXPECT_EQ(d->largura, 44u) << "slider style";
  EXPECT_NE(graficos::desenhar_anel_volume(tela, 100, 64, true, true, std::nullopt), d);
  tela.estilo_aplicado = false;

  aplicar(Valor{{"tema", "claro"}});
  // Changing the theme empties the cache, since its pictures were drawn in the old theme's
  // colours.
  EXPECT_TRUE(tela.cache_aneis.imagens.empty());
  // A sweep through all 128 levels stays whole.
  std::vector<app::janela::Imagem> varredura;
  for (int32_t n = 0; n < 128; ++n) varredura.push_back(graficos::desenhar_anel_volume(tela, 100, n, true, false, 3));
  // Besides checking the hits, this pass touches the levels in order, which leaves level 0 as the
  // one used longest ago.
  for (int32_t n = 0; n < 128; ++n)
    EXPECT_EQ(graficos::desenhar_anel_volume(tela, 100, n, true, false, 3), varredura[size_t(n)]) << n;
  // Past the byte bound the picture used longest ago goes, not the cache.
  const size_t grande = 1024u * 1024 * 4;
  // Touching level 0 again makes it the newest, and level 1 becomes the first to go. With square
  // pictures of four bytes a pixel, the sweep holds 128 * 40,000 = 5,120,000 bytes and the three
  // large ones add 12,582,912.
  auto recente = graficos::desenhar_anel_volume(tela, 100, 0, true, false, 3);
  for (int32_t n = 0; n < 3; ++n) graficos::desenhar_anel_volume(tela, 1024, n, true, false, std::nullopt);
  EXPECT_LE(tela.cache_aneis.bytes, graficos::CacheAneis::bytes_maximo);
  EXPECT_EQ(graficos::desenhar_anel_volume(tela, 100, 0, true, false, 3), recente) << "used last, kept";
  // `varredura` still holds the old handle, so a different one means that level 1 was drawn anew.
  EXPECT_NE(graficos::desenhar_anel_volume(tela, 100, 1, true, false, 3), varredura[1]) << "used longest ago, gone";
  // Summed after evictions and a redraw, to show that the running byte count has kept up with
  // both.
  size_t soma = 0;
  for (const auto& [chave, e] : tela.cache_aneis.imagens) soma += e.imagem->pixels.size();
  EXPECT_EQ(soma, tela.cache_aneis.bytes);
  EXPECT_GE(soma, 3 * grande);
  // Size 0 gives an empty handle, not a picture.
  EXPECT_FALSE(graficos::desenhar_anel_volume(tela, 0, 10, true, false, std::nullopt));
}

// Sizes are limited before the cache is asked, so different requests that end at the same limits
// share a picture: (0, 500) and (-3, 900) both become 1 x 200.
TEST(Chamadas, LimitesECache) {
  auto pilula = graficos::criar_contorno_pilula();
  const auto p = pilula(0, 500);
  EXPECT_EQ(p->largura, 1u);
  EXPECT_EQ(p->altura, 200u);
  EXPECT_EQ(pilula(-3, 900), p);
  auto cartao = graficos::criar_cartao_arredondado();
  const auto c = cartao(5000, 1, -2, 90, false);
  // 5000 is cut to 1200, and the fourth argument from 90 to 40, which is added on both sides: 1200
  // + 2 * 40 = 1280.
  EXPECT_EQ(c->largura, 1200u + 80);
  EXPECT_EQ(c->altura, 1u + 80);
  EXPECT_EQ(cartao(1200, 0, 0, 40, false), c);
  // The last flag is part of the key as well.
  EXPECT_NE(cartao(1200, 0, 0, 40, true), c);
}

TEST(Chamadas, ContornoTingidoPorTamanhoRaioECor) {
  auto tingido = graficos::criar_contorno_tingido();
  const ui::Cor violeta{0x9e, 0x7a, 0xff, 0xff}, rosa{0xff, 0x6b, 0x81, 0xaf};
  const auto a = tingido(150, 40, 20, violeta);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->largura, 150u);
  EXPECT_EQ(a->altura, 40u);
  EXPECT_EQ(tingido(150, 40, 20, violeta), a);
  // The limit is half the height: 500 becomes 40 / 2 = 20, the key already drawn.
  EXPECT_EQ(tingido(150, 40, 500, violeta), a) << "radius limited to the pill's";
  EXPECT_NE(tingido(150, 40, 20, rosa), a);
  EXPECT_NE(tingido(150, 40, 4, violeta), a);
  EXPECT_EQ(tingido(0, 900, 0, rosa)->altura, 200u);
  // Every frame of a tint animation is a new colour: the cache does not grow
  // without end, and what it gives back is still right.
  for (int k = 0; k < 1000; ++k) tingido(150, 40, 20, ui::Cor{uint8_t(k), uint8_t(k >> 8), 0, 255});
  // Pixels are checked instead of the handle, as this picture may have been dropped and drawn
  // again after the thousand colours.
  const auto b = tingido(150, 40, 20, rosa);
  const std::size_t topo = 75 * 4;  // (75, 0): on the ring
  // The bytes are red, green, blue, alpha, with the colour not multiplied by alpha: at alpha 0xaf
  // a multiplied green would be about 0x49, not 0x6b.
  EXPECT_EQ(b->pixels[topo], 0xff);
  EXPECT_EQ(b->pixels[topo + 1], 0x6b);
  EXPECT_EQ(b->pixels[topo + 3], 0xaf);
}

}  // namespace
