#include "nucleo/midi/encaminhador.h"

#include <cstdio>
#include <utility>

namespace midi {

void encaminhar_eventos(EncaminhadorMidi pontas, std::function<void()> acordar) {
  try {
    while (auto item = pontas.de_dispositivo.receber()) {
      if (!pontas.para_fila.enviar(*item)) break;
      if (acordar) acordar();
    }
  } catch (...) {
    std::fputs("falha: encaminhador midi\n", stderr);  // ends only this thread; moved items stay queued
  }
}

}  // namespace midi
