#pragma once
// A recording stand-in for the root, for tests of the code that writes the
// window and handles its callbacks: it keeps every value, records each write
// by name in order, and raises callbacks to the registered handlers. The
// root's own values (bindings, the veil) are set by the test with `simular_`.
#include <string>
#include <vector>

#include "app/janela/raiz.h"

namespace app::janela {

class RaizGravadora final : public RaizComChamadas {
 public:
  // The markup's values at creation (a window of 1040 x 684).
  RaizGravadora() {
    valor_largura_menu = 220;
    valor_altura_minima = 400;
    valor_largura_minima = 640;
    valor_altura_pagina = 684 - 44;
    valor_largura_conteudo = 1040 - 220 - 64;
    valor_posicao_indicador = 88;
    valor_titulo_pagina = "Início";
    valor_x_apos_titulo = 220 + 32 + 8;
    valor_intervalo_veu = 32;
    valor_status_controle = "Procurando o controle…";
    valor_versao = "3.0.0";
    valor_tipo_escolha = -1;
    valor_canal_arrastado = -1;
    valor_destino_canal = -1;
    valor_cor_letra = {255, 255, 255, 255};
    valor_brilho_letra = 0.5;
    valor_tamanho_letra = 30;
  }

  std::vector<std::string> escritas;

#define PRAVEX_LER(tipo, nome)                               \
  tipos::tipo nome() const override { return valor_##nome; } \
  void simular_##nome(const tipos::tipo& v) { valor_##nome = v; }
#define PRAVEX_ESCREVER(tipo, nome)                    \
  PRAVEX_LER(tipo, nome)                               \
  void definir_##nome(const tipos::tipo& v) override { \
    valor_##nome = v;                                  \
    escritas.push_back(#nome);                         \
  }
  PRAVEX_PROPRIEDADES_RAIZ(PRAVEX_ESCREVER, PRAVEX_LER)
#undef PRAVEX_ESCREVER
#undef PRAVEX_LER

 private:
#define PRAVEX_VALOR(tipo, nome) tipos::tipo valor_##nome{};
  PRAVEX_PROPRIEDADES_RAIZ(PRAVEX_VALOR, PRAVEX_VALOR)
#undef PRAVEX_VALOR
};

}  // namespace app::janela
