/*
 * Checks for updates and downloads them on detached threads, and finds the installed folder in the
 * registry. The estado text in the controller's update record is the gate: it is set before a
 * thread starts, and a busy state turns further calls away. Workers do not capture the
 * Controlador; they report through notifier events, and a refused thread is reported through the
 * same events from the calling thread.
 */
#include "nucleo/controlador/atualizacao.h"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "nucleo/controlador/pedidos.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/registro/registro.h"
#include "nucleo/sistema/atualizacao.h"

namespace controlador {

namespace {

constexpr const char* fio_verificar = "verificar-atualizacao";
constexpr const char* fio_baixar = "baixar-atualizacao";
// The installer's application identifier, as its uninstall key names it.
constexpr const char* chave_desinstalar =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{C4A7E1F2-5B3D-4E8A-9F60-2D7B1A3C9E54}_is1";

// A missing or non-text estado reads as empty, which is neither busy nor available, so a check may
// start.
std::string estado_de(const Controlador& c) {
  const auto* e = json::membro(c.atualizador.atualizacao, "estado");
  return e && e->is_string() ? e->get<std::string>() : std::string();
}

sistema::ContextoAtualizacao contexto(const Controlador& c, const ServicoAtualizacao& s) {
  return {c.sistema, c.versao,
          s.endereco_manifesto.empty() ? sistema::endereco_manifesto_padrao() : s.endereco_manifesto, s.http};
}

std::atomic<int> fios_vivos{0};

// A detached worker that nobody waits for. False when the system refused the
// thread; the caller then reports the failure itself.
template <typename F>
bool iniciar_fio(const char* nome, F corpo) {
  try {
    // Counted before the thread exists, so a quick worker cannot count down first. If creation
    // throws, the body never ran and the handler takes the count back.
    ++fios_vivos;
    std::thread t([nome, corpo = std::move(corpo)]() mutable {
      // The system keeps 15 characters of a thread's name.
      const std::string curto = std::string(nome).substr(0, 15);
      // A longer name would be refused, not shortened: "verificar-atualizacao" has 21 characters
      // and is set as "verificar-atual".
      pthread_setname_np(pthread_self(), curto.c_str());
      // An exception leaving corpo would end the whole process, as from any std::thread.
      corpo();
      // The TLS library's per-thread state goes now, not at some later exit.
      OPENSSL_thread_stop();
      --fios_vivos;
    });
    t.detach();
    return true;
  } catch (const std::system_error&) {
    --fios_vivos;
    return false;
  }
}

}  // namespace

int trabalhadores_atualizacao_vivos() { return fios_vivos.load(); }

void verificar_atualizacao(Controlador& c, bool manual, const ServicoAtualizacao& servico) {
  if (c.sem_internet) return;
  const auto estado = estado_de(c);
  if (estado == "verificando" || estado == "baixando" || estado == "instalando") return;
  // Replaces the whole record, so details of an earlier result disappear while the check runs.
  c.atualizador.atualizacao = json::Valor{{"estado", "verificando"}};
  c.alterado = true;
  auto avisar = [n = c.notificador, manual](sistema::ResultadoVerificacao r) {
    if (r)
      notificar(n, evento::VerificacaoConcluida{std::move(*r), manual});
    else
      notificar(n, evento::VerificacaoFalhou{std::move(r.error()), manual});
  };
  // The worker gets its own copy of avisar, which keeps the original usable if the thread is
  // refused.
  if (!iniciar_fio(fio_verificar,
                   [ctx = contexto(c, servico), avisar]() { sistema::verificar_atualizacao(ctx, avisar); }))
    avisar(std::unexpected(std::string("Não foi possível verificar (sem internet?). [o sistema recusou a thread]")));
}

void baixar_atualizacao(Controlador& c, const ServicoAtualizacao& servico) {
  if (c.sem_internet) return;
  const auto estado = estado_de(c);
  if (estado == "baixando" || estado == "verificando" || estado == "instalando") return;
  if (estado != "disponivel") {
    // With no update known to be available this call only checks; the download has to be requested
    // again afterwards.
    verificar_atualizacao(c, true, servico);
    return;
  }
  // Copied before estado changes, so the worker receives the record as the check left it, without
  // the progress fields.
  auto copia = c.atualizador.atualizacao;
  c.atualizador.atualizacao["estado"] = "baixando";
  c.atualizador.atualizacao["progresso"] = 0;
  c.alterado = true;
  auto avisar = [n = c.notificador](sistema::AvisoDownload a) {
    if (auto* p = std::get_if<sistema::ProgressoDownload>(&a))
      notificar(n, evento::DownloadProgresso{p->porcento});
    else if (auto* f = std::get_if<sistema::DownloadPronto>(&a))
      notificar(n, evento::DownloadConcluido{f->caminho});
    else
      notificar(n, evento::DownloadFalhou{std::get<sistema::FalhaDownload>(a).erro});
  };
  if (!iniciar_fio(fio_baixar, [ctx = contexto(c, servico), copia = std::move(copia), avisar]() {
        sistema::baixar_atualizacao(ctx, copia, avisar);
      }))
    avisar(sistema::FalhaDownload{"Falha ao baixar a atualização: o sistema recusou a thread"});
}

std::optional<PastaInstalacao> pasta_instalacao(plataforma::Registro& registro) {
  using plataforma::RaizRegistro;
  using plataforma::VisaoRegistro;
  // The first usable entry wins, machine-wide before per-user and the 64-bit view before the
  // 32-bit one. A missing key, a value of another type or an empty path moves on to the next place
  // instead of ending the search.
  for (const auto raiz : {RaizRegistro::maquina_local, RaizRegistro::usuario_atual}) {
    for (const auto visao : {VisaoRegistro::de64, VisaoRegistro::de32}) {
      auto chave = registro::abrir_chave(registro, raiz, chave_desinstalar, visao);
      if (!chave) continue;
      const auto valor = chave->valor("InstallLocation");
      if (!valor || (valor->tipo != plataforma::reg_sz && valor->tipo != plataforma::reg_expand_sz)) continue;
      auto pasta = registro::ler_texto(*chave, "InstallLocation");
      if (!pasta) continue;
      while (!pasta->empty() && pasta->back() == '\\') pasta->pop_back();
      if (pasta->empty()) continue;
      return PastaInstalacao{std::move(*pasta), raiz == RaizRegistro::maquina_local};
    }
  }
  return std::nullopt;
}

}  // namespace controlador
