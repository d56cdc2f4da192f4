/*
 * Finds the default and the active audio endpoints, sets the default one and switches listening to
 * the default microphone. Lookups go from a fresh enumerator to a device, its id and its name;
 * writes go through a policy object and the UTF-16 form of the id. The two functions that change
 * listening for the controller write the switch, read it back and keep the result in the caller's
 * EstadoOuvir.
 */
#include "nucleo/audio/dispositivos.h"

#include <algorithm>

#include "nucleo/audio/motor.h"
#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"

namespace audio {

using plataforma::Fluxo;
using plataforma::Papel;

namespace {

// PKEY_AudioEndpoint_Listen ("listen to this device"), a VT_BOOL.
const plataforma::ChavePropriedade chave_ouvir{"{24DBB0FC-9311-4B3D-9CF0-18FF155639D4}", 1};
// VARIANT_TRUE is -1 in 16 bits, so its bit pattern is 0xFFFF; in this wider integer it reads as
// 65535.
constexpr int32_t variant_true = 0xFFFF;

// Any direction other than 1 counts as output.
Fluxo fluxo_de(int f) { return f == 1 ? Fluxo::entrada : Fluxo::saida; }

}  // namespace

std::optional<std::string> nome_dispositivo(plataforma::Dispositivo& d) {
  auto n = d.nome_amigavel();
  if (!n) return std::nullopt;
  // Lone surrogates become U+FFFD in the conversion.
  auto t = utf::de_utf16(*n);
  // An empty name counts as none, so that the listing falls back to the id.
  if (t.empty()) return std::nullopt;
  return t;
}

std::optional<DispositivoPadrao> dispositivo_padrao(plataforma::Audio& a, int fluxo) {
  auto en = criar_enumerador(a);
  if (!en) return std::nullopt;
  auto d = en->padrao(fluxo_de(fluxo), Papel::console);
  if (!d || !*d) return std::nullopt;
  auto id = id_dispositivo(**d);
  if (!id) return std::nullopt;
  return DispositivoPadrao{std::move(*id), nome_dispositivo(**d)};
}

std::vector<EntradaDispositivo> listar_dispositivos(plataforma::Audio& a, int fluxo) {
  std::vector<EntradaDispositivo> l;
  auto en = criar_enumerador(a);
  if (!en) return l;
  auto col = en->ativos(fluxo_de(fluxo));
  if (!col || !*col) return l;
  const int n = (*col)->contagem().value_or(0);
  for (int i = 0; i < n; ++i) {
    auto d = (*col)->item(i);
    if (!d || !*d) continue;
    auto id = id_dispositivo(**d);
    if (!id) continue;
    auto nome = nome_dispositivo(**d);
    // The id is copied, not moved, because it also serves as the name when there is none.
    l.push_back({*id, nome ? std::move(*nome) : *id});
  }
  // The lower-case keys are made once per entry instead of at each comparison of the sort.
  std::vector<std::pair<std::string, EntradaDispositivo>> chaves;
  chaves.reserve(l.size());
  for (auto& e : l) chaves.emplace_back(utf::minusculas(e.nome), std::move(e));
  std::stable_sort(chaves.begin(), chaves.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  l.clear();
  for (auto& [_, e] : chaves) l.push_back(std::move(e));
  return l;
}

std::shared_ptr<plataforma::PolicyConfig> criar_policy_config(plataforma::PoliticaAudio& p) {
  auto r = p.criar_policy_config();
  return r ? *r : nullptr;
}

bool definir_dispositivo_padrao(plataforma::PoliticaAudio& p, const std::string& id) {
  auto pc = criar_policy_config(p);
  if (!pc) return false;
  const auto wid = utf::para_utf16(id);
  bool todos = true;
  // Every role is set even when one fails.
  for (auto papel : {Papel::console, Papel::multimidia, Papel::comunicacoes})
    if (!pc->definir_padrao(wid, papel)) todos = false;
  return todos;
}

bool definir_ouvir_microfone(plataforma::Audio& a, plataforma::PoliticaAudio& p, bool ligar) {
  auto mic = dispositivo_padrao(a, 1);
  if (!mic) return false;
  auto pc = criar_policy_config(p);
  if (!pc) return false;
  const plataforma::ValorPropriedade v{plataforma::vt_bool, ligar ? variant_true : 0};
  return pc->definir_propriedade(utf::para_utf16(mic->id), chave_ouvir, v).has_value();
}

// No microphone or no policy object gives desconhecido; a failed read or a value of another type
// counts as desligado.
Ouvir ler_ouvir_microfone(plataforma::Audio& a, plataforma::PoliticaAudio& p) {
  auto mic = dispositivo_padrao(a, 1);
  if (!mic) return Ouvir::desconhecido;
  auto pc = criar_policy_config(p);
  if (!pc) return Ouvir::desconhecido;
  auto v = pc->ler_propriedade(utf::para_utf16(mic->id), chave_ouvir);
  return v && v->tipo == plataforma::vt_bool && v->valor != 0 ? Ouvir::ligado : Ouvir::desligado;
}

ResultadoOuvir alternar_ouvir_microfone(const plataforma::Sistema& s, EstadoOuvir& e) {
  ResultadoOuvir r;
  const bool querido = e.estado != Ouvir::ligado;
  const bool escrito = definir_ouvir_microfone(*s.audio, *s.politica_audio, querido);
  // Reading back decides the outcome: a write that reports success but leaves the switch as it was
  // is still reported as refused.
  e.estado = ler_ouvir_microfone(*s.audio, *s.politica_audio);
  // Switching off, or reading back anything but on, gives up the claim, and
  // desligar_ouvir_microfone then does nothing.
  e.nosso = querido && e.estado == Ouvir::ligado;
  if (!escrito || e.estado != (querido ? Ouvir::ligado : Ouvir::desligado)) {
    erros::anotar(s, s.textos->log_ouvir_recusado);
    r.recusado = true;
  }
  r.alterado = true;
  return r;
}

ResultadoOuvir desligar_ouvir_microfone(const plataforma::Sistema& s, EstadoOuvir& e) {
  ResultadoOuvir r;
  if (!e.nosso || e.estado != Ouvir::ligado) return r;
  // Cleared before the write, so a failed attempt is not repeated by a later call.
  e.nosso = false;
  if (!definir_ouvir_microfone(*s.audio, *s.politica_audio, false))
    erros::anotar(s, "desligar ouvir microfone: falhou");
  e.estado = ler_ouvir_microfone(*s.audio, *s.politica_audio);
  r.alterado = true;
  return r;
}

}  // namespace audio
