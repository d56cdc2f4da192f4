#pragma once
// Kinds of the root's properties and callback arguments, as plain C++.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/ui/cor.h"

namespace app::janela {

// A list model handed to the window. The Qt side expects the object to be a
// QAbstractItemModel as well; the program keeps it and changes its rows.
class ModeloLista {
 public:
  virtual ~ModeloLista() = default;
};

struct Ponto {
  double dx = 0, dy = 0;
  friend bool operator==(const Ponto&, const Ponto&) = default;
};

using Imagem = std::shared_ptr<const ImagemRgba>;  // null: the empty picture
using CampoEstrutura = std::variant<bool, double, std::string, Imagem>;
using Estrutura = std::map<std::string, CampoEstrutura>;

namespace tipos {
using inteiro = int;
using comprimento = double;
using real = double;
using logico = bool;
using texto = std::string;
using cor = ui::Cor;
using imagem = Imagem;
using modelo = std::shared_ptr<ModeloLista>;
using textos = std::vector<std::string>;
using duracao = int;  // milliseconds
using estrutura = Estrutura;
using ponto = Ponto;
}  // namespace tipos

}  // namespace app::janela
