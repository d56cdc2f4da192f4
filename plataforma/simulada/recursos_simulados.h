#pragma once
// Version resources and icons of simulated executables, by path.
#include <map>
#include <mutex>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/plataforma/recursos_exe.h"

namespace plataforma::simulada {

struct ExecutavelSimulado {
  std::optional<std::string> descricao;  // FileDescription; absent: no version resource
  uint16_t idioma = 0x0416;              // pt-BR
  uint16_t pagina = 0x04b0;              // Unicode
  // The icon, any size (drawn scaled to what is asked); `alfa` false stands
  // for an old icon without an alpha channel.
  std::optional<ImagemRgba> icone;
  bool alfa = true;
};

class RecursosSimulados final : public RecursosExe {
 public:
  std::shared_ptr<InfoVersao> info_versao(const std::string& caminho) override;
  std::shared_ptr<Icone> extrair_icone(const std::string& caminho, uint32_t d) override;
  std::optional<std::vector<uint8_t>> desenhar_icone(const Icone& icone, uint32_t n,
                                                     std::optional<uint32_t> fundo) override;

  void definir(const std::string& caminho, ExecutavelSimulado e);
  void limpar();
  int leituras_versao() const;
  // Sizes asked of extrair_icone, in order (the latest 64).
  std::vector<uint32_t> extracoes() const;

 private:
  mutable std::mutex trava_;
  std::map<std::string, ExecutavelSimulado> exes_;  // by lower-case path
  int leituras_ = 0;
  std::vector<uint32_t> extracoes_;
};

}  // namespace plataforma::simulada
