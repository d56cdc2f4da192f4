/*
 * Keeps the default endpoints and the default output's sessions in a MotorAudio and serves volume,
 * mute and peak calls from those cached objects. atualizar_sessoes is the rescan: endpoints first,
 * then the separate communications microphone, then the sessions and their meters. The target
 * functions switch on the resolved kind and match sessions by identity; volume and mute reads take
 * the first session that answers, while writes go to each one that matches. Failed audio calls
 * become absent values, Mudo::desconhecido, zero or false. A few functions near the end work
 * instead on an endpoint or session manager handed in by the caller.
 */
#include "nucleo/audio/motor.h"

#include <algorithm>
#include <cmath>

#include "nucleo/canais/alvo.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/processos/processos.h"

namespace audio {

using plataforma::Fluxo;
using plataforma::Papel;

namespace {

using Tipo = AlvoResolvido::Tipo;

// Each high surrogate must be followed at once by a low one, and no low one may stand alone: D83D
// DE00 passes, D83D at the end of the text fails.
bool utf16_valido(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Made on first use and then kept; after a failure the pointer stays null, so the next call tries
// again. Null when there is no audio service.
plataforma::EnumeradorDispositivos* enumerador(MotorAudio& m) {
  if (!m.enumerador && m.sistema_audio) m.enumerador = criar_enumerador(*m.sistema_audio);
  return m.enumerador.get();
}

// Folds a failed call into a null pointer, so that callers test one thing.
template <typename T>
std::shared_ptr<T> ou_nada(plataforma::ResultadoAudio<std::shared_ptr<T>> r) {
  return r ? std::move(*r) : nullptr;
}

// Looks up the current default of one direction and, when its id has changed or `forcar` is set,
// replaces the cached objects of that direction. The session manager belongs to the output alone.
void atualizar_fluxo(MotorAudio& m, Fluxo fluxo, bool forcar) {
  std::shared_ptr<plataforma::Dispositivo> disp;
  std::optional<std::string> id;
  if (auto* en = enumerador(m)) {
    disp = ou_nada(en->padrao(fluxo, Papel::console));
    if (disp) id = id_dispositivo(*disp);
  }
  const bool saida = fluxo == Fluxo::saida;
  auto& id_atual = saida ? m.id_saida : m.id_entrada;
  // The cached objects stay in use while the id is the same, which keeps an ordinary refresh
  // cheap. `forcar` is for objects that went stale under an unchanged id.
  if (!forcar && id == id_atual) return;
  id_atual = id;
  auto& vol = saida ? m.vol_saida : m.vol_entrada;
  auto& med = saida ? m.medidor_saida : m.medidor_entrada;
  // With no default device the old objects must go, or reads and writes would still reach the
  // previous endpoint.
  if (!disp) {
    vol.reset();
    med.reset();
    if (saida) m.sessoes_saida.reset();
    return;
  }
  vol = ou_nada(disp->ativar_volume());
  med = ou_nada(disp->ativar_medidor());
  if (saida) m.sessoes_saida = ou_nada(disp->ativar_sessoes());
  // Without the volume the endpoint is of no use: forget its id so that the
  // next refresh tries again.
  if (!vol) id_atual.reset();
}

// Keeps a second microphone volume for the communications role. It compares with m.id_entrada, so
// the default input has to be refreshed first.
void atualizar_microfone_com(MotorAudio& m) {
  std::shared_ptr<plataforma::Dispositivo> disp;
  std::optional<std::string> id;
  if (auto* en = enumerador(m)) {
    disp = ou_nada(en->padrao(Fluxo::entrada, Papel::comunicacoes));
    if (disp) id = id_dispositivo(*disp);
  }
  // When both roles share one device the second object is dropped, so that a microphone write does
  // not reach the same endpoint twice.
  if (!disp || !id || id == m.id_entrada) {
    m.vol_entrada_com.reset();
    m.id_entrada_com.reset();
    return;
  }
  if (id == m.id_entrada_com) return;
  m.vol_entrada_com = ou_nada(disp->ativar_volume());
  // The id is kept only together with a working volume; otherwise the next rescan tries the
  // activation again.
  if (m.vol_entrada_com)
    m.id_entrada_com = id;
  else
    m.id_entrada_com.reset();
}

// What a visitor gets for one session. `sessao` refers to an object that the loop holds for the
// current step, so it must not be kept after the visitor returns; `volume` is a shared pointer
// that may be moved out.
struct SessaoLida {
  plataforma::SessaoAudio& sessao;
  int estado;
  uint32_t pid;
  std::shared_ptr<plataforma::VolumeSimples> volume;
  std::optional<plataforma::ControleSessao::AppPropria> propria;
};

// The manager's sessions as every enumeration reads them: those without a
// control or a simple volume and the expired ones are skipped; a failed
// state counts as inactive, a failed process id as 0. `f` returns false to
// stop. The enumerator's own failure is returned.
template <typename F>
plataforma::ResultadoAudio<void> visitar_sessoes(plataforma::GerenciadorSessoes& g, F&& f) {
  auto en = g.enumerar();
  if (!en) return std::unexpected(en.error());
  // A call that succeeds but yields no enumerator is reported as a plain failure, since there is
  // nothing to walk through.
  if (!*en) return std::unexpected(plataforma::e_falha);
  const int n = (*en)->contagem().value_or(0);
  for (int i = 0; i < n; ++i) {
    auto s = ou_nada((*en)->sessao(i));
    if (!s) continue;
    auto controle = s->controle();
    if (!controle) continue;
    const int estado = controle->estado().value_or(plataforma::sessao_inativa);
    if (estado == plataforma::sessao_expirada) continue;
    const uint32_t pid = controle->processo().value_or(0);
    auto volume = s->volume_simples();
    if (!volume) continue;
    if (!f(SessaoLida{*s, estado, pid, std::move(volume), controle->app_propria()})) break;
  }
  return {};
}

// No meter, a failed read and NaN all give silence, so callers can compare the result without
// further checks.
float pico_de(plataforma::Medidor* med) {
  if (!med) return 0.0f;
  auto p = med->pico();
  return p && !std::isnan(*p) ? *p : 0.0f;
}

std::optional<int> volume_endpoint(plataforma::VolumeEndpoint* e) {
  if (!e) return std::nullopt;
  auto s = e->escalar();
  if (!s) return std::nullopt;
  return escalar_para_127(*s);
}

Mudo mudo_endpoint(plataforma::VolumeEndpoint* e) {
  if (!e) return Mudo::desconhecido;
  auto r = e->mudo();
  if (!r) return Mudo::desconhecido;
  return *r ? Mudo::sim : Mudo::nao;
}

}  // namespace

// The rounding comes before the limits: 0.5 gives 63.5 and so 64, while 1.2 gives 152.4, then 152,
// and is held at 127.
int escalar_para_127(float s) { return std::clamp(numeros::saturar<int>(std::round(s * 127.0f)), 0, 127); }

std::shared_ptr<plataforma::EnumeradorDispositivos> criar_enumerador(plataforma::Audio& a) {
  return ou_nada(a.criar_enumerador());
}

// Ids with broken surrogates are refused because the conversion would replace them with U+FFFD,
// and the text could no longer be turned back into the id of the same device.
std::optional<std::string> id_dispositivo(plataforma::Dispositivo& d) {
  auto id = d.id();
  if (!id || !utf16_valido(*id)) return std::nullopt;
  return utf::de_utf16(*id);
}

void atualizar_endpoints_padrao(MotorAudio& m, bool forcar) {
  atualizar_fluxo(m, Fluxo::saida, forcar);
  atualizar_fluxo(m, Fluxo::entrada, forcar);
}

// Rebuilds the session and meter lists in locals and swaps them in at the end. When there is no
// manager or the enumeration fails, both lists end up empty, so no session from the previous scan
// survives.
void atualizar_sessoes(MotorAudio& m) {
  // This order matters: the first call sets id_entrada, which the second one compares with, and
  // sessoes_saida, which is enumerated below.
  atualizar_endpoints_padrao(m, false);
  atualizar_microfone_com(m);
  std::vector<SessaoApp> ativas, outras;
  std::vector<std::pair<std::string, std::shared_ptr<plataforma::Medidor>>> medidores;
  if (m.sessoes_saida) {
    auto r = visitar_sessoes(*m.sessoes_saida, [&](SessaoLida l) {
      auto medidor = l.sessao.medidor();
      // Process id 0 stands for the system sounds and has no executable to look up, so it is
      // handled before the process service is needed.
      if (l.pid == 0) {
        // The system sounds go after the applications whatever their state.
        outras.push_back(
            {std::string(canais::identidade_sistema), std::move(l.volume), 0, l.estado == plataforma::sessao_ativa});
        if (medidor) medidores.emplace_back(canais::identidade_sistema, std::move(medidor));
        return true;
      }
      if (!m.processos) return true;
      auto id = identidade_sessao(*m.processos, l.pid, l.propria);
      // A process whose executable name cannot be read has no identity to be addressed by, so its
      // session is left out.
      if (!id) return true;
      auto identidade = std::move(*id);
      // The identity is copied here and into `caminhos`; it may be moved only in the last push
      // below.
      if (medidor) medidores.emplace_back(identidade, std::move(medidor));
      // The first path found for an identity stays. The path the session gives for its own program
      // comes before that of the process, which may be a shared runtime.
      if (!m.caminhos.contains(identidade)) {
        if (l.propria && !l.propria->caminho.empty())
          m.caminhos.emplace(identidade, l.propria->caminho);
        else if (auto c = processos::caminho_exe(*m.processos, l.pid))
          m.caminhos.emplace(identidade, std::move(*c));
      }
      (l.estado == plataforma::sessao_ativa ? ativas : outras)
          .push_back({std::move(identidade), std::move(l.volume), l.pid, l.estado == plataforma::sessao_ativa});
      return true;
    });
    // The device vanished under an id that may still look current, so the refresh is forced. The
    // lists stay empty for this scan; the next one enumerates through the new manager.
    if (!r && r.error() == plataforma::audclnt_e_device_invalidated) atualizar_endpoints_padrao(m, true);
  }
  // Playing sessions go in front so that the reads, which stop at the first session that answers,
  // prefer them.
  ativas.insert(ativas.end(), std::make_move_iterator(outras.begin()), std::make_move_iterator(outras.end()));
  m.sessoes = std::move(ativas);
  m.medidores = std::move(medidores);
}

// Gives the volume as 0..127, or none when the target has no object or cannot be read.
std::optional<int> ler_volume_alvo(const MotorAudio& m, const AlvoResolvido& alvo) {
  switch (alvo.tipo) {
    case Tipo::saida:
      return volume_endpoint(m.vol_saida.get());
    case Tipo::entrada:
      return volume_endpoint(m.vol_entrada.get());
    case Tipo::sessao:
      for (const auto& s : m.sessoes) {
        if (s.nome != alvo.identidade || !s.volume) continue;
        // A session that fails to answer is passed over and the next one with the same identity is
        // tried.
        if (auto v = s.volume->volume()) return escalar_para_127(*v);
      }
      return std::nullopt;
    case Tipo::nada:
      return std::nullopt;
  }
  return std::nullopt;
}

// Follows the same search as ler_volume_alvo, with desconhecido in place of no value.
Mudo ler_mudo_alvo(const MotorAudio& m, const AlvoResolvido& alvo) {
  switch (alvo.tipo) {
    case Tipo::saida:
      return mudo_endpoint(m.vol_saida.get());
    case Tipo::entrada:
      return mudo_endpoint(m.vol_entrada.get());
    case Tipo::sessao:
      for (const auto& s : m.sessoes) {
        if (s.nome != alvo.identidade || !s.volume) continue;
        if (auto r = s.volume->mudo()) return *r ? Mudo::sim : Mudo::nao;
      }
      return Mudo::desconhecido;
    case Tipo::nada:
      return Mudo::desconhecido;
  }
  return Mudo::desconhecido;
}

// Looks only at the cached objects and makes no audio call, so the answer is as old as the last
// refresh.
bool alvo_disponivel(const MotorAudio& m, const AlvoResolvido& alvo) {
  switch (alvo.tipo) {
    case Tipo::saida:
      return m.vol_saida != nullptr;
    case Tipo::entrada:
      return m.vol_entrada != nullptr;
    case Tipo::sessao:
      return std::any_of(m.sessoes.begin(), m.sessoes.end(),
                         [&](const SessaoApp& s) { return s.nome == alvo.identidade; });
    case Tipo::nada:
      return false;
  }
  return false;
}

// Endpoints never count as playing here; for sessions the state is the one recorded by the last
// rescan.
bool alvo_tocando(const MotorAudio& m, const AlvoResolvido& alvo) {
  return alvo.tipo == Tipo::sessao && std::any_of(m.sessoes.begin(), m.sessoes.end(), [&](const SessaoApp& s) {
           return s.nome == alvo.identidade && s.ativa;
         });
}

float nivel_pico_alvo(const MotorAudio& m, const AlvoResolvido& alvo) {
  switch (alvo.tipo) {
    case Tipo::saida:
      return pico_de(m.medidor_saida.get());
    case Tipo::entrada:
      return pico_de(m.medidor_entrada.get());
    case Tipo::sessao: {
      // The loudest session stands for the application: peaks of 0.2 and 0.6 give 0.6. NaN is
      // skipped so that it cannot upset the comparison.
      float maior = 0.0f;
      for (const auto& [nome, med] : m.medidores) {
        if (nome != alvo.identidade || !med) continue;
        auto p = med->pico();
        if (p && !std::isnan(*p)) maior = std::max(maior, *p);
      }
      return maior;
    }
    case Tipo::nada:
      return 0.0f;
  }
  return 0.0f;
}

bool definir_volume_alvo(MotorAudio& m, const AlvoResolvido& alvo, float x, bool desmutar) {
  // NaN is tested first because clamp's comparisons are all false for it and would let it through.
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  switch (alvo.tipo) {
    case Tipo::saida:
      // `desmutar` has no effect on the output or on sessions; it matters to the microphone alone.
      return m.vol_saida && m.vol_saida->definir_escalar(x).has_value();
    case Tipo::entrada:
      return definir_volume_microfone(m, x, desmutar);
    case Tipo::sessao:
      return definir_volume_sessoes(m, alvo.identidade, x);
    case Tipo::nada:
      return false;
  }
  return false;
}

// Writes both microphone endpoints, each judged by its own previous level. `x` is used as given;
// definir_volume_alvo has already brought it within 0..1.
bool definir_volume_microfone(MotorAudio& m, float x, bool desmutar) {
  // Bringing the microphone to zero mutes it; raising it from (near) zero
  // unmutes it unless the program holds the channel muted.
  constexpr float quase_zero = 0.005f;
  bool algum = false;
  for (auto* e : {m.vol_entrada.get(), m.vol_entrada_com.get()}) {
    if (!e) continue;
    // Read before the write, which would overwrite it. A failed read counts as zero and so allows
    // the unmute below.
    const float antes = e->escalar().value_or(0.0f);
    // An endpoint that refuses the volume keeps its mute as it was.
    if (!e->definir_escalar(x)) continue;
    algum = true;
    if (x <= 0.0f) {
      (void)e->definir_mudo(true);
    } else if (desmutar && antes <= quase_zero) {
      // Going from 0.003 to 0.4 unmutes, while going from 0.2 to 0.4 leaves a mute in place. The
      // write is made only when the endpoint reads as muted.
      if (auto mudo = e->mudo(); mudo && *mudo) (void)e->definir_mudo(false);
    }
  }
  return algum;
}

// Does not stop at the first success: an application may have several sessions, and all of them
// have to get the same volume.
bool definir_volume_sessoes(MotorAudio& m, const std::string& nome, float x) {
  bool algum = false;
  for (auto& s : m.sessoes)
    if (s.nome == nome && s.volume && s.volume->definir_volume(x)) algum = true;
  return algum;
}

// For an endpoint the name comes back only when a write succeeded; for sessions the identity comes
// back without regard to the individual results.
std::optional<std::string> definir_mudo_alvo(MotorAudio& m, const AlvoResolvido& alvo, bool mudo) {
  switch (alvo.tipo) {
    case Tipo::saida:
      if (m.vol_saida && m.vol_saida->definir_mudo(mudo)) return "master";
      return std::nullopt;
    case Tipo::entrada: {
      bool algum = false;
      for (auto* e : {m.vol_entrada.get(), m.vol_entrada_com.get()})
        if (e && e->definir_mudo(mudo)) algum = true;
      return algum ? std::optional<std::string>("mic") : std::nullopt;
    }
    case Tipo::sessao:
      definir_mudo_sessoes(m, alvo.identidade, mudo);
      return alvo.identidade;
    case Tipo::nada:
      return std::nullopt;
  }
  return std::nullopt;
}

void definir_mudo_sessoes(MotorAudio& m, const std::string& nome, bool mudo) {
  for (auto& s : m.sessoes)
    if (s.nome == nome && s.volume) (void)s.volume->definir_mudo(mudo);
}

// The mute is filled in only when both reads succeed, so a caller can take desconhecido as the
// sign that `escalar` is not to be relied on.
LeituraEndpoint ler_endpoint(const MotorAudio& m, bool entrada) {
  auto* e = entrada ? m.vol_entrada.get() : m.vol_saida.get();
  LeituraEndpoint r;
  if (!e) return r;
  auto s = e->escalar();
  if (s) r.escalar = *s;
  auto mu = e->mudo();
  if (s && mu) r.mudo = *mu ? Mudo::sim : Mudo::nao;
  return r;
}

// Applies the volume, the mute or both to the output, or to both microphone endpoints. Single
// write failures do not change the result.
bool definir_endpoint(MotorAudio& m, bool entrada, bool com_volume, float x, Mudo mudo) {
  std::vector<plataforma::VolumeEndpoint*> lista;
  if (entrada) {
    for (auto* e : {m.vol_entrada.get(), m.vol_entrada_com.get()})
      if (e) lista.push_back(e);
  } else if (m.vol_saida) {
    lista.push_back(m.vol_saida.get());
  }
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  for (auto* e : lista) {
    if (com_volume) (void)e->definir_escalar(x);
    if (mudo != Mudo::desconhecido) (void)e->definir_mudo(mudo == Mudo::sim);
  }
  return !lista.empty();
}

VolumeEMudo ler_volume_endpoint(const std::shared_ptr<plataforma::VolumeEndpoint>& e) {
  VolumeEMudo r;
  if (!e) return r;
  auto s = e->escalar();
  auto mu = e->mudo();
  if (s) r.volume = escalar_para_127(*s);
  if (s && mu) r.mudo = *mu ? Mudo::sim : Mudo::nao;
  return r;
}

std::optional<float> nivel_db_endpoint(const std::shared_ptr<plataforma::VolumeEndpoint>& e) {
  if (!e) return std::nullopt;
  auto db = e->nivel_db();
  if (!db) return std::nullopt;
  return *db;
}

// Works on the manager it is given, not on the cached sessions, and reports whether a session of
// `pid` was found, not whether the writes succeeded.
bool aplicar_sessoes_processo(const std::shared_ptr<plataforma::GerenciadorSessoes>& g, plataforma::Processos& p,
                              uint32_t pid, bool com_volume, float x, Mudo mudo) {
  if (!g) return false;
  bool achou = false;
  (void)visitar_sessoes(*g, [&](SessaoLida l) {
    // Process id 0 never matches, nor does a process whose executable path cannot be read.
    if (l.pid == 0 || !processos::caminho_exe(p, l.pid) || l.pid != pid) return true;
    if (com_volume) (void)l.volume->definir_volume(x);
    if (mudo != Mudo::desconhecido) (void)l.volume->definir_mudo(mudo == Mudo::sim);
    achou = true;
    // Ends the enumeration, so only the first matching session is changed.
    return false;
  });
  return achou;
}

std::optional<std::string> identidade_sessao(plataforma::Processos& p, uint32_t pid,
                                             const std::optional<plataforma::ControleSessao::AppPropria>& propria) {
  auto nome = processos::nome_exe(p, pid);
  if (!nome) return std::nullopt;
  auto identidade = processos::identidade_app(p, pid, *nome);
  // A program of its own run by a shared executable (paplay playing for
  // several programs, an interpreter): an application of its own, named
  // and drawn by the path that stands for it.
  if (propria && !propria->id.empty()) {
    // An executable identity "x" with the id "Radio" gives "x/radio"; lower-casing makes ids that
    // differ only in case one application.
    identidade += '/';
    identidade += utf::minusculas(propria->id);
  }
  return identidade;
}

}  // namespace audio
