// A paired phone's messages: read as the bridge reads them, then every
// command run on a controller of the simulated machine, as the bridge would
// hand it over (names beginning with "_" never reach the controller).
#include <cstddef>
#include <cstdint>

#include "apoio_fuzz.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/json/valores.h"
#include "nucleo/mobile/protocolo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  const auto m = mobile::ler_json_mensagem(fuzz::texto(dados, n));
  if (!m) return 0;
  const auto nome = mobile::texto_de(json::membro(*m, "command"));
  if (nome.empty() || nome.starts_with("_")) return 0;
  auto& c = fuzz::controlador_simulado();
  const auto r = controlador::despachar_comando(c, nome, *m);
  if (r) (void)json::compacto(*r);
  c.agenda.tarefas.clear();
  c.agenda.alertas.clear();
  c.fila_ui.clear();
  return 0;
}
