#pragma once
// The machine the benchmarks measure on: one output and one microphone, fifty
// sessions on the output (the system sounds first, a third inactive) of
// twenty applications.
#include <string>

#include "plataforma/simulada/maquina.h"

inline void preparar_cinquenta_sessoes(plataforma::simulada::Maquina& maquina) {
  auto& a = maquina.audio();
  a.adicionar(plataforma::Fluxo::saida, "{s}.{1}", "Saída").pico = 0.4f;
  a.definir_padrao(plataforma::Fluxo::saida, "{s}.{1}");
  a.adicionar(plataforma::Fluxo::entrada, "{e}.{1}", "Microfone").pico = 0.1f;
  a.definir_padrao(plataforma::Fluxo::entrada, "{e}.{1}");
  for (uint32_t i = 0; i < 50; ++i) {
    const uint32_t pid = i == 0 ? 0 : 1000 + i;
    auto& s = a.adicionar_sessao("{s}.{1}", pid, i % 3 ? plataforma::sessao_ativa : plataforma::sessao_inativa);
    s.pico = static_cast<float>(i) / 50.0f;
    if (pid)
      maquina.processos().adicionar(
          pid, "C:\\Apps\\app" + std::to_string(i % 20) + "\\app" + std::to_string(i % 20) + ".exe");
  }
}
