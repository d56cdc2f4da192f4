/*
 * Shuts the controller down in one fixed sequence, run at most once because `encerrado` is set
 * before anything else. The phone bridge, the display worker and the hot keys are told to stop
 * first, and the mutes are undone after that. The configuration is saved last, so the file holds
 * whatever the earlier steps left in it.
 */
#include "nucleo/controlador/encerrar.h"

#include <algorithm>

#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/mudos.h"

namespace controlador {

void encerrar(Controlador& c) {
  if (c.encerrado) return;
  c.encerrado = true;
  c.acoes.parar_ponte(c);
  if (auto& d = c.display_usb.estado) {
    {
      // The flag changes under the lock so that a worker checking it under the same lock before
      // waiting cannot miss the wake-up.
      std::lock_guard g(d->trava);
      d->parar = true;
    }
    d->sinal.notify_all();
  }
  desligar_ouvir_microfone(c);
  encerrar_macros_e_atalhos(c);
  for (std::size_t i = 0; i < canais_fixos; ++i)
    if (c.pots[i].mudo) alternar_mudo_canal(c, i, false);
  for (std::size_t e = 0; e < numero_extras(c); ++e)
    if (config::extra_mudo(c.config, e)) alternar_mudo_extra(c, e, false);
  // The ports leave the shared record first, so that no MIDI thread uses
  // them while they close.
  auto portas = midi::tomar_portas(*c.enlace_midi.conexao_midi);
  c.acoes.fechar_portas(std::move(portas.entrada), std::move(portas.saida));
  if (std::any_of(c.agenda.tarefas.begin(), c.agenda.tarefas.end(),
                  [](const Tarefa& t) { return t.tipo == TipoTarefa::aplicar_eq; }))
    aplicar_eq(c);
  salvar_config(c);
}

}  // namespace controlador
