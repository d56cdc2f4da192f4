#pragma once
// The main window root as the program's logic sees it: typed getters and
// setters for every property and one handler slot per callback, expanded
// from tabela_raiz.h. No Qt here, so the binding code runs against the
// recording fake in tests and against the QML root in the program.
#include "app/janela/tabela_raiz.h"
#include "app/janela/tipos_raiz.h"

namespace app::janela {

class Raiz {
 public:
  virtual ~Raiz() = default;

#define PRAVEX_LER(tipo, nome) virtual tipos::tipo nome() const = 0;
#define PRAVEX_ESCREVER(tipo, nome) \
  PRAVEX_LER(tipo, nome)            \
  virtual void definir_##nome(const tipos::tipo& valor) = 0;
  PRAVEX_PROPRIEDADES_RAIZ(PRAVEX_ESCREVER, PRAVEX_LER)
#undef PRAVEX_ESCREVER
#undef PRAVEX_LER

  // Registering replaces any earlier handler; raising a callback without a
  // handler does nothing.
#define PRAVEX_C0(nome)                                       \
  virtual void ao_##nome(std::function<void()> tratador) = 0; \
  virtual void nome() = 0;
#define PRAVEX_C1(nome, t1)                                            \
  virtual void ao_##nome(std::function<void(tipos::t1)> tratador) = 0; \
  virtual void nome(tipos::t1 a) = 0;
#define PRAVEX_C2(nome, t1, t2)                                                   \
  virtual void ao_##nome(std::function<void(tipos::t1, tipos::t2)> tratador) = 0; \
  virtual void nome(tipos::t1 a, tipos::t2 b) = 0;
#define PRAVEX_C3(nome, t1, t2, t3)                                                          \
  virtual void ao_##nome(std::function<void(tipos::t1, tipos::t2, tipos::t3)> tratador) = 0; \
  virtual void nome(tipos::t1 a, tipos::t2 b, tipos::t3 c) = 0;
  PRAVEX_CHAMADAS_RAIZ(PRAVEX_C0, PRAVEX_C1, PRAVEX_C2, PRAVEX_C3)
#undef PRAVEX_C0
#undef PRAVEX_C1
#undef PRAVEX_C2
#undef PRAVEX_C3
};

// Handler slots of every callback, shared by every implementation of the
// root: registering replaces, raising without a handler does nothing.
class RaizComChamadas : public Raiz {
 public:
#define PRAVEX_C0(nome)                                                                \
  void ao_##nome(std::function<void()> t) override { tratador_##nome = std::move(t); } \
  void nome() override {                                                               \
    if (auto t = tratador_##nome) t();                                                 \
  }                                                                                    \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
#define PRAVEX_C1(nome, t1)                                                                     \
  void ao_##nome(std::function<void(tipos::t1)> t) override { tratador_##nome = std::move(t); } \
  void nome(tipos::t1 a) override {                                                             \
    if (auto t = tratador_##nome) t(a);                                                         \
  }                                                                                             \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
#define PRAVEX_C2(nome, t1, t2)                                                                            \
  void ao_##nome(std::function<void(tipos::t1, tipos::t2)> t) override { tratador_##nome = std::move(t); } \
  void nome(tipos::t1 a, tipos::t2 b) override {                                                           \
    if (auto t = tratador_##nome) t(a, b);                                                                 \
  }                                                                                                        \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
#define PRAVEX_C3(nome, t1, t2, t3)                                                                                   \
  void ao_##nome(std::function<void(tipos::t1, tipos::t2, tipos::t3)> t) override { tratador_##nome = std::move(t); } \
  void nome(tipos::t1 a, tipos::t2 b, tipos::t3 c) override {                                                         \
    if (auto t = tratador_##nome) t(a, b, c);                                                                         \
  }                                                                                                                   \
  bool tem_tratador_##nome() const { return static_cast<bool>(tratador_##nome); }
  PRAVEX_CHAMADAS_RAIZ(PRAVEX_C0, PRAVEX_C1, PRAVEX_C2, PRAVEX_C3)
#undef PRAVEX_C0
#undef PRAVEX_C1
#undef PRAVEX_C2
#undef PRAVEX_C3

 private:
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
