// libFuzzer target for the lyrics reply, which comes from the network:
//   clang++ -std=c++2b -fsanitize=fuzzer,address,undefined -Inucleo fuzz_letra.cpp nucleo/letra/letra.cpp
//     nucleo/json/*.cpp nucleo/comum/utf.cpp -licuuc -licui18n -lfmt
// Every input must parse without a fault into lines sorted by time, with
// finite times and non-empty texts, and never more than the line cap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/letra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  const std::string_view texto(reinterpret_cast<const char*>(dados), n);
  for (const auto& linhas : {letra::analisar_lrc(texto), letra::ler_resposta(texto, 180)}) {
    if (linhas.size() > letra::limite_linhas) __builtin_trap();
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      if (!std::isfinite(linhas[i].tempo) || linhas[i].texto.empty()) __builtin_trap();
      if (i > 0 && numeros::chave_total(linhas[i - 1].tempo) > numeros::chave_total(linhas[i].tempo)) __builtin_trap();
    }
    (void)letra::linha_atual(linhas, 42.0, 100);
  }
  return 0;
}
