#include "midi/conexao.h"

namespace midi {

bool conectado(ConexaoMidi& conexao) {
  std::lock_guard g(conexao.trava);
  return conexao.conectado;
}

}  // namespace midi
