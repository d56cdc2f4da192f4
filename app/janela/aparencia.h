#pragma once
// The theme of one window as the program writes it (theme application,
// slider style): typed accessors expanded from tabela_aparencia.h.
#include "app/janela/tabela_aparencia.h"
#include "app/janela/tipos_raiz.h"

namespace app::janela {

class Aparencia {
 public:
  virtual ~Aparencia() = default;
#define PRAVEX_F(nome, padrao)   \
  virtual bool nome() const = 0; \
  virtual void definir_##nome(bool valor) = 0;
#define PRAVEX_C(nome, padrao)      \
  virtual ui::Cor nome() const = 0; \
  virtual void definir_##nome(ui::Cor valor) = 0;
#define PRAVEX_I(nome)             \
  virtual Imagem nome() const = 0; \
  virtual void definir_##nome(Imagem valor) = 0;
  PRAVEX_APARENCIA(PRAVEX_F, PRAVEX_C, PRAVEX_I)
#undef PRAVEX_F
#undef PRAVEX_C
#undef PRAVEX_I
};

}  // namespace app::janela
