// config.json as the user may have left it: loaded over the defaults,
// repaired, then read through the accessors the rest of the program uses.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "apoio_fuzz.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/inicio/grade.h"
#include "nucleo/json/escrita.h"
#include "nucleo/json/valores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  fuzz::ArquivosMemoria arquivos(fuzz::texto(dados, n));
  auto c = config::carregar(arquivos, "config.json");
  if (!c.is_object()) __builtin_trap();
  for (const auto& [banda, ganho] : config::ganhos_eq(c))
    if (!std::isfinite(ganho)) __builtin_trap();
  (void)config::som_mudo(c);
  (void)config::eq_ligado(c);
  (void)config::canais_extras(c);
  for (std::size_t i = 0; i < 8; ++i) (void)config::extra_mudo(c, i);
  (void)inicio::ler_layout(json::membro(c, "layout_inicio"), 3);
  (void)json::indentado(c);
  return 0;
}
