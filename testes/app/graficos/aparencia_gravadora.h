/*
 * Stands in for the window's appearance with plain fields, generated by passing one macro per kind
 * of value (flag, colour, picture) to the interface's own property list. Setters store the value
 * and raise a counter under the property's name.
 */
#pragma once
// A recording appearance global: keeps every value and counts the writes.
#include <map>
#include <string>

#include "app/janela/aparencia.h"

namespace teste {

class AparenciaGravadora final : public app::janela::Aparencia {
 public:
  // Reading with [] inserts a missing name at 0, so use count() to check that something was not
  // written.
  std::map<std::string, int> escritas;
// Writing an equal value still counts, which exposes a needless reapply.
#define PRAVEX_F(nome, padrao)                   \
  bool nome() const override { return nome##_; } \
  void definir_##nome(bool v) override {         \
    nome##_ = v;                                 \
    ++escritas[#nome];                           \
  }                                              \
  bool nome##_ = padrao;
// The default is dereferenced unchecked, so it must be valid colour text.
#define PRAVEX_C(nome, padrao)                      \
  ui::Cor nome() const override { return nome##_; } \
  void definir_##nome(ui::Cor v) override {         \
    nome##_ = v;                                    \
    ++escritas[#nome];                              \
  }                                                 \
  ui::Cor nome##_ = *ui::cor_de_texto(padrao);
#define PRAVEX_I(nome)                                          \
  app::janela::Imagem nome() const override { return nome##_; } \
  void definir_##nome(app::janela::Imagem v) override {         \
    nome##_ = v;                                                \
    ++escritas[#nome];                                          \
  }                                                             \
  app::janela::Imagem nome##_;
  PRAVEX_APARENCIA(PRAVEX_F, PRAVEX_C, PRAVEX_I)
#undef PRAVEX_F
#undef PRAVEX_C
#undef PRAVEX_I
};

}  // namespace teste
