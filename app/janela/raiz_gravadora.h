#pragma once
// A recording stand-in for the root, for tests of the code that writes the
// window and handles its callbacks: it keeps every value, records each write
// by name in order, and raises callbacks to the registered handlers. The
// root's own values (bindings, the veil) are set by the test with `simular_`.
#include <string>
#include <vector>

#include "app/janela/raiz.h"

namespace app::janela {

class RaizGravadora final : public Raiz {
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

#define PRAVEX_LER(tipo, nome)                                     \
  tipos::tipo nome() const override { return valor_##nome; }       \
  void simular_##nome(const tipos::tipo& v) { valor_##nome = v; }
#define PRAVEX_ESCREVER(tipo, nome)                       \
  PRAVEX_LER(tipo, nome)                                  \
  void definir_##nome(const tipos::tipo& v) override {    \
    valor_##nome = v;                                     \
    escritas.push_back(#nome);                            \
  }
  PRAVEX_PROPRIEDADES_RAIZ(PRAVEX_ESCREVER, PRAVEX_LER)
#undef PRAVEX_ESCREVER
#undef PRAVEX_LER

#define PRAVEX_C0(nome)                                                        \
  void ao_##nome(std::function<void()> t) override { tratador_##nome = std::move(t); } \
  void nome() override {                                                       \
    if (auto t = tratador_##nome) t();                                         \
  }                                                                            \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
#define PRAVEX_C1(nome, t1)                                                                   \
  void ao_##nome(std::function<void(tipos::t1)> t) override { tratador_##nome = std::move(t); } \
  void nome(tipos::t1 a) override {                                                           \
    if (auto t = tratador_##nome) t(a);                                                       \
  }                                                                                           \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
#define PRAVEX_C2(nome, t1, t2)                                                                          \
  void ao_##nome(std::function<void(tipos::t1, tipos::t2)> t) override { tratador_##nome = std::move(t); } \
  void nome(tipos::t1 a, tipos::t2 b) override {                                                         \
    if (auto t = tratador_##nome) t(a, b);                                                               \
  }                                                                                                      \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
#define PRAVEX_C3(nome, t1, t2, t3)                                                                                 \
  void ao_##nome(std::function<void(tipos::t1, tipos::t2, tipos::t3)> t) override { tratador_##nome = std::move(t); } \
  void nome(tipos::t1 a, tipos::t2 b, tipos::t3 c) override {                                                       \
    if (auto t = tratador_##nome) t(a, b, c);                                                                       \
  }                                                                                                                 \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
  PRAVEX_CHAMADAS_RAIZ(PRAVEX_C0, PRAVEX_C1, PRAVEX_C2, PRAVEX_C3)
#undef PRAVEX_C0
#undef PRAVEX_C1
#undef PRAVEX_C2
#undef PRAVEX_C3

 private:
#define PRAVEX_VALOR(tipo, nome) tipos::tipo valor_##nome{};
  PRAVEX_PROPRIEDADES_RAIZ(PRAVEX_VALOR, PRAVEX_VALOR)
#undef PRAVEX_VALOR

#define PRAVEX_C0(nome) std::function<void()> tratador_##nome;
#define PRAVEX_C1(nome, t1) std::function<void(tipos::t1)> tratador_##nome;
#define PRAVEX_C2(nome, t1, t2) std::function<void(tipos::t1, tipos::t2)> tratador_##nome;
#define PRAVEX_C3(nome, t1, t2, t3) std::function<void(tipos::t1, tipos::t2, tipos::t3)> tratador_##nome;
  PRAVEX_CHAMADAS_RAIZ(PRAVEX_C0, PRAVEX_C1, PRAVEX_C2, PRAVEX_C3)
#undef PRAVEX_C0
#undef PRAVEX_C1
#undef PRAVEX_C2
#undef PRAVEX_C3
};

}  // namespace app::janela
