#pragma once
// The registry in memory: keys by root, view and path (letter case ignored,
// as the registry does), values in the order they were written. The 64-bit
// view is the default view of a 64-bit program; the 32-bit view is its own
// tree.
#include <map>
#include <memory>
#include <mutex>

#include "nucleo/plataforma/registro.h"

namespace plataforma::simulada {

class RegistroSimulado final : public Registro {
 public:
  RegistroSimulado();
  std::unique_ptr<ChaveRegistro> abrir(RaizRegistro raiz, const std::string& caminho, VisaoRegistro visao,
                                       bool escrita) override;

  // Creates the key and its parents when missing.
  void criar_chave(RaizRegistro raiz, const std::string& caminho, VisaoRegistro visao = VisaoRegistro::de64);
  void definir(RaizRegistro raiz, const std::string& caminho, ValorRegistro valor,
               VisaoRegistro visao = VisaoRegistro::de64);
  void definir_texto(RaizRegistro raiz, const std::string& caminho, const std::string& nome, const std::string& texto,
                     VisaoRegistro visao = VisaoRegistro::de64);
  void apagar_chave(RaizRegistro raiz, const std::string& caminho, VisaoRegistro visao = VisaoRegistro::de64);
  std::optional<ValorRegistro> ler(RaizRegistro raiz, const std::string& caminho, const std::string& nome,
                                   VisaoRegistro visao = VisaoRegistro::de64) const;
  void limpar();
  int aberturas() const;

  // UTF-16LE bytes with a final NUL, as REG_SZ stores a text.
  static std::vector<uint8_t> bytes_texto(const std::string& texto);

  struct Arvore;

 private:
  std::shared_ptr<Arvore> arvore_;
};

}  // namespace plataforma::simulada
