#pragma once
// The root interface over the QML root of a window: property names and
// callback names come from tabela_raiz.h only.
#include <QObject>
#include <QQuickWindow>
#include <QVariantList>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/janela/globais.h"
#include "app/janela/raiz.h"

namespace app::janela {

class RaizQt final : public Raiz {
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

#define PRAVEX_C0(nome)                                  \
  void ao_##nome(std::function<void()> t) override {    \
    tratador_##nome = std::move(t);                      \
  }                                                      \
  void nome() override {                                 \
    if (auto t = tratador_##nome) t();                   \
  }
#define PRAVEX_C1(nome, t1)                                      \
  void ao_##nome(std::function<void(tipos::t1)> t) override {   \
    tratador_##nome = std::move(t);                              \
  }                                                              \
  void nome(tipos::t1 a) override {                              \
    if (auto t = tratador_##nome) t(a);                          \
  }
#define PRAVEX_C2(nome, t1, t2)                                             \
  void ao_##nome(std::function<void(tipos::t1, tipos::t2)> t) override {   \
    tratador_##nome = std::move(t);                                         \
  }                                                                         \
  void nome(tipos::t1 a, tipos::t2 b) override {                            \
    if (auto t = tratador_##nome) t(a, b);                                  \
  }
#define PRAVEX_C3(nome, t1, t2, t3)                                                    \
  void ao_##nome(std::function<void(tipos::t1, tipos::t2, tipos::t3)> t) override {   \
    tratador_##nome = std::move(t);                                                    \
  }                                                                                    \
  void nome(tipos::t1 a, tipos::t2 b, tipos::t3 c) override {                          \
    if (auto t = tratador_##nome) t(a, b, c);                                          \
  }
  PRAVEX_CHAMADAS_RAIZ(PRAVEX_C0, PRAVEX_C1, PRAVEX_C2, PRAVEX_C3)
#undef PRAVEX_C0
#undef PRAVEX_C1
#undef PRAVEX_C2
#undef PRAVEX_C3

 private:
  void conectar(const char* nome, std::function<void(const QVariantList&)> receber);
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
