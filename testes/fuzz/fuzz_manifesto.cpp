// The update manifest from the network: read strictly, then handed to the
// controller as a finished check, manual and automatic.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apoio_fuzz.h"
#include "nucleo/controlador/eventos.h"
#include "nucleo/sistema/atualizacao.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  const auto m = sistema::ler_manifesto(std::string(fuzz::texto(dados, n)));
  if (!m) return 0;
  auto& c = fuzz::controlador_simulado();
  for (const bool manual : {true, false}) {
    c.atualizador.atualizacao = json::Valor{{"estado", "verificando"}};
    controlador::tratar_evento(c, controlador::evento::VerificacaoConcluida{*m, manual});
  }
  c.agenda.alertas.clear();
  c.fila_ui.clear();
  return 0;
}
