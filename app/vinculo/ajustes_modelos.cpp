#include "app/vinculo/ajustes_modelos.h"

#include <QColor>
#include <QQmlEngine>
#include <QString>

#include "app/janela/conversao.h"

namespace app::vinculo {

namespace {

using ajustes::CorAjuste;
using ajustes::LinhaAjuste;
using ajustes::OpcaoAjuste;

QVariant texto(const std::string& s) { return QVariant(QString::fromStdString(s)); }

// The program owns every model through its rows; the markup only reads them.
template <class Modelo>
QVariant objeto(const std::shared_ptr<Modelo>& m) {
  if (m) QQmlEngine::setObjectOwnership(m.get(), QQmlEngine::CppOwnership);
  return QVariant::fromValue(static_cast<QObject*>(m.get()));
}

std::shared_ptr<ModeloOpcoesAjuste> novo_modelo_opcoes(const std::vector<OpcaoAjuste>& opcoes) {
  if (opcoes.empty()) return nullptr;
  auto m = std::make_shared<ModeloOpcoesAjuste>(
      ModeloOpcoesAjuste::Papeis{{"valor", [](const OpcaoAjuste& o) { return texto(o.valor); }},
                                 {"rotulo", [](const OpcaoAjuste& o) { return texto(o.rotulo); }}},
      [](const OpcaoAjuste& a, const OpcaoAjuste& b) { return !(a == b); });
  m->substituir(opcoes);
  return m;
}

std::shared_ptr<ModeloCoresAjuste> novo_modelo_cores(const std::vector<CorAjuste>& cores) {
  if (cores.empty()) return nullptr;
  auto m = std::make_shared<ModeloCoresAjuste>(
      ModeloCoresAjuste::Papeis{{"nome", [](const CorAjuste& c) { return texto(c.nome); }},
                                {"cor", [](const CorAjuste& c) { return QVariant(janela::para_qt(c.cor)); }},
                                {"cor_fim", [](const CorAjuste& c) { return QVariant(janela::para_qt(c.cor_fim)); }},
                                {"capa", [](const CorAjuste& c) { return QVariant(c.capa); }}},
      [](const CorAjuste& a, const CorAjuste& b) { return !(a == b); });
  m->substituir(cores);
  return m;
}

// Absent models count as lists of no entries.
template <class Modelo, class Item>
bool mesmas_entradas(const std::shared_ptr<Modelo>& modelo, const std::vector<Item>& itens) {
  if (!modelo) return itens.empty();
  return modelo->linhas() == itens;
}

LinhaAjusteUi linha_ui(LinhaAjuste l, std::shared_ptr<ModeloOpcoesAjuste> opcoes,
                       std::shared_ptr<ModeloCoresAjuste> cores) {
  l.opcoes.clear();
  l.cores.clear();
  return {std::move(l), std::move(opcoes), std::move(cores)};
}

LinhaAjusteUi nova_linha_ui(const LinhaAjuste& l) {
  return linha_ui(l, novo_modelo_opcoes(l.opcoes), novo_modelo_cores(l.cores));
}

std::vector<LinhaAjusteUi> linhas_ui(const std::vector<LinhaAjuste>& linhas) {
  std::vector<LinhaAjusteUi> r;
  r.reserve(linhas.size());
  for (const auto& l : linhas) r.push_back(nova_linha_ui(l));
  return r;
}

std::shared_ptr<ModeloLinhasAjuste> modelo_linhas_vazio() {
  return std::make_shared<ModeloLinhasAjuste>(
      ModeloLinhasAjuste::Papeis{
          {"cores", [](const LinhaAjusteUi& l) { return objeto(l.cores); }},
          {"opcoes", [](const LinhaAjusteUi& l) { return objeto(l.opcoes); }},
          {"valor", [](const LinhaAjusteUi& l) { return texto(l.campos.valor); }},
          {"chave", [](const LinhaAjusteUi& l) { return texto(l.campos.chave); }},
          {"ajuda", [](const LinhaAjusteUi& l) { return texto(l.campos.ajuda); }},
          {"icone", [](const LinhaAjusteUi& l) { return texto(l.campos.icone); }},
          {"texto_botao", [](const LinhaAjusteUi& l) { return texto(l.campos.texto_botao); }},
          {"unidade", [](const LinhaAjusteUi& l) { return texto(l.campos.unidade); }},
          {"rotulo", [](const LinhaAjusteUi& l) { return texto(l.campos.rotulo); }},
          {"largura_item", [](const LinhaAjusteUi& l) { return QVariant(l.campos.largura_item); }},
          {"largura_controle", [](const LinhaAjusteUi& l) { return QVariant(l.campos.largura_controle); }},
          {"maximo", [](const LinhaAjusteUi& l) { return QVariant(l.campos.maximo); }},
          {"minimo", [](const LinhaAjusteUi& l) { return QVariant(l.campos.minimo); }},
          {"tipo", [](const LinhaAjusteUi& l) { return QVariant(l.campos.tipo); }},
          {"valor_num", [](const LinhaAjusteUi& l) { return QVariant(l.campos.valor_num); }},
          {"destaque", [](const LinhaAjusteUi& l) { return QVariant(l.campos.destaque); }},
          {"ligado", [](const LinhaAjusteUi& l) { return QVariant(l.campos.ligado); }},
          {"alterado", [](const LinhaAjusteUi& l) { return QVariant(l.campos.alterado); }},
      },
      linhas_diferem);
}

std::shared_ptr<ModeloSecoesAjuste> modelo_secoes_vazio() {
  return std::make_shared<ModeloSecoesAjuste>(
      ModeloSecoesAjuste::Papeis{{"titulo", [](const SecaoAjustesUi& s) { return texto(s.titulo); }},
                                 {"linhas", [](const SecaoAjustesUi& s) { return objeto(s.linhas); }}},
      [](const SecaoAjustesUi& a, const SecaoAjustesUi& b) { return a.titulo != b.titulo || a.linhas != b.linhas; });
}

SecaoAjustesUi nova_secao_ui(const ajustes::SecaoAjustes& s) { return {s.titulo, novo_modelo_linhas(s.linhas)}; }

// The rows model of one section after the update: Ro itself when it is ours,
// updated in place; else a new model.
std::shared_ptr<ModeloLinhasAjuste> reconciliar_linhas(const std::shared_ptr<ModeloLinhasAjuste>& ro,
                                                       const std::vector<LinhaAjuste>& novas) {
  if (!ro) return novo_modelo_linhas(novas);
  if (ro->linhas().size() != novas.size()) {
    ro->substituir(linhas_ui(novas));
    return ro;
  }
  std::vector<LinhaAjusteUi> l;
  l.reserve(novas.size());
  for (size_t j = 0; j < novas.size(); ++j) {
    const LinhaAjusteUi& velha = ro->linhas()[j];
    const LinhaAjuste& n = novas[j];
    auto opcoes = mesmas_entradas(velha.opcoes, n.opcoes) ? velha.opcoes : novo_modelo_opcoes(n.opcoes);
    auto cores = mesmas_entradas(velha.cores, n.cores) ? velha.cores : novo_modelo_cores(n.cores);
    l.push_back(linha_ui(n, std::move(opcoes), std::move(cores)));
  }
  ro->atualizar(std::move(l));  // writes only the rows that differ
  return ro;
}

}  // namespace

bool linhas_diferem(const LinhaAjusteUi& a, const LinhaAjusteUi& b) {
  return !(a.campos == b.campos) || a.opcoes != b.opcoes || a.cores != b.cores;
}

std::shared_ptr<ModeloLinhasAjuste> novo_modelo_linhas(const std::vector<LinhaAjuste>& linhas) {
  auto m = modelo_linhas_vazio();
  m->substituir(linhas_ui(linhas));
  return m;
}

std::shared_ptr<ModeloSecoesAjuste> novo_modelo_secoes(const std::vector<ajustes::SecaoAjustes>& secoes) {
  auto m = modelo_secoes_vazio();
  std::vector<SecaoAjustesUi> s;
  for (const auto& x : secoes) s.push_back(nova_secao_ui(x));
  m->substituir(std::move(s));
  return m;
}

std::shared_ptr<ModeloSecoesAjuste> reconciliar_secoes(std::shared_ptr<janela::ModeloLista> atual,
                                                       const std::vector<ajustes::SecaoAjustes>& novas) {
  auto m = std::dynamic_pointer_cast<ModeloSecoesAjuste>(atual);
  if (!m) return novo_modelo_secoes(novas);
  if (m->linhas().size() != novas.size()) {
    std::vector<SecaoAjustesUi> s;
    for (const auto& x : novas) s.push_back(nova_secao_ui(x));
    m->substituir(std::move(s));
    return m;
  }
  std::vector<SecaoAjustesUi> s;
  s.reserve(novas.size());
  for (size_t i = 0; i < novas.size(); ++i)
    s.push_back({novas[i].titulo, reconciliar_linhas(m->linhas()[i].linhas, novas[i].linhas)});
  m->atualizar(std::move(s));  // a section whose model and title stayed is left alone
  return m;
}

}  // namespace app::vinculo
