#include "app/graficos/chamadas.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "app/janela/globais.h"
#include "graficos/desenhos.h"
#include "graficos/tema.h"

namespace graficos {

namespace {

// The markup asks again on every binding evaluation; arguments come from
// layout sizes, so a handful of entries is the normal working set.
constexpr size_t maximo_pilulas = 200;
constexpr size_t maximo_cartoes = 200;

app::janela::Imagem imagem(ImagemRgba img) { return std::make_shared<const ImagemRgba>(std::move(img)); }

}  // namespace

FuncaoPilula criar_contorno_pilula() {
  auto cache = std::make_shared<std::map<std::pair<int, int>, app::janela::Imagem>>();
  return [cache](int largura, int altura) {
    largura = std::clamp(largura, 1, 1600);
    altura = std::clamp(altura, 1, 200);
    if (cache->size() > maximo_pilulas) cache->clear();
    auto& img = (*cache)[{largura, altura}];
    if (!img) img = imagem(desenhar_contorno_pilula(uint32_t(largura), uint32_t(altura)));
    return img;
  };
}

FuncaoCartao criar_cartao_arredondado() {
  auto cache = std::make_shared<std::map<std::tuple<int, int, int, int, bool>, app::janela::Imagem>>();
  return [cache](int largura, int altura, int raio, int margem, bool claro) {
    largura = std::clamp(largura, 1, 1200);
    altura = std::clamp(altura, 1, 1200);
    raio = std::max(raio, 0);
    margem = std::clamp(margem, 1, 40);
    if (cache->size() > maximo_cartoes) cache->clear();
    auto& img = (*cache)[{largura, altura, raio, margem, claro}];
    if (!img)
      img = imagem(desenhar_cartao_mascarado(uint32_t(largura), uint32_t(altura), raio, uint32_t(margem),
                                             claro ? tema_claro : tema_pravex));
    return img;
  };
}

void conectar_chamadas(app::janela::ChamadasGlobais& chamadas) {
  chamadas.registrar_contorno_pilula(criar_contorno_pilula());
  chamadas.registrar_cartao_arredondado(criar_cartao_arredondado());
}

}  // namespace graficos
