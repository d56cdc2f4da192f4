#pragma once
// The rows of the home page's list models and the models themselves.
#include <memory>
#include <string>

#include "app/janela/modelo_linhas.h"
#include "app/vinculo/edicao_inicio.h"
#include "nucleo/inicio/cartao_eq.h"

namespace app::janela {
class ArmazemImagens;
}

namespace app::vinculo {

struct CartaoInicio {
  std::string glifo, id, nome;
  janela::Imagem moldura;  // only in edit mode
  float altura = 0;
  int32_t linhas = 0;
  float largura = 0, x = 0, y = 0;
  bool muda_largura = false, muda_altura = false;
  friend bool operator==(const CartaoInicio&, const CartaoInicio&) = default;
};

struct CelulaInicio {
  janela::Imagem imagem, imagem_destaque;
  int32_t coluna = 0;
  float altura = 0;
  int32_t linha = 0;
  float largura = 0, x = 0, y = 0;
  friend bool operator==(const CelulaInicio&, const CelulaInicio&) = default;
};

struct OpcaoCartao {
  std::string glifo, id, nome, regra;
  bool cabe = false;
  friend bool operator==(const OpcaoCartao&, const OpcaoCartao&) = default;
};

using inicio::BandaCartaoEq;

struct ModelosInicio {
  std::shared_ptr<janela::ModeloLinhas<CartaoInicio>> cartoes;
  std::shared_ptr<janela::ModeloLinhas<CelulaInicio>> celulas;
  std::shared_ptr<janela::ModeloLinhas<OpcaoCartao>> opcoes;
  std::shared_ptr<janela::ModeloLinhas<BandaCartaoEq>> bandas;
  // Row pictures reach the markup as URLs of `armazem` (none without one).
  static std::shared_ptr<ModelosInicio> criar(janela::ArmazemImagens* armazem);
};

// The models of `e`, made on first use.
ModelosInicio& modelos_inicio(EdicaoInicio& e, janela::ArmazemImagens* armazem);

}  // namespace app::vinculo
