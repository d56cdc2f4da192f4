// Target icons: which source wins, what goes stale and the cache bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/mostrador/icones.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using namespace std::chrono_literals;

// Green and blue stay 0, so a test can tell where a picture came from by its red byte and whether
// it is visible by its alpha.
ImagemRgba liso(uint32_t n, uint8_t r, uint8_t a) {
  ImagemRgba img;
  img.largura = img.altura = n;
  img.pixels.assign(size_t{n} * n * 4, 0);
  for (size_t i = 0; i < size_t{n} * n; ++i) img.pixels[i * 4] = r, img.pixels[i * 4 + 3] = a;
  return img;
}

class Icones : public testing::Test {
 protected:
  // The rasteriser draws nothing and only records "face|text". That makes textos a count of tiles
  // drawn anew: if it doesn't grow, the icon came from the cache, an executable or a window. The
  // lambda captures this, so fontes must not outlive the fixture.
  Icones() {
    fontes.sistema = m.sistema();
    fontes.rasterizar = [this](std::string_view t, std::string_view f, int, int) {
      textos.push_back(std::string(f) + "|" + std::string(t));
      return mostrador::MascaraTexto{};
    };
  }
  ImagemRgba icone(const std::string& alvo, std::optional<std::string> caminho = std::nullopt, uint32_t n = 34) {
    return mostrador::icone_app(cache, fontes, alvo, caminho, n);
  }
  apoio::MaquinaTemporaria m;
  mostrador::FontesIcone fontes;
  mostrador::CacheIconesAlvo cache;
  std::vector<std::string> textos;
};

TEST_F(Icones, GlifosPorAlvoNuncaEnvelhecem) {
  const std::pair<const char*, const char*> casos[] = {{"master", "\xee\x9d\xa7"},       {"mic", "\xee\x9c\xa0"},
                                                       {"foco", "\xee\x9c\x9d"},         {"nenhum", "\xee\x9c\x91"},
                                                       {"app:#sistema", "\xee\x9d\xa7"}, {"qualquer", "\xee\x9d\xa7"}};
  for (const auto& [alvo, glifo] : casos) {
    textos.clear();
    const ImagemRgba img = icone(alvo);
    EXPECT_EQ(img.largura, 34u);
    ASSERT_EQ(textos.size(), 1u) << alvo;
    EXPECT_EQ(textos[0], std::string("Segoe MDL2 Assets|") + glifo) << alvo;
  }
  textos.clear();
  // Far beyond the 15 s after which a letter tile is redrawn, so an empty textos shows that age
  // does not expire glyph tiles.
  m.maquina().relogio().avancar(100s);
  icone("master");
  EXPECT_TRUE(textos.empty());
}

TEST_F(Icones, LetraDoNomeRefeitaDepoisDe15s) {
  icone("app:jogo.exe");
  ASSERT_EQ(textos, std::vector<std::string>{"Segoe UI|J"});
  m.maquina().relogio().avancar(14999ms);
  icone("app:jogo.exe");
  EXPECT_EQ(textos.size(), 1u) << "14 whole seconds: still fresh";
  // This brings the age to exactly 15000 ms, so the limit itself already counts as stale.
  m.maquina().relogio().avancar(1ms);
  icone("app:jogo.exe");
  EXPECT_EQ(textos.size(), 2u);
  // The 34 pixel tile was redrawn just above, so only the new size can cause this third drawing.
  icone("app:jogo.exe", std::nullopt, 20);
  EXPECT_EQ(textos.size(), 3u) << "cached per size";
}

TEST_F(Icones, IconeDoExecutavel) {
  plataforma::simulada::ExecutavelSimulado exe;
  exe.icone = liso(64, 200, 255);
  m.maquina().recursos().definir("C:\\Jogos\\jogo.exe", exe);
  m.escrever("C:\\Jogos\\jogo.exe", "MZ");
  const ImagemRgba img = icone("app:jogo.exe", "C:\\Jogos\\jogo.exe");
  EXPECT_TRUE(textos.empty());
  // The executable's icon is 64 pixels wide, so a width of 34 shows it was scaled to the requested
  // size.
  ASSERT_EQ(img.largura, 34u);
  EXPECT_EQ(img.pixels[3], 255);
}

TEST_F(Icones, JanelasDoAppAntesDaLetra) {
  // The file is Jogo.exe and the target says jogo.exe, so the match must ignore case. The window
  // is tied to the process by pid 50.
  m.maquina().processos().adicionar(50, "C:\\Jogos\\Jogo.exe");
  plataforma::JanelaTopo janela;
  janela.id = 9;
  janela.pid = 50;
  m.maquina().processos().adicionar_janela(janela);
  std::vector<int> pedidos;
  // The big icon is fully transparent; the class icon is the first visible.
  fontes.icone_janela = [&](uint64_t j, int tipo, uint32_t n) -> std::optional<ImagemRgba> {
    EXPECT_EQ(j, 9u);
    pedidos.push_back(tipo);
    if (tipo == 0) return liso(n, 255, 0);
    // Red carries the icon type, so the 10 expected below can only come from type 1.
    return liso(n, uint8_t(10 * tipo), 255);
  };
  const ImagemRgba img = icone("app:jogo.exe");
  EXPECT_EQ(pedidos, (std::vector<int>{0, 1}));
  EXPECT_EQ(img.pixels[0], 10);
  EXPECT_TRUE(textos.empty());

  // All transparent: the letter tile.
  fontes.icone_janela = [&](uint64_t, int, uint32_t n) -> std::optional<ImagemRgba> { return liso(n, 255, 0); };
  // A size not requested before, so the picture found above at 34 cannot answer from the cache.
  icone("app:jogo.exe", std::nullopt, 20);
  EXPECT_EQ(textos, std::vector<std::string>{"Segoe UI|J"});
}

TEST_F(Icones, CacheEsvaziadoAcimaDe40) {
  // The check runs before the insertion: the 41st size finds 40 entries and is added, while the
  // 42nd finds 41, empties the cache and stays alone.
  for (uint32_t n = 1; n <= 41; ++n) icone("master", std::nullopt, n);
  EXPECT_EQ(cache.entradas.size(), 41u);
  icone("master", std::nullopt, 42);
  EXPECT_EQ(cache.entradas.size(), 1u);
}

}  // namespace
