#pragma once
// The keyboard of the simulated machine: the keys a test holds down and the
// names the system would give them.
#include <map>
#include <set>
#include <string>

#include "nucleo/plataforma/estado_teclas.h"

namespace plataforma::simulada {

class EstadoTeclasSimulado final : public EstadoTeclas {
 public:
  bool pressionada(uint16_t vk) override { return presas_.contains(vk); }
  std::string nome(uint16_t vk) override;

  void apertar(uint16_t vk) { presas_.insert(vk); }
  void soltar(uint16_t vk) { presas_.erase(vk); }
  void soltar_todas() { presas_.clear(); }
  void definir_nome(uint16_t vk, std::string nome) { nomes_[vk] = std::move(nome); }

 private:
  std::set<uint16_t> presas_;
  std::map<uint16_t, std::string> nomes_;
};

}  // namespace plataforma::simulada
