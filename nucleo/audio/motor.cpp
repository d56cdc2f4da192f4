#include "nucleo/audio/motor.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/processos/processos.h"

namespace audio {

using plataforma::Fluxo;
using plataforma::Papel;

namespace {

using canais::Alvo;
using Tipo = canais::Alvo::Tipo;

std::optional<std::string> identidade_alvo(const Alvo& alvo) { return canais::identidade(alvo); }

bool endpoint(const Alvo& alvo) { return alvo.tipo == Tipo::master || alvo.tipo == Tipo::mic; }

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

plataforma::EnumeradorDispositivos* enumerador(MotorAudio& m) {
  if (!m.enumerador && m.sistema_audio) m.enumerador = criar_enumerador(*m.sistema_audio);
  return m.enumerador.get();
}

template <typename T>
std::shared_ptr<T> ou_nada(plataforma::ResultadoAudio<std::shared_ptr<T>> r) {
  return r ? std::move(*r) : nullptr;
}

void atualizar_fluxo(MotorAudio& m, Fluxo fluxo, bool forcar) {
  std::shared_ptr<plataforma::Dispositivo> disp;
  std::optional<std::string> id;
  if (auto* en = enumerador(m)) {
    disp = ou_nada(en->padrao(fluxo, Papel::console));
    if (disp) id = id_dispositivo(*disp);
  }
  const bool saida = fluxo == Fluxo::saida;
  auto& id_atual = saida ? m.id_saida : m.id_entrada;
  if (!forcar && id == id_atual) return;
  id_atual = id;
  auto& vol = saida ? m.vol_saida : m.vol_entrada;
  auto& med = saida ? m.medidor_saida : m.medidor_entrada;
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

void atualizar_microfone_com(MotorAudio& m) {
  std::shared_ptr<plataforma::Dispositivo> disp;
  std::optional<std::string> id;
  if (auto* en = enumerador(m)) {
    disp = ou_nada(en->padrao(Fluxo::entrada, Papel::comunicacoes));
    if (disp) id = id_dispositivo(*disp);
  }
  if (!disp || !id || id == m.id_entrada) {
    m.vol_entrada_com.reset();
    m.id_entrada_com.reset();
    return;
  }
  if (id == m.id_entrada_com) return;
  m.vol_entrada_com = ou_nada(disp->ativar_volume());
  if (m.vol_entrada_com)
    m.id_entrada_com = id;
  else
    m.id_entrada_com.reset();
}

struct SessaoLida {
  plataforma::SessaoAudio& sessao;
  int estado;
  uint32_t pid;
  std::shared_ptr<plataforma::VolumeSimples> volume;
};

// The manager's sessions as every enumeration reads them: those without a
// control or a simple volume and the expired ones are skipped; a failed
// state counts as inactive, a failed process id as 0. `f` returns false to
// stop. The enumerator's own failure is returned.
template <typename F>
plataforma::ResultadoAudio<void> visitar_sessoes(plataforma::GerenciadorSessoes& g, F&& f) {
  auto en = g.enumerar();
  if (!en) return std::unexpected(en.error());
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
    if (!f(SessaoLida{*s, estado, pid, std::move(volume)})) break;
  }
  return {};
}

float pico_de(plataforma::Medidor* med) {
  if (!med) return 0.0f;
  auto p = med->pico();
  return p && !std::isnan(*p) ? *p : 0.0f;
}

plataforma::VolumeEndpoint* endpoint_alvo(const MotorAudio& m, const Alvo& alvo) {
  if (alvo.tipo == Tipo::master) return m.vol_saida.get();
  if (alvo.tipo == Tipo::mic) return m.vol_entrada.get();
  return nullptr;
}

}  // namespace

int escalar_para_127(float s) { return std::clamp(numeros::saturar<int>(std::round(s * 127.0f)), 0, 127); }

std::shared_ptr<plataforma::EnumeradorDispositivos> criar_enumerador(plataforma::Audio& a) {
  return ou_nada(a.criar_enumerador());
}

std::optional<std::string> id_dispositivo(plataforma::Dispositivo& d) {
  auto id = d.id();
  if (!id || !utf16_valido(*id)) return std::nullopt;
  return utf::de_utf16(*id);
}

void atualizar_endpoints_padrao(MotorAudio& m, bool forcar) {
  atualizar_fluxo(m, Fluxo::saida, forcar);
  atualizar_fluxo(m, Fluxo::entrada, forcar);
}

void atualizar_sessoes(MotorAudio& m) {
  atualizar_endpoints_padrao(m, false);
  atualizar_microfone_com(m);
  std::vector<SessaoApp> ativas, outras;
  std::vector<std::pair<std::string, std::shared_ptr<plataforma::Medidor>>> medidores;
  if (m.sessoes_saida) {
    auto r = visitar_sessoes(*m.sessoes_saida, [&](SessaoLida l) {
      auto medidor = l.sessao.medidor();
      if (l.pid == 0) {
        // The system sounds go after the applications whatever their state.
        outras.push_back(
            {std::string(canais::identidade_sistema), std::move(l.volume), 0, l.estado == plataforma::sessao_ativa});
        if (medidor) medidores.emplace_back(canais::identidade_sistema, std::move(medidor));
        return true;
      }
      if (!m.processos) return true;
      auto nome = processos::nome_exe(*m.processos, l.pid);
      if (!nome) return true;
      auto identidade = processos::identidade_app(*m.processos, l.pid, *nome);
      if (medidor) medidores.emplace_back(identidade, std::move(medidor));
      if (!m.caminhos.contains(identidade))
        if (auto c = processos::caminho_exe(*m.processos, l.pid)) m.caminhos.emplace(identidade, std::move(*c));
      (l.estado == plataforma::sessao_ativa ? ativas : outras)
          .push_back({std::move(identidade), std::move(l.volume), l.pid, l.estado == plataforma::sessao_ativa});
      return true;
    });
    if (!r && r.error() == plataforma::audclnt_e_device_invalidated) atualizar_endpoints_padrao(m, true);
  }
  ativas.insert(ativas.end(), std::make_move_iterator(outras.begin()), std::make_move_iterator(outras.end()));
  m.sessoes = std::move(ativas);
  m.medidores = std::move(medidores);
}

std::optional<int> ler_volume_alvo(const MotorAudio& m, const Alvo& alvo) {
  if (endpoint(alvo)) {
    auto* e = endpoint_alvo(m, alvo);
    if (!e) return std::nullopt;
    auto s = e->escalar();
    if (!s) return std::nullopt;
    return escalar_para_127(*s);
  }
  auto id = identidade_alvo(alvo);
  if (!id) return std::nullopt;
  for (const auto& s : m.sessoes) {
    if (s.nome != *id || !s.volume) continue;
    if (auto v = s.volume->volume()) return escalar_para_127(*v);
  }
  return std::nullopt;
}

Mudo ler_mudo_alvo(const MotorAudio& m, const Alvo& alvo) {
  if (endpoint(alvo)) {
    auto* e = endpoint_alvo(m, alvo);
    if (!e) return Mudo::desconhecido;
    auto r = e->mudo();
    if (!r) return Mudo::desconhecido;
    return *r ? Mudo::sim : Mudo::nao;
  }
  auto id = identidade_alvo(alvo);
  if (!id) return Mudo::desconhecido;
  for (const auto& s : m.sessoes) {
    if (s.nome != *id || !s.volume) continue;
    if (auto r = s.volume->mudo()) return *r ? Mudo::sim : Mudo::nao;
  }
  return Mudo::desconhecido;
}

bool alvo_disponivel(const MotorAudio& m, const Alvo& alvo) {
  if (alvo.tipo == Tipo::mic) return m.vol_entrada != nullptr;
  if (alvo.tipo == Tipo::master) return m.vol_saida != nullptr;
  if (alvo.tipo == Tipo::foco) return true;
  auto id = identidade_alvo(alvo);
  if (!id) return false;
  return std::any_of(m.sessoes.begin(), m.sessoes.end(), [&](const SessaoApp& s) { return s.nome == *id; });
}

bool alvo_tocando(const MotorAudio& m, const Alvo& alvo) {
  auto id = identidade_alvo(alvo);
  return id &&
         std::any_of(m.sessoes.begin(), m.sessoes.end(), [&](const SessaoApp& s) { return s.nome == *id && s.ativa; });
}

float nivel_pico_alvo(const MotorAudio& m, const Alvo& alvo, const std::optional<std::string>& nome_foco) {
  if (alvo.tipo == Tipo::mic) return pico_de(m.medidor_entrada.get());
  if (alvo.tipo == Tipo::master) return pico_de(m.medidor_saida.get());
  std::optional<std::string> id;
  if (alvo.tipo == Tipo::foco)
    id = nome_foco;
  else
    id = identidade_alvo(alvo);
  if (!id) return 0.0f;
  float maior = 0.0f;
  for (const auto& [nome, med] : m.medidores) {
    if (nome != *id || !med) continue;
    auto p = med->pico();
    if (p && !std::isnan(*p)) maior = std::max(maior, *p);
  }
  return maior;
}

bool definir_volume_alvo(MotorAudio& m, const Alvo& alvo, float x, bool desmutar) {
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  if (alvo.tipo == Tipo::mic) return definir_volume_microfone(m, x, desmutar);
  if (alvo.tipo == Tipo::master) return m.vol_saida && m.vol_saida->definir_escalar(x).has_value();
  if (alvo.tipo == Tipo::foco) {
    auto id = app_em_foco(m);
    return id && definir_volume_sessoes(m, *id, x);
  }
  auto id = identidade_alvo(alvo);
  return id && definir_volume_sessoes(m, *id, x);
}

bool definir_volume_microfone(MotorAudio& m, float x, bool desmutar) {
  // Bringing the microphone to zero mutes it; raising it from (near) zero
  // unmutes it unless the program holds the channel muted.
  constexpr float quase_zero = 0.005f;
  bool algum = false;
  for (auto* e : {m.vol_entrada.get(), m.vol_entrada_com.get()}) {
    if (!e) continue;
    const float antes = e->escalar().value_or(0.0f);
    if (!e->definir_escalar(x)) continue;
    algum = true;
    if (x <= 0.0f) {
      (void)e->definir_mudo(true);
    } else if (desmutar && antes <= quase_zero) {
      if (auto mudo = e->mudo(); mudo && *mudo) (void)e->definir_mudo(false);
    }
  }
  return algum;
}

bool definir_volume_sessoes(MotorAudio& m, const std::string& nome, float x) {
  bool algum = false;
  for (auto& s : m.sessoes)
    if (s.nome == nome && s.volume && s.volume->definir_volume(x)) algum = true;
  return algum;
}

std::optional<std::string> definir_mudo_alvo(MotorAudio& m, const Alvo& alvo, bool mudo,
                                             const std::optional<std::string>& nome_foco) {
  if (alvo.tipo == Tipo::mic) {
    bool algum = false;
    for (auto* e : {m.vol_entrada.get(), m.vol_entrada_com.get()})
      if (e && e->definir_mudo(mudo)) algum = true;
    return algum ? std::optional<std::string>("mic") : std::nullopt;
  }
  if (alvo.tipo == Tipo::master) {
    if (m.vol_saida && m.vol_saida->definir_mudo(mudo)) return "master";
    return std::nullopt;
  }
  std::optional<std::string> id;
  if (alvo.tipo == Tipo::foco)
    id = nome_foco ? nome_foco : app_em_foco(m);
  else
    id = identidade_alvo(alvo);
  if (!id) return std::nullopt;
  definir_mudo_sessoes(m, *id, mudo);
  return id;
}

void definir_mudo_sessoes(MotorAudio& m, const std::string& nome, bool mudo) {
  for (auto& s : m.sessoes)
    if (s.nome == nome && s.volume) (void)s.volume->definir_mudo(mudo);
}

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

bool aplicar_sessoes_processo(const std::shared_ptr<plataforma::GerenciadorSessoes>& g, plataforma::Processos& p,
                              uint32_t pid, bool com_volume, float x, Mudo mudo) {
  if (!g) return false;
  bool achou = false;
  (void)visitar_sessoes(*g, [&](SessaoLida l) {
    if (l.pid == 0 || !processos::caminho_exe(p, l.pid) || l.pid != pid) return true;
    if (com_volume) (void)l.volume->definir_volume(x);
    if (mudo != Mudo::desconhecido) (void)l.volume->definir_mudo(mudo == Mudo::sim);
    achou = true;
    return false;
  });
  return achou;
}

std::optional<std::string> app_em_foco(plataforma::Processos& p) {
  auto pid = p.processo_janela_frente();
  if (!pid) return std::nullopt;
  auto nome = processos::nome_exe(p, *pid);
  if (!nome) return std::nullopt;
  return processos::identidade_app(p, *pid, *nome);
}

namespace {

// The session of the window's process or of its nearest parent that has
// one; none where parents are unknown.
const SessaoApp* sessao_do_processo_em_foco(const MotorAudio& m, uint32_t pid) {
  constexpr int geracoes_max = 32;  // a loop in what /proc says cannot hold us
  if (!m.processos->processo_pai(pid)) return nullptr;
  for (int g = 0; g < geracoes_max && pid > 1; ++g) {
    for (const auto& s : m.sessoes)
      if (s.pid == pid && s.volume) return &s;
    auto pai = m.processos->processo_pai(pid);
    if (!pai || *pai == pid) break;
    pid = *pai;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> app_em_foco(const MotorAudio& m) {
  if (!m.processos) return std::nullopt;
  const auto pid = m.processos->processo_janela_frente();
  if (!pid) return std::nullopt;
  if (const SessaoApp* s = sessao_do_processo_em_foco(m, *pid)) return s->nome;
  return app_em_foco(*m.processos);
}

}  // namespace audio
