/*
 * Resolves channel positions to targets and moves volumes between the 0..127 scale and the audio
 * engine. A fixed channel is written late: definir_pot stores the value and queues the index in
 * c.aplicar, while extras and the microphone are written at once. atualizar_volumes goes the other
 * way, reading volumes back but passing over queued channels. Changes of target first take the
 * mute off, then save the configuration and refresh the audio sessions.
 */
#include "nucleo/controlador/canais.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "nucleo/apps/nomes.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/estado.h"

namespace controlador {

namespace {

using Tipo = canais::Alvo::Tipo;

// A pot may not take over a channel this soon after a change made elsewhere.
constexpr double bloqueio_apos_mudanca_s = 0.6;
// Changes made outside the program of at least this many steps are logged.
constexpr int32_t passos_para_anotar = 2;

int32_t limitar_127(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 127)); }

// Null when the extra does not exist or is not an object. The pointer goes into the
// configuration's own list, so it must not be kept across an insertion or removal.
json::Valor* extra_mut(Controlador& c, std::size_t e) {
  auto& extras = config::extras_mut(c.config);
  if (e >= extras.size() || !extras[e].is_object()) return nullptr;
  return &extras[e];
}

}  // namespace

canais::Alvo alvo_canal(const Controlador& c, std::size_t i) {
  const auto* canais = &config::lista_canais(c.config);
  if (canais && canais->is_array() && i < canais->size() && (*canais)[i].is_string())
    return ::canais::ler_alvo((*canais)[i].get_ref<const std::string&>());
  return {};
}

canais::Alvo alvo_extra(const Controlador& c, std::size_t e) {
  // A missing extra reads as the empty text, which reaches nothing but is not "nenhum".
  const auto* extras = &config::lista_extras(c.config);
  if (!extras || !extras->is_array() || e >= extras->size()) return canais::ler_alvo("");
  const auto* alvo = json::membro((*extras)[e], "alvo");
  return canais::ler_alvo(alvo && alvo->is_string() ? alvo->get_ref<const std::string&>() : std::string_view());
}

// With four fixed channels, position 5 is the extra channel 1.
canais::Alvo alvo_na_posicao(const Controlador& c, std::size_t i) {
  return i >= canais_fixos ? alvo_extra(c, i - canais_fixos) : alvo_canal(c, i);
}

std::size_t numero_extras(const Controlador& c) {
  const auto* extras = &config::lista_extras(c.config);
  return extras && extras->is_array() ? extras->size() : 0;
}

void atualizar_sincronia_pot(Controlador& c, std::size_t i) { canais::atualizar_sincronia_pot(c.pots[i]); }

void definir_pot(Controlador& c, std::size_t i, int64_t valor, double t) {
  c.pots[i].valor = limitar_127(valor);
  c.pots[i].bloqueio = t + bloqueio_apos_mudanca_s;
  atualizar_sincronia_pot(c, i);
  // Repeated moves before the write leave a single queued index, and the last value is the one
  // written.
  c.aplicar.insert(i);
}

void volume_extra_de_pot(Controlador& c, std::size_t e, int64_t valor) {
  const auto alvo = alvo_extra(c, e);
  if (alvo.tipo == Tipo::nenhum) return;
  const int32_t v = limitar_127(valor);
  audio::definir_volume_alvo(c.motor, resolver_alvo(c, alvo), static_cast<float>(v) / 127.0f,
                             !config::extra_mudo(c.config, e));
  c.ultimo_extra = Controlador::UltimoExtra{e, v};
  c.alterado = true;
}

void volume_mic_de_pot(Controlador& c, int64_t valor) {
  // An unknown mute state means there is no microphone to write to.
  if (audio::ler_volume_endpoint(c.motor.vol_entrada).mudo == audio::Mudo::desconhecido) return;
  audio::definir_volume_microfone(c.motor, static_cast<float>(limitar_127(valor)) / 127.0f, true);
  sincronizar_mic(c);
  c.alterado = true;
}

void sincronizar_mic(Controlador& c) {
  // More than one fixed channel may have the microphone as target, so the value read goes to each
  // of them. Those already at it are skipped and keep their take-over state.
  const auto v = audio::ler_volume_alvo(c.motor, resolver_leitura({Tipo::mic, {}}));
  if (!v) return;
  for (std::size_t i = 0; i < canais_fixos; ++i) {
    if (alvo_canal(c, i).tipo != Tipo::mic || c.pots[i].valor == *v) continue;
    c.pots[i].valor = *v;
    atualizar_sincronia_pot(c, i);
  }
}

void definir_alvo_canal(Controlador& c, std::size_t i, const canais::Alvo& alvo) {
  // The mute comes off while the configuration still names the old target; after the text is
  // replaced, the channel no longer leads to it.
  if (c.pots[i].mudo) alternar_mudo_canal(c, i, false);
  // A short list is padded with "nenhum" so that index i exists: with one entry stored and i = 3,
  // three are added.
  auto& canais = config::canais_mut(c.config);
  while (canais.size() <= i) canais.push_back("nenhum");
  canais[i] = ::canais::texto_alvo(alvo);
  salvar_config(c);
  audio::atualizar_sessoes(c.motor);
  // A target without a readable volume (the focus) leaves the channel's value.
  if (auto v = audio::ler_volume_alvo(c.motor, resolver_leitura(alvo))) {
    c.pots[i].valor = *v;
    atualizar_sincronia_pot(c, i);
  }
  // Only a non-zero value is queued, so a channel resting at 0 does not silence a new target whose
  // volume could not be read.
  if (c.pots[i].valor) c.aplicar.insert(i);
  c.alterado = true;
}

void definir_alvo_extra(Controlador& c, std::size_t e, const canais::Alvo& alvo) {
  if (config::extra_mudo(c.config, e)) alternar_mudo_extra(c, e, false);
  if (auto* x = extra_mut(c, e)) (*x)["alvo"] = canais::texto_alvo(alvo);
  salvar_config(c);
  audio::atualizar_sessoes(c.motor);
  c.alterado = true;
}

void mostrar_extra(Controlador& c, std::size_t e, bool presente, int64_t valor) {
  PedidoExtraMostrador p;
  p.alvo = canais::texto_alvo(alvo_extra(c, e));
  // Without a readable volume the request carries the target and the mute but no value of its own.
  if (presente) p.valor = limitar_127(valor);
  p.mudo = extra_mudo(c, e);
  c.pedido_mostrador.extra = std::move(p);
  c.alterado = true;
}

void adicionar_extra(Controlador& c) {
  auto& extras = config::extras_mut(c.config);
  if (extras.size() >= max_extras) return;
  extras.push_back(json::Valor{{"alvo", "nenhum"}, {"mudo", false}});
  salvar_config(c);
  c.alterado = true;
}

void remover_extra(Controlador& c, std::size_t e) {
  if (e >= numero_extras(c)) return;
  // The mute is undone before the entry goes, since afterwards index e means the next extra or
  // none.
  if (config::extra_mudo(c.config, e)) alternar_mudo_extra(c, e, false);
  auto& extras = config::extras_mut(c.config);
  extras.erase(extras.begin() + static_cast<std::ptrdiff_t>(e));
  // These slots run parallel to the extras, so they move down with them: when extra 1 goes, slot 2
  // becomes 1 and slot 3 becomes 2. Otherwise an extra would inherit the state of the one removed.
  for (std::size_t k = e; k + 1 < c.foco_mudo_extra.size(); ++k) c.foco_mudo_extra[k] = c.foco_mudo_extra[k + 1];
  c.foco_mudo_extra.back().reset();
  salvar_config(c);
  // The extras after e change position, so their meter levels and averages start again from zero.
  for (std::size_t k = canais_fixos; k < canais_medidos; ++k) c.medidores.niveis[k] = c.medidores.medias_nivel[k] = 0;
  c.alterado = true;
}

// Exchanges two positions and leaves those between them alone: de = 0 and para = 5 give channel 0
// the target of extra 1, and the reverse. The mute travels with the target. Equal or out-of-range
// positions change nothing.
void mover_canal(Controlador& c, std::size_t de, std::size_t para) {
  const std::size_t limite = canais_fixos + numero_extras(c);
  if (de == para || de >= limite || para >= limite) return;
  const auto alvo_de_pos = [&](std::size_t p) {
    return p < canais_fixos ? alvo_canal(c, p) : alvo_extra(c, p - canais_fixos);
  };
  const auto mudo_pos = [&](std::size_t p) {
    return p < canais_fixos ? c.pots[p].mudo : config::extra_mudo(c.config, p - canais_fixos);
  };
  const auto alternar_pos = [&](std::size_t p) {
    if (p < canais_fixos)
      alternar_mudo_canal(c, p, false);
    else
      alternar_mudo_extra(c, p - canais_fixos, false);
  };
  const auto definir_pos = [&](std::size_t p, const canais::Alvo& alvo) {
    if (p < canais_fixos)
      definir_alvo_canal(c, p, alvo);
    else
      definir_alvo_extra(c, p - canais_fixos, alvo);
  };
  // Both targets and both mutes are read before anything is written, because the first definir_pos
  // already overwrites one of them.
  const auto alvo_de = alvo_de_pos(de), alvo_para = alvo_de_pos(para);
  const bool mudo_de = mudo_pos(de), mudo_para = mudo_pos(para);
  // Both mutes come off while each position still has its old target, so neither target is left
  // muted by a position it has moved away from.
  if (mudo_de) alternar_pos(de);
  if (mudo_para) alternar_pos(para);
  definir_pos(de, alvo_para);
  definir_pos(para, alvo_de);
  // The mute functions are toggles, so the state is read again first; toggling a position that is
  // already muted would unmute it.
  if (mudo_de && !mudo_pos(para)) alternar_pos(para);
  if (mudo_para && !mudo_pos(de)) alternar_pos(de);
  for (const auto p : {de, para})
    if (p < canais_medidos) c.medidores.niveis[p] = c.medidores.medias_nivel[p] = 0;
  c.alterado = true;
}

void atualizar_volumes(Controlador& c, bool de_fora) {
  struct Mudanca {
    std::size_t i;
    int32_t antes, depois;
  };
  std::vector<Mudanca> mudancas;
  for (std::size_t i = 0; i < canais_fixos; ++i) {
    const auto alvo = alvo_canal(c, i);
    // The focus target is never read: which application it reaches changes
    // with the window in front, and the pot's take-over point must not.
    if (c.aplicar.contains(i)) continue;
    const auto v = audio::ler_volume_alvo(c.motor, resolver_leitura(alvo));
    // The last text and value read for this channel. Forgetting them when the volume cannot be
    // read means that a target coming back is not compared with an old value.
    auto& lido = c.volumes_lidos[i];
    if (!v) {
      lido.reset();
      continue;
    }
    const auto texto = ::canais::texto_alvo(alvo);
    // The text must be the same as at the last read, or a change of target would be logged as a
    // change of volume. A move from 64 to 65 is not logged, one from 64 to 66 is, as 50% -> 52%.
    if (de_fora && lido && lido->first == texto && std::abs(lido->second - *v) >= passos_para_anotar)
      mudancas.push_back({i, lido->second, *v});
    lido = std::pair(texto, *v);
    c.pots[i].valor = *v;
    atualizar_sincronia_pot(c, i);
  }
  const auto pct = [](int32_t v) { return numeros::arredondar_para<int64_t>(v * 100.0 / 127.0); };
  for (const auto& m : mudancas)
    anotar_volume(c, fmt::format("canal {}: mudou fora do PRAVEX ({}% -> {}%), o PRAVEX só acompanhou", m.i + 1,
                                 pct(m.antes), pct(m.depois)));
  c.alterado = true;
}

std::string nome_alvo(const Controlador& c, const canais::Alvo& alvo) {
  switch (alvo.tipo) {
    case Tipo::nenhum:
    case Tipo::master:
    case Tipo::mic:
    case Tipo::foco:
    case Tipo::sistema:
      return std::string(canais::dados_tipo(alvo.tipo).rotulo);
    case Tipo::outro:
      return alvo.nome;
    case Tipo::app:
      break;
  }
  // A non-empty name in the configuration wins over the one derived from the executable.
  if (const auto* nomes = &config::mapa_nomes(c.config))
    if (const auto* n = json::membro(*nomes, alvo.nome);
        n && n->is_string() && !n->get_ref<const std::string&>().empty())
      return n->get<std::string>();
  return apps::nome_de_exe(alvo.nome);
}

std::string nome_app_midia(const Controlador& c, const midia::EstadoMidia& m) {
  if (!m.nome_app.empty()) return m.nome_app;
  if (const auto exe = midia::exe_da_sessao(m)) return nome_alvo(c, canais::alvo_app(*exe));
  // An id without "!" is kept whole, because find then gives npos and substr takes everything.
  return m.app.substr(0, m.app.find('!'));
}

std::string nome_exibicao_app(const Controlador& c, const std::string& chave) {
  return apps::nome_exibicao_app(mapas_apps(c), chave);
}

apps::MapasApps mapas_apps(const Controlador& c) {
  return {config::mapa_nomes(c.config), config::mapa_caminhos(c.config)};
}

apps::ListaAlvos listar_alvos(Controlador& c) {
  std::array<std::string, canais_fixos> alvos;
  for (std::size_t i = 0; i < canais_fixos; ++i) alvos[i] = canais::texto_alvo(alvo_canal(c, i));
  auto lista = apps::listar_alvos_canal(c.sistema, c.motor, config::nomes_mut(c.config), config::caminhos_mut(c.config),
                                        alvos, apps::cache_descricoes());
  if (lista.config_alterada) salvar_config(c);
  return lista;
}

// Several sessions of one application give a single name, and the system sounds are left out.
std::set<std::string> nomes_apps_ativos(const audio::MotorAudio& motor) {
  std::set<std::string> r;
  for (const auto& s : motor.sessoes)
    if (s.nome != canais::identidade_sistema) r.insert(s.nome);
  return r;
}

// Gives a level that stresses changes in loudness: the peak is put on a 36 dB scale and then
// scaled by its distance from a slow average. When the session's executable is not known, the
// master's peak is used.
double nivel_midia(Controlador& c) {
  const auto m = midia::estado_atual(*c.midia.midia, *c.sistema.relogio);
  if (!m || !m->tocando) return 0;
  const auto exe = midia::exe_da_sessao(*m);
  const double a =
      audio::nivel_pico_alvo(c.motor, resolver_alvo(c, exe ? canais::alvo_app(*exe) : canais::Alvo{Tipo::master, {}}));
  constexpr double peso = 0.94;
  // The negated test also sends a NaN here, away from the logarithm. The average fades during
  // silence instead of being cleared.
  if (!(a > 0.016)) {
    c.medidores.media_nivel_midia *= peso;
    return 0;
  }
  // A peak of 0.1 is -20 dB, which gives 1 - 20 / 36 = 0.444.
  const double v = std::clamp(20.0 * std::log10(a) / 36.0 + 1.0, 0.0, 1.0);
  c.medidores.media_nivel_midia = peso * c.medidores.media_nivel_midia + (1.0 - peso) * v;
  // A steady sound equals its average and shows at 0.55 of its level, so 0.444 gives about 0.244.
  // A level 0.175 or more above the average reaches the full factor of 1.25, and one 0.1 or more
  // below it drops to 0.15.
  return std::clamp(std::clamp((v - c.medidores.media_nivel_midia) * 4.0 + 0.55, 0.15, 1.25) * v, 0.0, 1.0);
}

void anotar_volume(const Controlador& c, std::string_view texto) {
  erros::anotar(c.sistema, fmt::format("[volume] {}", texto));
}

// The negated test gives 0 for a NaN as well. A peak of 0.1 gives 0.444, and 1 or more gives 1.
double nivel_medidor(double pico) {
  if (!(pico > 0.016)) return 0;
  return numeros::arredondar_par(std::clamp(1.0 + 20.0 * std::log10(pico) / 36.0, 0.0, 1.0) * 1000.0) / 1000.0;
}

int64_t percentual(int64_t v) { return numeros::arredondar_par_para<int64_t>(static_cast<double>(v) * 100.0 / 127.0); }

}  // namespace controlador
