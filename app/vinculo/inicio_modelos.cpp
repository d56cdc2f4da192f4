/*
 * Builds the four list models behind the home page: cards, empty cells, add-card options and
 * equalizer bands. A model pairs role names with functions that turn a row's field into a
 * QVariant, and pictures go through the image store to become URLs. The set is made once, on first
 * request, and kept in the page's edit state; the refresh and the menu then only replace rows.
 */
#include "app/vinculo/inicio_modelos.h"

#include <QColor>
#include <QString>

#include "app/janela/conversao.h"
#include "app/vinculo/atualizar_modelo.h"

namespace app::vinculo {

namespace {

// Reads the bytes as UTF-8, as QString::fromStdString does.
QVariant texto(const std::string& s) { return QString::fromStdString(s); }
QVariant cor(inicio::Rgb c) { return QColor(c[0], c[1], c[2]); }

// The second function answers whether two rows differ, hence the negated ==. A field left out of a
// row's comparison would change without being noticed.
template <class Linha>
std::shared_ptr<janela::ModeloLinhas<Linha>> modelo(typename janela::ModeloLinhas<Linha>::Papeis papeis) {
  return std::make_shared<janela::ModeloLinhas<Linha>>(std::move(papeis),
                                                       [](const Linha& a, const Linha& b) { return !(a == b); });
}

}  // namespace

// The role functions keep `armazem` as a plain pointer, so the store must outlive the models.
std::shared_ptr<ModelosInicio> ModelosInicio::criar(janela::ArmazemImagens* armazem) {
  auto m = std::make_shared<ModelosInicio>();
  // One stored picture per card and per cell: each refresh replaces it.
  auto moldura = [armazem](const CartaoInicio& l) {
    return url_imagem(armazem, QStringLiteral("inicio.cartao.%1").arg(QString::fromStdString(l.id)), l.moldura);
  };
  // Row, column and picture kind form the key, so a cell's two pictures do not overwrite each
  // other: row 0, column 2 gives inicio.celula.0.2.imagem and inicio.celula.0.2.destaque.
  auto celula = [armazem](const CelulaInicio& l, const char* qual, const janela::Imagem& i) {
    return url_imagem(armazem, QStringLiteral("inicio.celula.%1.%2.%3").arg(l.linha).arg(l.coluna).arg(qual), i);
  };
  // Role names are what the markup binds to, so renaming one here means renaming it there.
  m->cartoes = modelo<CartaoInicio>({
      {"glifo", [](const CartaoInicio& l) { return texto(l.glifo); }},
      {"id_cartao", [](const CartaoInicio& l) { return texto(l.id); }},
      {"nome", [](const CartaoInicio& l) { return texto(l.nome); }},
      {"moldura", moldura},
      {"altura", [](const CartaoInicio& l) { return QVariant(l.altura); }},
      {"linhas", [](const CartaoInicio& l) { return QVariant(l.linhas); }},
      {"largura", [](const CartaoInicio& l) { return QVariant(l.largura); }},
      {"x", [](const CartaoInicio& l) { return QVariant(l.x); }},
      {"y", [](const CartaoInicio& l) { return QVariant(l.y); }},
      {"muda_largura", [](const CartaoInicio& l) { return QVariant(l.muda_largura); }},
      {"muda_altura", [](const CartaoInicio& l) { return QVariant(l.muda_altura); }},
  });
  m->celulas = modelo<CelulaInicio>({
      {"imagem", [celula](const CelulaInicio& l) { return celula(l, "imagem", l.imagem); }},
      {"imagem_destaque", [celula](const CelulaInicio& l) { return celula(l, "destaque", l.imagem_destaque); }},
      {"coluna", [](const CelulaInicio& l) { return QVariant(l.coluna); }},
      {"altura", [](const CelulaInicio& l) { return QVariant(l.altura); }},
      {"linha", [](const CelulaInicio& l) { return QVariant(l.linha); }},
      {"largura", [](const CelulaInicio& l) { return QVariant(l.largura); }},
      {"x", [](const CelulaInicio& l) { return QVariant(l.x); }},
      {"y", [](const CelulaInicio& l) { return QVariant(l.y); }},
  });
  m->opcoes = modelo<OpcaoCartao>({
      {"glifo", [](const OpcaoCartao& l) { return texto(l.glifo); }},
      {"id_cartao", [](const OpcaoCartao& l) { return texto(l.id); }},
      {"nome", [](const OpcaoCartao& l) { return texto(l.nome); }},
      {"regra", [](const OpcaoCartao& l) { return texto(l.regra); }},
      {"cabe", [](const OpcaoCartao& l) { return QVariant(l.cabe); }},
  });
  // The role `cor` is fed from `cor_paleta`; the other names match their fields.
  m->bandas = modelo<BandaCartaoEq>({
      {"chave", [](const BandaCartaoEq& l) { return texto(l.chave); }},
      {"rotulo", [](const BandaCartaoEq& l) { return texto(l.rotulo); }},
      {"texto_ganho", [](const BandaCartaoEq& l) { return texto(l.texto_ganho); }},
      {"cor", [](const BandaCartaoEq& l) { return cor(l.cor_paleta); }},
      {"cor_destaque", [](const BandaCartaoEq& l) { return cor(l.cor_destaque); }},
      {"x", [](const BandaCartaoEq& l) { return QVariant(l.x); }},
      {"meia_largura", [](const BandaCartaoEq& l) { return QVariant(l.meia_largura); }},
      {"y", [](const BandaCartaoEq& l) { return QVariant(l.y); }},
  });
  return m;
}

// Only the first call's `armazem` has an effect; later calls return the existing set. The
// reference holds as long as `e.modelos` keeps that set.
ModelosInicio& modelos_inicio(EdicaoInicio& e, janela::ArmazemImagens* armazem) {
  if (!e.modelos) e.modelos = ModelosInicio::criar(armazem);
  return *e.modelos;
}

}  // namespace app::vinculo
