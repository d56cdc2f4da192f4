/*
 * Small helpers shared by the code that fills list models: they build and compare nested text
 * lists and turn strings and pictures into values a row's role can return.
 */
#include "app/vinculo/atualizar_modelo.h"

#include "app/janela/globais.h"

namespace app::vinculo {

std::shared_ptr<ModeloTextos> modelo_de_textos(std::vector<std::string> textos) {
  auto m = novo_modelo<std::string>({{"texto", [](const std::string& s) { return texto_qt(s); }}});
  m->substituir(std::move(textos));
  return m;
}

bool mesmos_textos(const std::shared_ptr<ModeloTextos>& a, const std::shared_ptr<ModeloTextos>& b) {
  // Two missing models count as equal, one missing does not.
  if (!a || !b) return a == b;
  return a->linhas() == b->linhas();
}

QVariant url_imagem(janela::ArmazemImagens* armazem, const QString& chave, const janela::Imagem& imagem) {
  if (!armazem || !imagem) return QString();
  return armazem->guardar(chave, imagem);
}

QVariant texto_qt(const std::string& s) { return QString::fromStdString(s); }

}  // namespace app::vinculo
