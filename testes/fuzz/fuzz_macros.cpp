// macros.json as the user may have left it: every macro and action checked.
#include <cstddef>
#include <cstdint>

#include "apoio_fuzz.h"
#include "nucleo/macros/documento.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  fuzz::ArquivosMemoria arquivos(fuzz::texto(dados, n));
  (void)macros::carregar(arquivos, *fuzz::maquina().sistema().relogio, "macros.json");
  return 0;
}
