/*
 * Advances the controller one step at a time: due timer tasks run first, then queued MIDI messages
 * and controller events become calls to tratar_evento, and last the channels gathered in c.aplicar
 * get their volume written. That order lets a volume change caused by an event in this tick reach
 * the audio engine in the same tick. Periodic work has no timer of its own; the housekeeping and
 * update-check tasks put themselves back on the agenda each time they run. All steps share the
 * controller record, and the display state is the part accessed here under a lock.
 */
#include "nucleo/controlador/tique.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "nucleo/apps/nomes.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/eventos.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/midi_entrada.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/display/estado.h"
#include "nucleo/equalizador/sistema.h"
#include "nucleo/json/valores.h"

namespace controlador {

namespace {

constexpr uint64_t periodo_manutencao_ms = 2000;
constexpr uint64_t periodo_verificacao_ms = 10'800'000;  // 3 h

// Runs when its task falls due, so it looks at the channel again: if the pot was unmuted or the
// channel no longer points at the master in the meantime, nothing is muted.
void mudo_master(Controlador& c, uint32_t i) {
  if (i >= canais_fixos || !c.pots[i].mudo) return;
  if (const auto alvo = alvo_canal(c, i); alvo.tipo == canais::Alvo::Tipo::master)
    audio::definir_mudo_alvo(c.motor, resolver_alvo(c, alvo), true);
}

// Copies the configuration's display section into the state shared with the display thread. The
// copy and its parsing happen before the lock is taken, which keeps the locked part short.
void entregar_display(Controlador& c) {
  auto& estado = c.display_usb.estado;
  if (!estado) return;
  const json::Valor copia = config::secao_display(c.config);
  const auto novo = display::ler_ajustes_display(copia);
  bool iniciar = false;
  {
    std::lock_guard g(estado->trava);
    // The previous settings must be read before estado->config is overwritten below, or the
    // comparison would find no change and the list of tried ports would never be cleared.
    const auto antes = display::ler_ajustes_display(estado->config);
    if (novo.ligado != antes.ligado || novo.porta != antes.porta) estado->portas_tentadas.clear();
    if (!novo.ultima.empty()) estado->porta_lembrada = novo.ultima;
    estado->config = copia;
    ++estado->contador_config;
    // The iniciado mark is set under the lock, so a second delivery finds it and does not start
    // another thread; the start itself waits until the lock is released.
    if (novo.ligado && !estado->parar && !estado->iniciado) {
      estado->iniciado = true;
      iniciar = true;
    }
  }
  estado->sinal.notify_all();
  if (iniciar) c.acoes.iniciar_thread_display(c);
}

// Locates the equalizer's folder first because the state check reads it from c.apo. The current
// gains are written only when that check reports apo_ok; in other states the files are left alone.
void procurar_apo(Controlador& c) {
  c.apo.pasta_config = equalizador::achar_pasta_config(c.sistema);
  c.estado_apo = equalizador::verificar_eq(c.sistema, c.apo);
  if (c.estado_apo == equalizador::apo_ok) {
    const auto ganhos = config::ganhos_eq(c.config);
    equalizador::gravar_eq(c.sistema, c.apo, config::eq_ligado(c.config), ganhos, perfil_eq_atual(ganhos));
  }
  c.alterado = true;
}

// The meaning of dado depends on the type: a channel index for mudo_master, a yes/no flag for
// verificar_atualizacao, and unused for the rest.
void executar_tarefa(Controlador& c, const Tarefa& t) {
  switch (t.tipo) {
    case TipoTarefa::mudo_master:
      mudo_master(c, t.dado);
      break;
    case TipoTarefa::manutencao:
      manutencao(c);
      break;
    case TipoTarefa::verificar_atualizacao:
      c.acoes.verificar_atualizacao(c, t.dado != 0);
      break;
    case TipoTarefa::verificacao_periodica: {
      if (config::ler_ajustes(c.config).atualizar_auto) c.acoes.verificar_atualizacao(c, false);
      // Scheduled again even when automatic updates are off, so switching the setting on takes
      // effect at the next period without anything restarting the chain.
      agendar(c, periodo_verificacao_ms, TipoTarefa::verificacao_periodica);
      break;
    }
    case TipoTarefa::passo_macro:
      passo_macro(c);
      break;
    case TipoTarefa::iniciar_ponte:
      c.acoes.iniciar_ponte(c);
      break;
    case TipoTarefa::abrir_procura:
      c.acoes.abrir_procura(c);
      break;
    case TipoTarefa::iniciar_display:
      entregar_display(c);
      break;
    case TipoTarefa::aplicar_eq:
      aplicar_eq(c);
      break;
    case TipoTarefa::procurar_apo:
      procurar_apo(c);
      break;
    case TipoTarefa::responder_adiados:
      responder_adiados(c);
      break;
    case TipoTarefa::nada:
      break;
  }
}

}  // namespace

void tique(Controlador& c) {
  if (c.encerrado) return;
  const auto agora = c.sistema.relogio->monotonico();

  // Tasks added while this tick runs land after the ones not yet due and
  // wait for the next tick.
  std::vector<Tarefa> vencidas;
  std::vector<Tarefa> restantes;
  // A task due exactly now counts as due: at 5000 ms, one set for 5000 runs and one set for 5001
  // stays. The agenda is replaced before any task runs, because tasks such as manutencao append to
  // it while running.
  for (auto& t : c.agenda.tarefas) (t.vence <= agora ? vencidas : restantes).push_back(t);
  c.agenda.tarefas = std::move(restantes);
  for (const auto& t : vencidas) executar_tarefa(c, t);

  while (auto item = c.enlace_midi.fila_midi.tentar_receber()) {
    if (item->conectado())
      tratar_evento(c, evento::MidiConectado{});
    else
      tratar_evento(c, evento::DadosMidi{item->status(), item->dado1(), item->dado2()});
  }
  while (auto e = c.eventos.tentar_receber()) tratar_evento(c, std::move(*e));

  // One write per channel, with its last value, however many pot messages
  // came in.
  const auto aplicar = std::exchange(c.aplicar, {});
  // The set was emptied by the exchange above, so a channel marked again later waits for the next
  // tick.
  for (const auto i : aplicar) {
    if (i >= canais_fixos) continue;
    const auto alvo = alvo_canal(c, i);
    // A channel without a target, or whose pot has no value yet, gets no write. Values run from 0
    // to 127 and are scaled to 0.0 to 1.0, so 64 becomes about 0.504.
    if (alvo.tipo != canais::Alvo::Tipo::nenhum && c.pots[i].valor) {
      audio::definir_volume_alvo(c.motor, resolver_alvo(c, alvo), static_cast<float>(*c.pots[i].valor) / 127.0f,
                                 !c.pots[i].mudo);
      c.volumes_lidos[i].reset();  // what is read next is this write
    }
    c.alterado = true;
  }
}

// Sessions are refreshed before names are collected, so the later steps work on the current
// applications. Each call appends its own successor and agendar does not merge tasks, so one call
// keeps the chain going and an additional one would start a second chain.
void manutencao(Controlador& c) {
  sondar_midi(c);
  acordar_thread_midi(c);
  presenca_midi(c);
  audio::atualizar_sessoes(c.motor);

  // The program's own session stays at full volume, unmuted.
  if (!c.nome_exe.empty()) {
    for (auto& s : c.motor.sessoes) {
      // The volume is written only below 0.999, which tolerates float rounding and avoids
      // repeating the write every two seconds.
      if (s.nome != c.nome_exe || !s.volume) continue;
      if (auto v = s.volume->volume(); v && *v < 0.999f) (void)s.volume->definir_volume(1.0f);
      if (auto m = s.volume->mudo(); m && *m) (void)s.volume->definir_mudo(false);
    }
  }

  // Learn names and program paths; what is already there is never replaced.
  const auto nomes = nomes_apps_ativos(c.motor);
  // Gathers the changes of the whole loop into a single save, and none when nothing new was
  // learned.
  bool mudou = false;
  for (const auto& nome : nomes) {
    std::optional<std::string> caminho;
    if (auto it = c.motor.caminhos.find(nome); it != c.motor.caminhos.end()) caminho = it->second;
    auto& mapa_nomes = config::nomes_mut(c.config);
    // Without the service that reads program resources the name is not stored, so a later pass can
    // still learn it; the path below is learned independently.
    if (!mapa_nomes.contains(nome) && c.sistema.recursos_exe) {
      mapa_nomes[nome] = apps::nome_amigavel(*c.sistema.recursos_exe, apps::cache_descricoes(), nome, caminho);
      mudou = true;
    }
    auto& mapa_caminhos = config::caminhos_mut(c.config);
    if (caminho && !mapa_caminhos.contains(nome)) {
      mapa_caminhos[nome] = *caminho;
      mudou = true;
    }
  }
  if (mudou) salvar_config(c);

  // Applications that came back get the mute their channel holds.
  std::set<std::string> reabertos;
  // Compares with the set from the previous pass, so it must run before apps_ativos is replaced.
  // An application that stays active is reported once, not on every pass.
  for (const auto& n : nomes)
    if (!c.apps_ativos.contains(n)) reabertos.insert(n);
  c.apps_ativos = nomes;
  // Targets that have no identity never match, so the mute is reapplied here only for those naming
  // a returned application.
  const auto reaberto = [&](const canais::Alvo& alvo) {
    const auto id = canais::identidade(alvo);
    return id && reabertos.contains(*id);
  };
  for (std::size_t i = 0; i < canais_fixos; ++i) {
    const auto alvo = alvo_canal(c, i);
    if (!c.pots[i].mudo || !reaberto(alvo)) continue;
    audio::definir_mudo_alvo(c.motor, resolver_alvo(c, alvo), true);
    anotar_volume(c, fmt::format("canal {}: {} reaberto, mudo reaplicado", i + 1, *canais::identidade(alvo)));
  }
  // Extra channels keep their mute in the configuration rather than in a pot, hence the separate
  // loop.
  for (const auto& [texto, mudo] : config::canais_extras(c.config)) {
    const auto alvo = canais::ler_alvo(texto);
    if (mudo && reaberto(alvo)) audio::definir_mudo_alvo(c.motor, resolver_alvo(c, alvo), true);
  }

  atualizar_volumes(c);
  c.alterado = true;
  agendar(c, periodo_manutencao_ms, TipoTarefa::manutencao);
}

void janela_mostra_posicao(Controlador& c, bool mostra) {
  if (c.midia.midia) midia::mostrar_posicao_na_janela(*c.midia.midia, mostra);
}

}  // namespace controlador
