// Bytes on the widget pipe, in both directions: frames read until the
// stream ends or can no longer be trusted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "apoio_fuzz.h"
#include "nucleo/widget/pipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  for (const bool bruto : {false, true}) {
    std::size_t pos = 0;
    const widget::LerBytes ler = [&](char* destino, std::size_t k) {
      if (k > n - pos) return false;
      if (k > 0) std::memcpy(destino, dados + pos, k);
      pos += k;
      return true;
    };
    for (int i = 0; i < 64; ++i) {
      if (bruto) {
        const auto q = widget::ler_quadro_bruto(ler);
        if (!q) break;
        if (q->json.size() > widget::max_json_quadro || q->payload.size() > widget::max_payload_quadro)
          __builtin_trap();
      } else {
        const auto m = widget::ler_quadro(ler);
        if (!m) break;
        // What was read is written back the same way.
        (void)widget::codificar_mensagem(m->json, m->payload);
      }
    }
  }
  return 0;
}
