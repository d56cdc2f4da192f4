/*
 * Turns a channel's target into what the audio engine can act on. The focus kind needs a name:
 * resolver_alvo uses the one its caller holds or looks up the window in front, walking from its
 * process up through the parents to one with a session. Reading goes through resolver_leitura,
 * which never does that lookup.
 */
#include "nucleo/controlador/alvos.h"

#include "nucleo/processos/processos.h"

namespace controlador {

namespace {

using Tipo = canais::Alvo::Tipo;

// The session of the window's process or of its nearest parent that has
// one; none where parents are unknown.
const audio::SessaoApp* sessao_do_processo(plataforma::Processos& p, const std::vector<audio::SessaoApp>& sessoes,
                                           uint32_t pid) {
  constexpr int geracoes_max = 32;  // a loop in what /proc says cannot hold us
  // Without a known parent even the process's own session is not tried, and app_em_foco names the
  // application by its executable instead.
  if (!p.processo_pai(pid)) return nullptr;
  for (int g = 0; g < geracoes_max && pid > 1; ++g) {
    // A session without a volume is passed over, and the search goes on to the parent.
    for (const auto& s : sessoes)
      if (s.pid == pid && s.volume) return &s;
    auto pai = p.processo_pai(pid);
    if (!pai || *pai == pid) break;
    pid = *pai;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> app_em_foco(plataforma::Processos& p, const std::vector<audio::SessaoApp>& sessoes) {
  const auto pid = p.processo_janela_frente();
  if (!pid) return std::nullopt;
  if (const audio::SessaoApp* s = sessao_do_processo(p, sessoes, *pid)) return s->nome;
  auto nome = processos::nome_exe(p, *pid);
  if (!nome) return std::nullopt;
  return processos::identidade_app(p, *pid, *nome);
}

std::optional<std::string> app_em_foco(const Controlador& c) {
  if (!c.sistema.processos) return std::nullopt;
  return app_em_foco(*c.sistema.processos, c.motor.sessoes);
}

audio::AlvoResolvido resolver_com_foco(const canais::Alvo& a, const std::optional<std::string>& foco) {
  switch (a.tipo) {
    case Tipo::master:
      return audio::alvo_saida;
    case Tipo::mic:
      return audio::alvo_entrada;
    case Tipo::foco:
      return foco ? audio::alvo_sessao(*foco) : audio::alvo_nada;
    case Tipo::sistema:
    case Tipo::app:
      // The dereference relies on canais::identidade giving a value for both of these kinds.
      return audio::alvo_sessao(*canais::identidade(a));
    case Tipo::nenhum:
    case Tipo::outro:
      return audio::alvo_nada;
  }
  return audio::alvo_nada;
}

audio::AlvoResolvido resolver_alvo(const Controlador& c, const canais::Alvo& a,
                                   const std::optional<std::string>& foco) {
  if (a.tipo != Tipo::foco || foco) return resolver_com_foco(a, foco);
  return resolver_com_foco(a, app_em_foco(c));
}

audio::AlvoResolvido resolver_leitura(const canais::Alvo& a) {
  if (!canais::dados_tipo(a.tipo).legivel) return audio::alvo_nada;
  return resolver_com_foco(a, std::nullopt);
}

// The focus kind must be answered first: resolver_leitura passes no application name, so it would
// resolve to nothing and look unavailable.
bool alvo_disponivel(const Controlador& c, const canais::Alvo& a) {
  return a.tipo == Tipo::foco || audio::alvo_disponivel(c.motor, resolver_leitura(a));
}

}  // namespace controlador
