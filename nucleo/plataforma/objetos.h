#pragma once
// Named kernel objects of one logon session: the instance mutex (only its
// existence counts) and manual-reset events, plus ending the other copies of
// this program when the single-instance check must take over.
#include <memory>
#include <optional>
#include <string>

namespace plataforma {

// An open handle; dropping it closes the handle.
class Alca {
 public:
  virtual ~Alca() = default;
};

// A manual-reset event: stays signalled until reset.
class EventoNomeado : public Alca {
 public:
  virtual bool sinalizado() = 0;  // a wait of zero milliseconds
  virtual bool sinalizar() = 0;
  virtual bool reiniciar() = 0;
};

struct ResultadoMutex {
  std::unique_ptr<Alca> alca;  // none when the creation failed outright
  bool ja_existia = false;     // another handle kept it alive already
};

class ObjetosNomeados {
 public:
  virtual ~ObjetosNomeados() = default;
  // Creates or opens the mutex; never owned or waited on.
  virtual ResultadoMutex criar_mutex(const std::string& nome) = 0;
  // Creates or opens a manual-reset event, not signalled when new.
  virtual std::shared_ptr<EventoNomeado> criar_evento(const std::string& nome) = 0;
  // Opens an existing event; none when no copy created it.
  virtual std::shared_ptr<EventoNomeado> abrir_evento(const std::string& nome) = 0;
  // Ends every other process of this user and session that runs the same
  // program file (the last resort of the single-instance check).
  virtual void encerrar_outras_copias() = 0;
};

}  // namespace plataforma
