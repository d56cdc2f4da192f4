/*
 * Toggles mutes and edits the equalizer, keeping the controller's own flags, the configuration and
 * the audio system in step. A fixed channel's mute lives in c.pots, an extra channel's in the
 * saved configuration, and a microphone channel also counts as muted when its endpoint is muted
 * from elsewhere. Gain and preset changes go through agendar_eq, which gathers a run of them into
 * one timed aplicar_eq; switching the equalizer on or off calls aplicar_eq at once. aplicar_eq
 * saves the configuration first and then writes the equalizer file if Equalizer APO is usable.
 */
#include "nucleo/controlador/mudos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/equalizador/sistema.h"
#include "nucleo/json/valores.h"
#include "nucleo/registro/registro.h"
#include "nucleo/som/bipe.h"

namespace controlador {

namespace {

constexpr uint64_t nova_procura_apo_ms = 3000;
constexpr int mostrar_normal = 1, esconder = 0;
constexpr const char* pagina_download_apo = "https://sourceforge.net/projects/equalizerapo/files/";

// The parent of Equalizer APO's configuration folder, trailing separators removed.
std::optional<std::string> pasta_instalacao_apo(const std::optional<std::string>& pasta_config) {
  if (!pasta_config) return std::nullopt;
  std::string p = *pasta_config;
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  std::string pai = caminho::pasta(p);
  if (pai.empty()) return std::nullopt;
  return pai;
}

// Only a path that cannot leave its quotes reaches icacls's command line.
bool caminho_citavel(const std::string& p) {
  // The unsigned cast matters: where char is signed, the bytes of an accented letter are negative
  // and would count as control characters, refusing a valid folder name.
  return !p.empty() &&
         std::none_of(p.begin(), p.end(), [](char ch) { return ch == '"' || static_cast<unsigned char>(ch) < 0x20; });
}

using Tipo = canais::Alvo::Tipo;

// Applies in both directions. The equalizer state in respostas.cpp reports -12 and 12 as its own
// literals, so a change here must be made there too.
constexpr double ganho_max_db = 12.0;

struct PerfilEq {
  std::string_view nome;
  std::array<double, 7> ganhos;  // in band order
};
// Gains follow the order of config::bandas_eq, since aplicar_perfil_eq and perfil_eq_atual pair
// them by index. The table's order is also the order in which the names are listed, and the first
// match wins.
constexpr std::array<PerfilEq, 6> perfis_eq = {{
    {"Plano", {0, 0, 0, 0, 0, 0, 0}},
    {"Jogo", {-2, -1, -1, 1, 3, 4, 2}},
    {"Música", {4, 3, 0, -1, 0, 2, 3}},
    {"Cinema", {5, 3, 1, 2, 1, 2, 3}},
    {"Voz", {-4, -2, 0, 3, 4, 2, 0}},
    {"Graves+", {8, 5, 2, 0, 0, 0, 1}},
}};

// Plays the beep (mute on: the falling notes) when allowed and switched on.
bool bipe(Controlador& c, bool permitido, bool mudo) {
  // The result tells whether a beep was really started; alternar_mudo_canal delays the master mute
  // only in that case.
  if (!permitido || !config::som_mudo(c.config) || !c.sistema.som) return false;
  som::tocar_bipe_mudo(*c.sistema.som, mudo, audio::nivel_db_endpoint(c.motor.vol_saida));
  return true;
}

// An endpoint that cannot be read counts as not muted.
bool mic_mudo(const Controlador& c) { return audio::ler_volume_endpoint(c.motor.vol_entrada).mudo == audio::Mudo::sim; }

void agendar_eq(Controlador& c) {
  // Each change replaces the waiting write, so at most one aplicar_eq task is queued and its delay
  // starts afresh.
  std::erase_if(c.agenda.tarefas, [](const Tarefa& t) { return t.tipo == TipoTarefa::aplicar_eq; });
  const auto agora = c.sistema.relogio->monotonico();
  // Kept from the first unwritten change until aplicar_eq clears it; renewing it on each change
  // would let a steadily moving slider postpone the write forever.
  if (!c.agenda.eq_pendente_desde) c.agenda.eq_pendente_desde = agora;
  // Never later than the interval after the oldest change still unwritten.
  const auto limite = somar_ms(*c.agenda.eq_pendente_desde, intervalo_max_eq_ms);
  uint64_t atraso = atraso_eq_ms;
  if (!(agora < limite)) {
    atraso = 0;
  } else {
    // Adding the limit's nanoseconds before subtracting keeps the unsigned sum from going below
    // zero. With the limit at 11.1 s and now at 10.9 s it is 1,000,000,000 + 100,000,000 -
    // 900,000,000, or 200 ms. A change 450 ms after the oldest one leaves 50 ms, so the delay
    // drops from 120 to 50.
    const auto falta_ns = (limite.segundos - agora.segundos) * 1'000'000'000ull + limite.nanos - agora.nanos;
    atraso = std::min<uint64_t>(atraso, falta_ns / 1'000'000);
  }
  agendar(c, atraso, TipoTarefa::aplicar_eq);
  c.alterado = true;
}

}  // namespace

void alternar_mudo_canal(Controlador& c, std::size_t i, bool permitido) {
  const auto t = alvo_canal(c, i);
  if (t.tipo == Tipo::nenhum) return;
  if (t.tipo == Tipo::mic) {
    // Two facts decide here: the channel's flag and the endpoint's real state. Only when both are
    // clear does the toggle mute; in the other two cases it unmutes.
    if (!c.pots[i].mudo && !mic_mudo(c)) {
      c.pots[i].mudo = true;
      bipe(c, permitido, true);
      audio::definir_mudo_alvo(c.motor, resolver_alvo(c, t), true);
      c.pots[i].foco_mudo.reset();
    } else if (!c.pots[i].mudo) {
      // Muted from elsewhere: the toggle unmutes it and the channel stays clear.
      audio::definir_mudo_alvo(c.motor, resolver_alvo(c, t), false);
      bipe(c, permitido, false);
    } else {
      audio::definir_mudo_alvo(c.motor, resolver_alvo(c, t), false);
      c.pots[i].foco_mudo.reset();
      c.pots[i].mudo = false;
      bipe(c, permitido, false);
    }
  } else if (!c.pots[i].mudo) {
    c.pots[i].mudo = true;
    // The beep comes before the mute. For the master the mute waits in a timed task so as not to
    // cut the beep off; without a beep there is nothing to wait for and it mutes at once.
    const bool tocou = bipe(c, permitido, true);
    if (tocou && t.tipo == Tipo::master) {
      agendar(c, atraso_mudo_master_ms, TipoTarefa::mudo_master, static_cast<uint32_t>(i));
    } else {
      auto mudou = audio::definir_mudo_alvo(c.motor, resolver_alvo(c, t), true);
      // For a "foco" channel this keeps which application was muted, because another one may be in
      // front when the channel is unmuted.
      c.pots[i].foco_mudo = t.tipo == Tipo::foco ? std::move(mudou) : std::nullopt;
    }
  } else {
    // The unmute comes before the beep, which would otherwise be lost on a muted master.
    audio::definir_mudo_alvo(c.motor, resolver_alvo(c, t, c.pots[i].foco_mudo), false);
    c.pots[i].foco_mudo.reset();
    c.pots[i].mudo = false;
    bipe(c, permitido, false);
  }
  c.alterado = true;
}

bool canal_mudo(const Controlador& c, std::size_t i) {
  // The stored flag alone would miss a microphone muted outside the program.
  return c.pots[i].mudo || (alvo_canal(c, i).tipo == Tipo::mic && mic_mudo(c));
}

void alternar_mudo_extra(Controlador& c, std::size_t e, bool permitido) {
  const auto t = alvo_extra(c, e);
  if (t.tipo == Tipo::nenhum) return;
  const bool atual = config::extra_mudo(c.config, e);
  // A microphone muted from elsewhere while the stored flag is clear is only unmuted; the flag
  // stays clear, so nothing needs saving.
  if (t.tipo == Tipo::mic && !atual && mic_mudo(c)) {
    audio::definir_mudo_alvo(c.motor, resolver_alvo(c, t), false);
    bipe(c, permitido, false);
  } else {
    const bool novo = !atual;
    auto& extras = config::extras_mut(c.config);
    if (e < extras.size() && extras[e].is_object()) extras[e]["mudo"] = novo;
    // A "foco" channel unmutes the application it muted, not the one in
    // front now.
    std::optional<std::string> foco;
    if (t.tipo == Tipo::foco && !novo && e < c.foco_mudo_extra.size()) foco = c.foco_mudo_extra[e];
    auto mudou = audio::definir_mudo_alvo(c.motor, resolver_alvo(c, t, foco), novo);
    if (e < c.foco_mudo_extra.size())
      c.foco_mudo_extra[e] = (t.tipo == Tipo::foco && novo) ? std::move(mudou) : std::nullopt;
    salvar_config(c);
    bipe(c, permitido, novo);
  }
  c.alterado = true;
}

bool extra_mudo(const Controlador& c, std::size_t e) {
  return config::extra_mudo(c.config, e) || (alvo_extra(c, e).tipo == Tipo::mic && mic_mudo(c));
}

void alternar_mudo_mic(Controlador& c) {
  const auto leitura = audio::ler_volume_endpoint(c.motor.vol_entrada);
  // Without a readable state there is nothing to invert.
  if (leitura.mudo == audio::Mudo::desconhecido) return;
  const bool novo = leitura.mudo != audio::Mudo::sim;
  audio::definir_endpoint(c.motor, true, false, 0.0f, novo ? audio::Mudo::sim : audio::Mudo::nao);
  bipe(c, true, novo);
  // Only the unmute has to clear the channel flags, or canal_mudo would go on reporting a mute.
  // After a mute it sees the endpoint's own state.
  if (!novo)
    for (std::size_t i = 0; i < canais_fixos; ++i)
      if (alvo_canal(c, i).tipo == Tipo::mic) c.pots[i].mudo = false;
  sincronizar_mic(c);
  c.alterado = true;
}

void alternar_som_mudo(Controlador& c) {
  const bool novo = !config::som_mudo(c.config);
  config::definir_ajuste(c.config, &config::Ajustes::som_mudo, novo);
  salvar_config(c);
  // bipe looks at the setting, so the sample beep works only after the new value is stored.
  if (novo) bipe(c, true, false);
  c.alterado = true;
}

void alternar_eq(Controlador& c) {
  auto& eq = config::eq_mut(c.config);
  eq["ligado"] = !json::verdadeiro(json::membro(eq, "ligado"));
  aplicar_eq(c);
}

void aplicar_eq(Controlador& c) {
  // Closes the current run of changes: the next one starts a new 500 ms window.
  c.agenda.eq_pendente_desde.reset();
  salvar_config(c);
  if (equalizador::verificar_de_novo(c.sistema, c.estado_apo))
    c.estado_apo = equalizador::verificar_eq(c.sistema, c.apo);
  const auto ganhos = config::ganhos_eq(c.config);
  // A failed write leads to a fresh check, so that the shown state reflects why it failed. The
  // configuration is already saved by then, whatever Equalizer APO's state.
  if (c.estado_apo == equalizador::apo_ok &&
      !equalizador::gravar_eq(c.sistema, c.apo, config::eq_ligado(c.config), ganhos, perfil_eq_atual(ganhos)))
    c.estado_apo = equalizador::verificar_eq(c.sistema, c.apo);
  c.alterado = true;
}

void definir_ganho_eq(Controlador& c, const std::string& banda, double x) {
  // Half-dB steps (2x to the nearest integer, halves to even); a NaN is 0.
  double g = std::isnan(x) ? 0.0 : numeros::arredondar_par(2.0 * std::clamp(x, -1e6, 1e6)) / 2.0;
  g = std::clamp(g, -ganho_max_db, ganho_max_db);
  auto& eq = config::eq_mut(c.config);
  // A slider moving within the same half-dB step causes no save and no write. Thus 3.3 becomes 3.5
  // (6.6 rounds to 7), and a following 3.4 also gives 3.5 and stops here.
  if (const auto* v = json::membro(eq, banda); v && v->is_number() && v->get<double>() == g) return;
  eq[banda] = g;
  agendar_eq(c);
}

void aplicar_perfil_eq(Controlador& c, std::string_view nome) {
  for (const auto& p : perfis_eq) {
    if (p.nome != nome) continue;
    auto& eq = config::eq_mut(c.config);
    for (std::size_t k = 0; k < config::bandas_eq.size(); ++k) eq[std::string(config::bandas_eq[k])] = p.ganhos[k];
    agendar_eq(c);
    return;
  }
}

// A gain of 3.01 minus 3 comes out slightly under 0.01 in doubles, which is why the comparison
// takes 1e-9 off the limit.
std::string perfil_eq_atual(const equalizador::GanhosEq& ganhos) {
  for (const auto& p : perfis_eq) {
    bool igual = true;
    for (std::size_t k = 0; k < config::bandas_eq.size() && igual; ++k) {
      const auto it = ganhos.find(std::string(config::bandas_eq[k]));
      const double g = it == ganhos.end() ? 0.0 : it->second;
      // "Below 0.01" as the decimal texts mean it: 3.01 against 3 is off.
      igual = std::abs(g - p.ganhos[k]) < 0.01 - 1e-9;
    }
    if (igual) return std::string(p.nome);
  }
  return "Personalizado";
}

std::vector<std::string> nomes_perfis_eq() {
  std::vector<std::string> r;
  for (const auto& p : perfis_eq) r.emplace_back(p.nome);
  return r;
}

void alternar_ouvir_microfone(Controlador& c) {
  // The audio call works on a copy of both fields, and both go back together: the listening state
  // and whether it is this program's doing.
  audio::EstadoOuvir e{c.ouvir_mic, c.ouvir_mic_nosso};
  const auto r = audio::alternar_ouvir_microfone(c.sistema, e);
  c.ouvir_mic = e.estado;
  c.ouvir_mic_nosso = e.nosso;
  if (r.recusado) c.fila_ui.push_back(EventoUi{.tipo = TipoEventoUi::ouvir_mic_recusado});
  c.alterado = true;
}

void desligar_ouvir_microfone(Controlador& c) {
  audio::EstadoOuvir e{c.ouvir_mic, c.ouvir_mic_nosso};
  const auto r = audio::desligar_ouvir_microfone(c.sistema, e);
  c.ouvir_mic = e.estado;
  c.ouvir_mic_nosso = e.nosso;
  if (r.alterado) c.alterado = true;
}

void acao_equalizador(Controlador& c) {
  // The system's own equalizer has nothing to download, allow or enable.
  if (!c.sistema.shell || c.sistema.equalizador) return;
  auto& shell = *c.sistema.shell;
  switch (c.estado_apo) {
    case equalizador::apo_ok: {
      const double agora = agora_mono(*c.sistema.relogio);
      // With Equalizer APO usable, the button acts only while an output device is reported as
      // lacking it.
      if (!registro::dispositivo_sem_eq_apo(c.sistema, c.estado_apo, c.verificacao_apo, agora)) return;
      bool iniciado = false;
      if (const auto pasta = pasta_instalacao_apo(c.apo.pasta_config)) {
        // Device Selector, or Configurator in older installations.
        for (const char* exe : {"DeviceSelector.exe", "Configurator.exe"}) {
          const std::string arquivo = caminho::juntar(*pasta, exe);
          if (!c.sistema.arquivos->existe(arquivo)) continue;
          // The "runas" verb asks for elevation, and a refusal gives an answer of 32 or less. The
          // loop ends at the first program that exists, even if it did not start, and the message
          // below is then shown.
          iniciado = shell.executar("runas", arquivo, std::nullopt, *pasta, mostrar_normal) > 32;
          break;
        }
      }
      if (!iniciado)
        c.fila_ui.push_back({TipoEventoUi::mensagem_info, "", std::string(c.sistema.textos->ativar_eq_na_saida), ""});
      c.verificacao_apo.resultado.reset();  // the next refresh asks again
      return;
    }
    case equalizador::apo_sem_permissao:
      if (c.apo.pasta_config && caminho_citavel(*c.apo.pasta_config)) {
        // Modify rights for the local Users group over the whole tree.
        const std::string params = "\"" + *c.apo.pasta_config + "\" /grant *S-1-5-32-545:(OI)(CI)M /T /C /Q";
        (void)shell.executar("runas", "icacls.exe", params, std::nullopt, esconder);
      }
      // The shell does not wait for icacls to finish, so the new search comes 3 seconds later; it
      // is scheduled even when the folder was unknown or refused.
      agendar(c, nova_procura_apo_ms, TipoTarefa::procurar_apo);
      return;
    case equalizador::apo_ausente:
      (void)shell.executar("open", pagina_download_apo, std::nullopt, std::nullopt, mostrar_normal);
      return;
    default:
      return;
  }
}

}  // namespace controlador
