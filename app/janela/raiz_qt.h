#pragma once
// The root interface over the QML root of a window: property names and
// callback names come from tabela_raiz.h only.
#include <QMetaProperty>
#include <QObject>
#include <QQuickWindow>
#include <QVariantList>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/janela/globais.h"
#include "app/janela/raiz.h"

namespace app::janela {

class RaizQt final : public RaizComChamadas {
 public:
  RaizQt(QQuickWindow& raiz, ArmazemImagens& armazem);
  ~RaizQt() override;

#define PRAVEX_LER(tipo, nome) tipos::tipo nome() const override;
#define PRAVEX_ESCREVER(tipo, nome) \
  PRAVEX_LER(tipo, nome)            \
  void definir_##nome(const tipos::tipo& valor) override;
  PRAVEX_PROPRIEDADES_RAIZ(PRAVEX_ESCREVER, PRAVEX_LER)
#undef PRAVEX_ESCREVER
#undef PRAVEX_LER

 private:
  void conectar(const char* nome, std::function<void(const QVariantList&)> receber);
  // Every refresh reads and writes dozens of the root's properties; a lookup
  // by name scans the markup's whole property table, so each name's
  // property is found once. Names are the table's literals.
  QMetaProperty propriedade(const char* nome) const;
  void definir(const char* nome, const QVariant& v);
  QVariant variante_estrutura(const Estrutura& e);
  template <class T>
  void ler(const char* nome, T& saida) const;
  void ler(const char* nome, Imagem& saida) const;
  void ler(const char* nome, tipos::modelo& saida) const;
  void ler(const char* nome, Estrutura& saida) const;
  template <class T>
  void escrever(const char* nome, const T& v);
  void escrever(const char* nome, const Imagem& v);
  void escrever(const char* nome, const tipos::modelo& v);
  void escrever(const char* nome, const Estrutura& v);

  QQuickWindow& raiz_;
  ArmazemImagens& armazem_;
  std::map<std::string, Imagem> imagens_;
  std::map<std::string, tipos::modelo> modelos_;
  std::map<std::string, Estrutura> estruturas_;
  std::vector<std::unique_ptr<QObject>> receptores_;
  mutable std::unordered_map<const char*, QMetaProperty> propriedades_;
};

}  // namespace app::janela
