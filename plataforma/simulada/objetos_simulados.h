#pragma once
// Named objects shared by the simulated processes of one test: a mutex
// exists while a handle to it is open, events keep their state while any
// handle or the test holds them. Tests play the running copy.
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "nucleo/plataforma/objetos.h"

namespace plataforma::simulada {

class ObjetosSimulados final : public ObjetosNomeados {
 public:
  ObjetosSimulados();
  ResultadoMutex criar_mutex(const std::string& nome) override;
  std::shared_ptr<EventoNomeado> criar_evento(const std::string& nome) override;
  std::shared_ptr<EventoNomeado> abrir_evento(const std::string& nome) override;
  void encerrar_outras_copias() override;

  // The test's side.
  int handles_mutex(const std::string& nome) const;
  std::unique_ptr<Alca> segurar_mutex(const std::string& nome);  // as another copy would
  bool evento_existe(const std::string& nome) const;
  bool evento_sinalizado(const std::string& nome) const;
  void falhar_criacao(bool f);
  int encerramentos() const;
  // Runs when the other copies are ended (a test drops the held mutex there).
  void ao_encerrar(std::function<void()> f);

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace plataforma::simulada
