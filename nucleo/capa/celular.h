#pragma once
// The phone's cover, converted off the UI thread once per cover id: a
// request for the cover converted last is answered at once, any other waits
// for the conversion on the worker, which converts one cover at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "nucleo/json/escrita.h"
#include "nucleo/midia/estado.h"

namespace capa {

class CapaCelular {
 public:
  using Responder = std::function<void(json::Valor)>;
  CapaCelular();
  // Answers with the get_capa reply for the snapshot's cover: now (no cover,
  // or the cover converted last), or from the worker once converted. While
  // one conversion runs, only the newest cover asked for waits its turn;
  // those it replaced get its reply (the phone sees by its id whether it is
  // the cover it wants). Callable from any thread.
  void pedir(const std::optional<midia::EstadoMidia>& estado, Responder responder);
  // The reply for the cover converted last, if it is this id.
  std::optional<json::Valor> pronta(uint64_t capa_id) const;

 private:
  struct Estado;
  // The worker: converts the newest cover asked for until none waits.
  static void trabalhar(const std::shared_ptr<Estado>& e);
  std::shared_ptr<Estado> estado_;
};

}  // namespace capa
