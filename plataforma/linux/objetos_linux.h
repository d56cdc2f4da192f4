#pragma once
// Named objects between the processes of one user: a locked file stands for
// the instance mutex (it "exists" while some process holds the lock), and a
// small shared-memory record with a process-shared mutex and condition
// variable for each manual-reset event. Logon entries are XDG autostart
// files.
#include <memory>

#include "nucleo/plataforma/ambiente.h"
#include "nucleo/plataforma/inicializacao.h"
#include "nucleo/plataforma/objetos.h"

namespace plataforma::nativo {

class ObjetosLinux final : public ObjetosNomeados {
 public:
  ResultadoMutex criar_mutex(const std::string& nome) override;
  std::shared_ptr<EventoNomeado> criar_evento(const std::string& nome) override;
  std::shared_ptr<EventoNomeado> abrir_evento(const std::string& nome) override;
  void encerrar_outras_copias() override;
};

class InicializacaoLinux final : public Inicializacao {
 public:
  explicit InicializacaoLinux(std::shared_ptr<Ambiente> ambiente) : ambiente_(std::move(ambiente)) {}
  std::optional<std::string> ler(const std::string& nome) override;
  bool gravar(const std::string& nome, const std::string& programa,
              const std::vector<std::string>& argumentos) override;
  bool remover(const std::string& nome) override;

 private:
  std::optional<std::string> pasta() const;
  std::shared_ptr<Ambiente> ambiente_;
};

}  // namespace plataforma::nativo
