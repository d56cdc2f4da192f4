/*
 * Turns the controller's raw messages into pot moves, macros and mutes, and watches whether the
 * controller still answers. midi_conectado arms the first-answer deadline, dados_midi decides from
 * it whether this controller gets probed, and sondar_midi then pings or reconnects on that ground.
 * They share c.enlace_midi, whose probe and data times must all stay on the agora_mono clock to be
 * comparable. presenca_midi compares the connection with the last known presence and resets the
 * pots while it is gone.
 */
#include "nucleo/controlador/midi_entrada.h"

#include "nucleo/canais/pot.h"
#include "nucleo/controlador/alertas.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"

namespace controlador {

namespace {

// The overlay stays quiet while a just-connected controller reports its pots.
constexpr double silencio_conexao_s = 2.0;
// A controller answering the connection probe within this time is probed.
constexpr double prazo_primeiro_dado_s = 1.0;
// After a probe's answer, pot messages only record positions for this long.
constexpr double bloqueio_apos_sonda_s = 0.4;
constexpr double silencio_ate_sonda_s = 6.0;
constexpr double sonda_sem_resposta_s = 3.0;

constexpr uint8_t primeiro_pot = 20, primeiro_botao = 24;
constexpr uint8_t botao_pressionado = 64;

// The volume is read through a callback, so the audio query is made only if mover_pot asks for it.
// The move itself is not written here: the channel joins c.aplicar, and a set keeps a fast turn
// from queuing the same channel twice.
void mover(Controlador& c, std::size_t p, int32_t v, double t) {
  const auto alvo = alvo_canal(c, p);
  const auto r = canais::mover_pot(
      c.pots[p], v, t, [&]() -> std::optional<int> { return audio::ler_volume_alvo(c.motor, resolver_leitura(alvo)); });
  if (r.mostrar) c.pedido_mostrador.fixo = p;
  if (r.aplicar) c.aplicar.insert(p);
}

}  // namespace

void midi_conectado(Controlador& c) {
  // This deadline is on the agora_relogio clock, unlike the others in this struct, so it must not
  // be compared with agora_mono times.
  c.enlace_midi.silencio_mostrador_ate = agora_relogio(*c.sistema.relogio) + silencio_conexao_s;
  c.enlace_midi.sonda_midi.reset();
  c.enlace_midi.midi_vivo = false;
  c.enlace_midi.aguardando_primeiro_dado = true;
  c.enlace_midi.prazo_primeiro_dado = agora_mono(*c.sistema.relogio) + prazo_primeiro_dado_s;
  c.acoes.enviar_ping(c);
  remover_alerta(c, "desconectado");
  c.enlace_midi.controle_presente = true;
  c.alterado = true;
}

void dados_midi(Controlador& c, uint8_t status, uint8_t dado1, uint8_t dado2) {
  const double t = agora_mono(*c.sistema.relogio);
  c.enlace_midi.ultimo_dado_midi = t;
  if (c.enlace_midi.aguardando_primeiro_dado) {
    c.enlace_midi.aguardando_primeiro_dado = false;
    c.enlace_midi.midi_vivo = t < c.enlace_midi.prazo_primeiro_dado;
  }
  if (c.enlace_midi.sonda_midi) {
    c.enlace_midi.sonda_midi.reset();
    c.enlace_midi.midi_vivo = true;
    // Set before the message is interpreted, so a pot message that itself answers the probe
    // already falls in the block and moves no volume. Buttons are not blocked.
    c.enlace_midi.bloqueio_pots_ate = t + bloqueio_apos_sonda_s;
  }
  if ((status & 0xF0) == 0xB0) {
    if (dado1 >= primeiro_pot && dado1 < primeiro_pot + canais_fixos) {
      const std::size_t p = dado1 - primeiro_pot;
      // The pot's scale is reversed: a raw 0 becomes 127 and a raw 100 becomes 27.
      const int32_t v = 127 - static_cast<int32_t>(dado2);
      if (t < c.enlace_midi.bloqueio_pots_ate)
        c.pots[p].posicao = v;
      else
        mover(c, p, v, t);
    } else if (dado1 >= primeiro_botao && dado1 < primeiro_botao + canais_fixos && dado2 >= botao_pressionado) {
      const std::size_t b = dado1 - primeiro_botao;
      if (auto id = id_da_macro(macro_do_botao(c.macros_atalhos.macros, static_cast<uint32_t>(b + 1)))) {
        executar_macro(c, *id);
      } else {
        alternar_mudo_canal(c, b, true);
        c.pedido_mostrador.fixo = b;
      }
    }
  }
  c.alterado = true;
}

void sondar_midi(Controlador& c) {
  if (!midi::conectado(*c.enlace_midi.conexao_midi)) return;
  const double t = agora_mono(*c.sistema.relogio);
  if (c.enlace_midi.sonda_midi) {
    // With the last data at 10 s, the ping goes out on the first pass after 16 s, and the
    // reconnect follows on the first pass more than 3 s after that ping.
    if (t - *c.enlace_midi.sonda_midi > sonda_sem_resposta_s) {
      c.enlace_midi.sonda_midi.reset();
      if (c.enlace_midi.midi_vivo) {
        erros::anotar(c.sistema, "[midi] PRAVEX SOLO sem resposta: reconectando");
        c.acoes.reconectar(c);
      }
    }
  } else if (c.enlace_midi.midi_vivo && t - c.enlace_midi.ultimo_dado_midi > silencio_ate_sonda_s) {
    c.acoes.enviar_ping(c);
    c.enlace_midi.sonda_midi = t;
  }
}

void acordar_thread_midi(Controlador& c) {
  midi::despertar(*c.enlace_midi.despertar_midi);
  if (!c.enlace_midi.thread_midi_iniciada) {
    // Set before the start and whatever its result, so the thread is started once and later passes
    // only wake it.
    c.enlace_midi.thread_midi_iniciada = true;
    (void)c.acoes.iniciar_thread_midi(c);
  }
}

void presenca_midi(Controlador& c) {
  const bool presente = midi::conectado(*c.enlace_midi.conexao_midi);
  if (presente) {
    if (!c.enlace_midi.controle_presente) {
      const auto antes = c.agenda.alertas.size();
      remover_alerta(c, "desconectado");
      if (c.agenda.alertas.size() != antes) c.alterado = true;
    }
  } else {
    for (std::size_t i = 0; i < canais_fixos; ++i) {
      // Forgotten positions keep a replugged controller from being judged by where its pots stood
      // before; this repeats on each pass while it is away, but the alert is raised only on the
      // change.
      c.pots[i].posicao.reset();
      c.pots[i].engatado = false;
    }
    if (c.enlace_midi.controle_presente)
      adicionar_alerta(c, "desconectado", "alerta", "Controle PRAVEX desconectado",
                       "Confira o cabo USB. Ele reconecta sozinho quando for ligado de novo.");
  }
  c.enlace_midi.controle_presente = presente;
}

}  // namespace controlador
