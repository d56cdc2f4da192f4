/*
 * Builds the JSON states sent to the phone and the serial display, and the status texts of the
 * channels. Each reply reads targets, volumes, mutes and meters as they are at that moment, and
 * values that cannot be read become null, zero or an empty text. The equalizer's bands and curve
 * are costlier, so partes_eq keeps them in c.partes_eq until a gain changes. status_canal and
 * status_extra choose one situation per channel, from which linhas_status, ponto_status and
 * frase_status derive the wording.
 */
#include "nucleo/controlador/respostas.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/apps.h"
#include "nucleo/midia/estado.h"
#include "nucleo/mobile/ponte.h"
#include "nucleo/processos/processos.h"
#include "nucleo/registro/registro.h"

namespace controlador {

namespace {

using Tipo = canais::Alvo::Tipo;

constexpr std::size_t numero_barras = 23;
constexpr int pontos_curva = 60;

json::Valor numero_ou_nulo(double x) { return std::isfinite(x) ? json::Valor(x) : json::Valor(); }

// A platform scalar (single precision) as the phone should read it: 0.8, not
// the double nearest to the float 0.8.
json::Valor escalar_json(float x) {
  // JSON has no infinity or NaN, so these become null. Otherwise the float's shortest text is
  // parsed again: 0.8f widened directly would read 0.800000011920929.
  if (!std::isfinite(x)) return json::Valor();
  return std::strtod(fmt::format("{}", x).c_str(), nullptr);
}

// Halves go to the even digit: 12.25 gives 122.5, then 122, then 12.2.
double uma_decimal(double x) { return numeros::arredondar_par(x * 10.0) / 10.0; }

json::Valor objeto_midia(Controlador& c) {
  const auto m = midia::estado_com_posicao(*c.midia.midia, *c.sistema.relogio);
  if (!m) return json::Valor();
  json::Valor r = json::Valor::object();
  r["titulo"] = m->titulo;
  r["artista"] = m->artista;
  r["tocando"] = m->tocando;
  r["pos"] = std::isfinite(m->posicao) ? json::Valor(uma_decimal(m->posicao)) : json::Valor();
  r["dur"] = std::isfinite(m->duracao) ? json::Valor(uma_decimal(m->duracao)) : json::Valor();
  r["pode_buscar"] = m->pode_buscar;
  const auto exe = midia::exe_da_sessao(*m);
  r["alvo"] = exe ? canais::texto_alvo(canais::alvo_app(*exe)) : std::string();
  r["app"] = nome_app_midia(c, *m);
  // A session without a cover image reports 0, whatever its stored id.
  r["capa_id"] = m->capa && !m->capa->empty() ? m->capa_id : uint64_t{0};
  double nivel = 0.0;
  if (m->tocando && c.medidores.fonte_barras && *c.medidores.fonte_barras) {
    if (auto valores = (*c.medidores.fonte_barras)(numero_barras)) {
      json::Valor bandas = json::Valor::array();
      double maior = 0.0;
      for (std::size_t k = 0; k < valores->size(); ++k) {
        const double v = (*valores)[k];
        // The maximum covers every value the source returned, while only the first 23 go into the
        // list as whole percentages, so 0.5 becomes 50.
        if (std::isfinite(v)) maior = std::max(maior, v);
        if (k < numero_barras)
          bandas.push_back(std::isnan(v) ? int64_t{0}
                                         : std::clamp<int64_t>(numeros::arredondar_para<int64_t>(v * 100.0), 0, 100));
      }
      r["bandas"] = std::move(bandas);
      // An on/off signal and not a measure: one band above 0.02 gives 1, otherwise 0. Without
      // playback or a bar source it stays 0 and "bandas" is absent.
      if (maior > 0.02) nivel = 1.0;
    }
  }
  r["nivel"] = nivel;
  return r;
}

json::Valor valor_percentual(std::optional<int32_t> v) { return v ? json::Valor(percentual(*v)) : json::Valor(); }

json::Valor canal_fixo(Controlador& c, std::size_t i) {
  const auto alvo = alvo_canal(c, i);
  const auto status = status_canal(c, i);
  const bool mudo = canal_mudo(c, i);
  // "valor" is null while the volume is unknown, and the meter is then told so through tem_valor
  // instead of being scaled by the substitute 0.
  return json::objeto(
      "indice", i, "titulo", fmt::format("PRAVEX {}", i + 1), "alvo", canais::texto_alvo(alvo), "nome",
      nome_alvo(c, alvo), "valor", valor_percentual(c.pots[i].valor), "mudo", mudo, "ativo", status.ativo, "estado",
      frase_status(status), "nivel",
      numero_ou_nulo(volume_exibido(c, alvo, c.pots[i].valor.has_value(), c.pots[i].valor.value_or(0), mudo)));
}

json::Valor canal_extra(Controlador& c, std::size_t e) {
  const auto alvo = alvo_extra(c, e);
  const auto v = volume_extra(c, e);
  const bool mudo = extra_mudo(c, e);
  // Extra channels continue the index after the fixed ones, so their first index is canais_fixos.
  // "ativo" here follows the target's availability even when the channel is muted, whereas
  // canal_fixo takes it from the status, which is false for a mute.
  return json::objeto("indice", canais_fixos + e, "titulo", fmt::format("EXTRA {}", e + 1), "alvo",
                      canais::texto_alvo(alvo), "nome", nome_alvo(c, alvo), "valor", valor_percentual(v), "mudo", mudo,
                      "ativo", alvo.tipo != Tipo::nenhum && alvo_disponivel(c, alvo), "estado",
                      frase_status(status_extra(c, e)), "nivel",
                      numero_ou_nulo(volume_exibido(c, alvo, v.has_value(), v.value_or(0), mudo)));
}

json::Valor controle(Controlador& c) {
  if (auto m = c.acoes.modelo_controle(c)) return *m;
  return json::Valor();
}

std::string nome_padrao(Controlador& c, int fluxo) {
  // Flow 0 is the default output and 1 the default input; a missing audio system, device or name
  // gives an empty text.
  if (!c.sistema.audio) return "";
  const auto d = audio::dispositivo_padrao(*c.sistema.audio, fluxo);
  return d && d->nome ? *d->nome : "";
}

// `nome`: the default input's, which the caller has looked up already.
json::Valor objeto_mic(Controlador& c, std::string nome) {
  const auto leitura = audio::ler_volume_endpoint(c.motor.vol_entrada);
  // An unknown mute state stands for "no microphone": the value is then null and not 0, which
  // would look like a real setting.
  const bool existe = leitura.mudo != audio::Mudo::desconhecido;
  const bool mudo = leitura.mudo == audio::Mudo::sim;
  return json::objeto("nome", std::move(nome), "existe", existe, "valor",
                      existe ? json::Valor(percentual(leitura.volume)) : json::Valor(), "mudo", mudo, "nivel",
                      mudo ? 0.0 : nivel_medidor(audio::nivel_pico_alvo(c.motor, resolver_alvo(c, {Tipo::mic, {}}))));
}

std::string sem_exe(std::string nome) {
  if (nome.ends_with(".exe")) nome.resize(nome.size() - 4);
  return nome;
}

json::Valor aplicativos_celular(Controlador& c) {
  json::Valor lista = json::Valor::array();
  if (!c.motor.sessoes_saida) return lista;
  const auto enumerador = c.motor.sessoes_saida->enumerar();
  if (!enumerador || !*enumerador) return lista;
  const auto n = (*enumerador)->contagem();
  if (!n) return lista;
  for (int k = 0; k < *n; ++k) {
    const auto s = (*enumerador)->sessao(k);
    if (!s || !*s) continue;
    const auto controle = (*s)->controle();
    if (!controle) continue;
    const auto estado = controle->estado();
    const auto pid = controle->processo();
    // Sessions can end between the listing and these reads, so each failed read skips that session
    // alone. Process id 0 names no application.
    if (!estado || *estado == plataforma::sessao_expirada || !pid || *pid == 0) continue;
    std::string nome;
    if (c.sistema.processos)
      if (auto caminho = processos::caminho_exe(*c.sistema.processos, *pid)) nome = sem_exe(caminho::nome(*caminho));
    // Each session makes its own entry, so a program with two sessions appears twice under the
    // same processId.
    const auto volume = (*s)->volume_simples();
    if (!volume) continue;
    const auto v = volume->volume();
    const auto m = volume->mudo();
    if (!v || !m) continue;
    float nivel = 0.0f;
    if (const auto medidor = (*s)->medidor()) {
      const auto p = medidor->pico();
      if (p)
        nivel = *p;
      else if (p.error() == plataforma::e_pendente)
        c.medidores.leitura_pendente = true;
    }
    lista.push_back({{"processId", *pid},
                     {"name", nome},
                     {"volume", escalar_json(*v)},
                     {"mute", *m},
                     {"level", escalar_json(nivel)}});
  }
  return lista;
}

// Declared ahead because estado_geral uses it, while its definition needs the cached equalizer
// parts further down.
json::Valor estado_eq_escrito(Controlador& c);

}  // namespace

// The display form is the shorter one: it keeps an extra channel only if its target is the
// application playing media, and returns before the fields meant for the phone. The media object
// is built first because that choice depends on its "alvo".
json::Valor estado_geral(Controlador& c, bool forma_display) {
  json::Valor midia = objeto_midia(c);
  json::Valor canais = json::Valor::array();
  for (std::size_t i = 0; i < canais_fixos; ++i) canais.push_back(canal_fixo(c, i));
  // Copied out here, before the media object is moved into the reply.
  const std::string alvo_midia = midia.is_object() ? midia["alvo"].get<std::string>() : "";
  for (std::size_t e = 0; e < numero_extras(c); ++e)
    if (!forma_display || (!alvo_midia.empty() && ::canais::texto_alvo(alvo_extra(c, e)) == alvo_midia))
      canais.push_back(canal_extra(c, e));

  json::Valor r = json::objeto("pc", nome_pc(c.sistema), "controle", controle(c), "midia", std::move(midia), "canais",
                               std::move(canais));
  if (forma_display) return r;
  r["pravex"] = true;
  r["versao"] = c.versao;
  r["saida_mudo"] = audio::ler_endpoint(c.motor, false).mudo == audio::Mudo::sim;
  r["recursos"] = json::Valor::array({"midia", "trocar"});
  r["saida"] = nome_padrao(c, 0);
  std::string entrada = nome_padrao(c, 1);
  // The input's name is passed by copy and moved only afterwards, which saves a second device
  // lookup.
  r["mic"] = objeto_mic(c, entrada);
  r["entrada"] = std::move(entrada);
  r["eq"] = estado_eq_escrito(c);
  return r;
}

json::Valor estado_endpoint_celular(Controlador& c, int fluxo) {
  const auto leitura = audio::ler_endpoint(c.motor, fluxo == 1);
  // Without a readable endpoint the volume is 0 and "mute" false, so the reply keeps the same
  // shape.
  const bool existe = leitura.mudo != audio::Mudo::desconhecido;
  return {{"name", nome_padrao(c, fluxo)},
          {"volume", existe ? escalar_json(leitura.escalar) : json::Valor(0)},
          {"mute", leitura.mudo == audio::Mudo::sim}};
}

json::Valor estado_celular(Controlador& c) {
  return {{"pcName", nome_pc(c.sistema)},
          {"output", estado_endpoint_celular(c, 0)},
          {"microphone", estado_endpoint_celular(c, 1)},
          {"applications", aplicativos_celular(c)},
          {"equalizer", {{"available", false}, {"reason", "Ainda não disponível pelo celular."}}}};
}

namespace {

// Bit for bit: a gain of -0, which the replies spell apart from 0, is a
// change.
bool mesmos_ganhos(const equalizador::GanhosEq& a, const equalizador::GanhosEq& b) {
  // The form with both end iterators also compares lengths, so a missing band makes the gains
  // differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && std::bit_cast<uint64_t>(x.second) == std::bit_cast<uint64_t>(y.second);
  });
}

// Returns the cached parts while the gains are the same, else rebuilds them all. The reference
// points into c.partes_eq and is good only until a call with other gains replaces its content.
Controlador::PartesEq& partes_eq(Controlador& c, equalizador::GanhosEq ganhos) {
  if (c.partes_eq && mesmos_ganhos(c.partes_eq->ganhos, ganhos)) return *c.partes_eq;
  json::Valor bandas = json::Valor::array();
  for (std::size_t k = 0; k < equalizador::bandas_eq.size(); ++k) {
    const auto& b = equalizador::bandas_eq[k];
    const auto it = ganhos.find(std::string(b.chave));
    // The first three bands are written in Hz and the rest in kHz; from the fourth on, a frequency
    // of 2500 would read "2.5 kHz".
    const std::string freq = k <= 2 ? texto_numero(b.freq) + " Hz" : texto_numero(b.freq / 1000.0) + " kHz";
    bandas.push_back(json::objeto("chave", b.chave, "nome", b.nome, "freq", freq, "ganho",
                                  numero_ou_nulo(it == ganhos.end() ? 0.0 : it->second)));
  }
  std::vector<std::pair<double, double>> pontos;
  // Every eq_ganho from the phone changes the gains: the curve goes straight
  // to its text, [[f,g],...] as compacto writes the tree of two floats each.
  std::string texto_curva = "[";
  for (const auto& [f, g] : equalizador::resposta_eq(ganhos, pontos_curva)) {
    // The rounded pair is stored for the tree form and written to the text from the same values,
    // so both forms agree. A gain of 1.234 becomes 1.23.
    const auto& [x, y] = pontos.emplace_back(uma_decimal(f), numeros::arredondar_par(g * 100.0) / 100.0);
    // A length above 1 means a point already follows the opening bracket.
    if (texto_curva.size() > 1) texto_curva += ',';
    texto_curva += '[';
    texto_curva += json::texto_float(x);
    texto_curva += ',';
    texto_curva += json::texto_float(y);
    texto_curva += ']';
  }
  texto_curva += ']';
  // The profile and the band text must be made before the next statement moves the gains and bands
  // away.
  std::string perfil = perfil_eq_atual(ganhos);
  std::string texto_bandas = json::compacto(bandas);
  return c.partes_eq.emplace(std::move(ganhos), std::move(bandas), std::move(pontos), std::nullopt, std::move(perfil),
                             std::move(texto_bandas), std::move(texto_curva));
}

const json::Valor& curva_eq(Controlador::PartesEq& partes) {
  // The tree is built only when estado_eq asks for it, then kept until the gains change; the
  // written replies use the text alone.
  if (!partes.curva) {
    json::Valor curva = json::Valor::array();
    for (const auto& [f, g] : partes.pontos) {
      json::Valor ponto = json::Valor::array();
      ponto.push_back(f);
      ponto.push_back(g);
      curva.push_back(std::move(ponto));
    }
    partes.curva = std::move(curva);
  }
  return *partes.curva;
}

const std::string& texto_perfis() {
  // The presets are constants, so their text is made once for the life of the program.
  static const std::string texto = json::compacto(nomes_perfis_eq());
  return texto;
}

// The equalizer's state with its bands, curve and profiles as given.
json::Valor montar_eq(Controlador& c, const Controlador::PartesEq& partes, json::Valor bandas, json::Valor perfis,
                      json::Valor curva) {
  // The switch, Equalizer APO's state and the missing-device warning are looked up on each call,
  // because they can change while the gains, and so the cached parts, stay the same.
  const auto sem_eq =
      registro::dispositivo_sem_eq_apo(c.sistema, c.estado_apo, c.verificacao_apo, agora_mono(*c.sistema.relogio));
  return json::objeto("ligado", config::eq_ligado(c.config), "estado", equalizador::texto_estado_apo(c.estado_apo),
                      "aviso",
                      sem_eq ? fmt::format(fmt::runtime(c.sistema.textos->aviso_sem_eq), *sem_eq) : std::string(),
                      "perfil", partes.perfil, "bandas", std::move(bandas), "perfis", std::move(perfis), "min", -12.0,
                      "max", 12.0, "curva", std::move(curva));
}

// The same state for a reply that is only written out: its lists go as the
// text they were written to when the gains last changed.
json::Valor estado_eq_escrito(Controlador& c) {
  const Controlador::PartesEq& partes = partes_eq(c, config::ganhos_eq(c.config));
  return montar_eq(c, partes, json::texto_pronto(partes.texto_bandas), json::texto_pronto(texto_perfis()),
                   json::texto_pronto(partes.texto_curva));
}

}  // namespace

json::Valor estado_eq(Controlador& c) {
  Controlador::PartesEq& partes = partes_eq(c, config::ganhos_eq(c.config));
  // Gives real arrays for a caller that reads the values, where estado_eq_escrito inserts ready
  // text.
  return montar_eq(c, partes, partes.bandas, nomes_perfis_eq(), curva_eq(partes));
}

namespace {

using Situacao = StatusCanal::Situacao;

StatusCanal status_comum(Controlador& c, const canais::Alvo& t) {
  if (t.tipo == Tipo::foco) return {Situacao::foco, true};
  // Sessions come and go with the sound they make; endpoints stay. The
  // system sounds' session stays too, so it counts only while one plays.
  const bool a = t.tipo == Tipo::sistema ? audio::alvo_tocando(c.motor, resolver_leitura(t)) : alvo_disponivel(c, t);
  // An application and an endpoint share the same test but not the same words: without a session
  // the application is merely silent, while a missing endpoint is unavailable.
  const bool app = canais::identidade(t).has_value();
  if (a) return {app ? Situacao::tocando : Situacao::ativo, true};
  return {app ? Situacao::sem_som : Situacao::indisponivel, false};
}

std::string texto_assumir(const StatusCanal& s) {
  return fmt::format("{} Gire até {}% para", s.subir ? "▲" : "▼", s.percentual);
}

}  // namespace

// The order of the tests is the priority: no target, then mute, then a pot still to be matched to
// the volume, then the common states.
StatusCanal status_canal(Controlador& c, std::size_t i) {
  const auto t = alvo_canal(c, i);
  if (t.tipo == Tipo::nenhum) return {Situacao::sem_alvo, false};
  if (canal_mudo(c, i)) return {Situacao::mudo, false};
  const auto& v = c.pots[i].valor;
  const auto& p = c.pots[i].posicao;
  // The pot does not yet control the volume. With the pot at 30 and the volume at 90, `subir` is
  // true and the text asks to turn up to the percentage for 90. Unplugged, there is no pot to
  // turn, so this case is passed over.
  if (v && p && !c.pots[i].engatado && midi::conectado(*c.enlace_midi.conexao_midi))
    return {Situacao::assumir, alvo_disponivel(c, t), *p < *v, percentual(*v)};
  return status_comum(c, t);
}

StatusCanal status_extra(Controlador& c, std::size_t e) {
  const auto t = alvo_extra(c, e);
  if (t.tipo == Tipo::nenhum) return {Situacao::sem_alvo, false};
  if (extra_mudo(c, e)) return {Situacao::mudo, false};
  return status_comum(c, t);
}

std::pair<std::string, std::string> linhas_status(const StatusCanal& s) {
  // No default case, so that a compiler can warn when a new situation is left out; `indisponivel`
  // breaks to the text after the switch. The second line is either empty or the end of the
  // sentence, which frase_status joins with a space.
  switch (s.situacao) {
    case Situacao::sem_alvo:
      return {"Sem aplicativo escolhido", ""};
    case Situacao::mudo:
      return {"Mudo — aperte para", "reativar"};
    case Situacao::assumir:
      return {texto_assumir(s), "assumir"};
    case Situacao::foco:
      return {"Segue a janela ativa", ""};
    case Situacao::tocando:
      return {"Tocando som agora", ""};
    case Situacao::sem_som:
      return {"Sem som agora", ""};
    case Situacao::ativo:
      return {"Ativo", ""};
    case Situacao::indisponivel:
      break;
  }
  return {"Indisponível", ""};
}

PontoStatus ponto_status(const StatusCanal& s) {
  switch (s.situacao) {
    case Situacao::tocando:
    case Situacao::ativo:
      return PontoStatus::cheio;
    case Situacao::sem_som:
      return PontoStatus::vazio;
    case Situacao::sem_alvo:
    case Situacao::mudo:
    case Situacao::assumir:
    case Situacao::foco:
    case Situacao::indisponivel:
      break;
  }
  return PontoStatus::nenhum;
}

std::string frase_status(const StatusCanal& s) {
  auto [primeira, segunda] = linhas_status(s);
  std::string r;
  // A full dot means sound or an active endpoint, an empty one an application without sound; the
  // other situations get no mark.
  if (const auto p = ponto_status(s); p != PontoStatus::nenhum) r = p == PontoStatus::cheio ? "● " : "○ ";
  r += primeira;
  if (!segunda.empty()) r += " " + segunda;
  return r;
}

// The peak is scaled by the volume before it reaches the meter. The master's decibels become a
// factor, so -20 dB gives 0.1, and an unreadable level leaves it at 1. Other targets use v/127, so
// 64 gives about 0.5; the microphone and an unknown volume are not scaled.
double volume_exibido(Controlador& c, const canais::Alvo& t, bool tem_valor, int32_t v, bool mudo) {
  if (mudo || t.tipo == Tipo::nenhum) return 0;
  double g = 1.0;
  if (t.tipo == Tipo::master) {
    if (auto db = audio::nivel_db_endpoint(c.motor.vol_saida)) g = std::pow(10.0, static_cast<double>(*db) / 20.0);
  } else if (t.tipo != Tipo::mic && tem_valor) {
    g = v / 127.0;
  }
  return nivel_medidor(static_cast<double>(audio::nivel_pico_alvo(c.motor, resolver_alvo(c, t))) * g);
}

std::optional<int32_t> volume_extra(Controlador& c, std::size_t e) {
  // Same 0 to 127 scale as the pots; empty when the target's volume cannot be read.
  return audio::ler_volume_alvo(c.motor, resolver_leitura(alvo_extra(c, e)));
}

std::string texto_numero(double x) {
  // Whole numbers lose the decimal point, so 1000.0 gives "1000" and 2.5 stays "2.5". The finite
  // test comes first because infinity equals its own truncation and would be turned into an
  // integer.
  if (std::isfinite(x) && x == std::trunc(x)) return fmt::format("{}", numeros::saturar<int64_t>(x));
  return fmt::format("{}", x);
}

}  // namespace controlador
