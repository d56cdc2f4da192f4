/*
 * Wraps the procedural drawers so that callers get immutable shared pictures. The three functions
 * made for the markup are closures that hold their cache through a shared_ptr, so copies of one
 * std::function share one cache. Each limits its arguments first, looks them up, and draws only on
 * a miss. The functions in desenhos_tema keep no cache and draw on every call, leaving any reuse
 * to their caller.
 */
#include "app/graficos/chamadas.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "app/janela/globais.h"
#include "app/vinculo/edicao_inicio.h"
#include "nucleo/graficos/desenhos.h"
#include "nucleo/graficos/tema.h"

namespace graficos {

namespace {

// The markup asks again on every binding evaluation; arguments come from
// layout sizes, so a handful of entries is the normal working set.
constexpr size_t maximo_pilulas = 200;
constexpr size_t maximo_cartoes = 200;

app::janela::Imagem imagem(ImagemRgba img) { return std::make_shared<const ImagemRgba>(std::move(img)); }

struct ArgumentosCartao {
  int largura, altura, raio, margem;
};
// Runs before the lookup as well as the drawing, so requests outside the ranges share the entry of
// their limited form: 2000, 0, -3, 60 becomes 1200, 1, 0, 40. It also keeps the uint32_t casts in
// cartao from wrapping a negative number.
ArgumentosCartao limitar_cartao(int largura, int altura, int raio, int margem) {
  return {std::clamp(largura, 1, 1200), std::clamp(altura, 1, 1200), std::max(raio, 0), std::clamp(margem, 1, 40)};
}
app::janela::Imagem cartao(const ArgumentosCartao& a, uint8_t tema) {
  return imagem(desenhar_cartao_mascarado(uint32_t(a.largura), uint32_t(a.altura), a.raio, uint32_t(a.margem), tema));
}

}  // namespace

FuncaoPilula criar_contorno_pilula() {
  auto cache = std::make_shared<std::map<std::pair<int, int>, app::janela::Imagem>>();
  return [cache](int largura, int altura) {
    largura = std::clamp(largura, 1, 1600);
    altura = std::clamp(altura, 1, 200);
    // The size is tested before the insertion, so the map can reach 201 entries. Clearing does not
    // hurt pictures already handed out, since each holder shares ownership.
    if (cache->size() > maximo_pilulas) cache->clear();
    auto& img = (*cache)[{largura, altura}];
    if (!img) img = imagem(desenhar_contorno_pilula(uint32_t(largura), uint32_t(altura)));
    return img;
  };
}

FuncaoContornoTingido criar_contorno_tingido() {
  struct Cache {
    std::mutex trava;
    std::map<std::tuple<int, int, int, uint32_t>, app::janela::Imagem> imagens;
  };
  auto cache = std::make_shared<Cache>();
  return [cache](int largura, int altura, int raio, ui::Cor cor) {
    largura = std::clamp(largura, 1, 1600);
    altura = std::clamp(altura, 1, 200);
    // Uses the limited sides, not the requested ones: 100 by 30 with radius 40 gives 15.
    raio = std::clamp(raio, 0, std::min(largura, altura) / 2);
    const uint32_t rgba = uint32_t(cor.r) << 24 | uint32_t(cor.g) << 16 | uint32_t(cor.b) << 8 | cor.a;
    // Held through the drawing too, because img refers into the map and another thread's clear
    // would leave it dangling.
    std::lock_guard trava(cache->trava);
    if (cache->imagens.size() > maximo_pilulas) cache->imagens.clear();
    auto& img = cache->imagens[{largura, altura, raio, rgba}];
    if (!img)
      img = imagem(tingir(desenhar_contorno_arredondado(uint32_t(largura), uint32_t(altura), raio),
                          Rgb8{cor.r, cor.g, cor.b}, cor.a));
    return img;
  };
}

FuncaoCartao criar_cartao_arredondado() {
  auto cache = std::make_shared<std::map<std::tuple<int, int, int, int, bool>, app::janela::Imagem>>();
  return [cache](int largura, int altura, int raio, int margem, bool claro) {
    const ArgumentosCartao a = limitar_cartao(largura, altura, raio, margem);
    if (cache->size() > maximo_cartoes) cache->clear();
    auto& img = (*cache)[{a.largura, a.altura, a.raio, a.margem, claro}];
    // The flag is part of the key, so the two themes never share a picture.
    if (!img) img = cartao(a, claro ? tema_claro : tema_pravex);
    return img;
  };
}

void conectar_chamadas(app::janela::ChamadasGlobais& chamadas) {
  chamadas.registrar_contorno_pilula(criar_contorno_pilula());
  chamadas.registrar_contorno_tingido(criar_contorno_tingido());
  chamadas.registrar_cartao_arredondado(criar_cartao_arredondado());
}

app::vinculo::DesenhosTema desenhos_tema() {
  app::vinculo::DesenhosTema d;
  d.cartao_mascarado = [](int32_t largura, int32_t altura, int32_t raio, int32_t margem, uint8_t tema) {
    return cartao(limitar_cartao(largura, altura, raio, margem), tema);
  };
  d.interruptor = [](uint32_t largura, uint8_t tema) { return imagem(desenhar_cartao_lateral(largura, tema)); };
  d.botao_redondo = [](uint8_t tema, bool destaque) { return imagem(desenhar_botao_redondo(tema, destaque)); };
  d.grade_pontos = [](uint32_t largura, uint32_t altura, bool variante) {
    return imagem(desenhar_moldura_tracejada(largura, altura, variante));
  };
  return d;
}

}  // namespace graficos
