// Bytes from the serial display: cut into lines, each read as JSON, and the
// greeting taken apart.
#include <cstddef>
#include <cstdint>
#include <span>

#include "apoio_fuzz.h"
#include "nucleo/display/mensagens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  display::BufferLinhas buffer;
  // Reads of up to 8 KiB, as the port gives them.
  for (std::size_t i = 0; i < n; i += 8192) {
    const auto linhas = buffer.acrescentar(std::span(dados + i, std::min<std::size_t>(8192, n - i)));
    for (const auto& l : linhas) {
      if (l.size() > display::limite_linha + 8192) __builtin_trap();
      if (const auto obj = display::ler_linha_json(l)) {
        (void)display::ler_saudacao(*obj);
        (void)display::objeto_estado(*obj);
        (void)display::numero_capa(*obj);
      }
    }
    if (buffer.pendentes() > display::limite_linha) __builtin_trap();
  }
  if (const auto obj = display::ler_linha_json(fuzz::texto(dados, n))) (void)display::ler_saudacao(*obj);
  return 0;
}
