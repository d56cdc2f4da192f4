// Handlers of the media controls and of the equalizer.
#include <algorithm>
#include <array>
#include <string_view>

#include "app/vinculo/tratadores.h"
#include "app/vinculo/tratadores_apoio.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/comandos.h"
#include "nucleo/midia/estado.h"
#include "nucleo/midia/instantes.h"

namespace app::vinculo {

namespace {

// Compared letter by letter, case included, with the identity of a channel's target.
constexpr std::array<std::string_view, 7> navegadores = {"chrome.exe", "msedge.exe",  "brave.exe",  "firefox.exe",
                                                         "opera.exe",  "vivaldi.exe", "browser.exe"};
// About 60 steps a second, so the fade of 0.26 s takes around 17 steps.
constexpr int passo_transicao_ms = 16;
constexpr double duracao_transicao_s = 0.26;

bool troca_episodio(const std::string& comando) { return comando == "anterior" || comando == "proxima"; }

// Builds the command while the controller is borrowed and runs it after the release. With no
// current media the app name is empty. Previous and next go to the episode changer when there is
// one; the rest are sent directly.
void comando_midia(const ContextoUi& ctx, const std::string& comando) {
  std::function<void()> job;
  std::shared_ptr<streaming::TrocaEpisodio> troca;
  {
    auto c = ctx.estado->emprestar();
    auto& relogio = *controlador::sistema(*c).relogio;
    const auto& acesso = controlador::acesso_midia(*c);
    const auto foto = acesso.midia ? midia::estado_atual(*acesso.midia, relogio) : std::nullopt;
    // The play state flips on screen at once, before the player reports it.
    if (comando == "tocar" && foto) midia::marcar_tocar_atual(*acesso.midia, relogio, *foto);
    // Holds copies and no reference to the controller, so it can still run after this function has
    // returned.
    job = [envio = acesso.comandos_midia, app = foto ? foto->app : std::string(), comando] {
      (void)envio.enviar(midia::ComandoPorNome{app, comando});
    };
    troca = controlador::troca_episodio(*c);
  }
  if (troca_episodio(comando) && troca)
    troca->pedir_troca_episodio(comando, std::move(job));
  else
    job();
  marcar_alterado(ctx);
  rodar_passo(ctx);
}

// A negative index, a target without an identity or missing media access leaves `job` empty:
// nothing is sent, though the change mark and the tick still follow.
void comando_midia_canal(const ContextoUi& ctx, int32_t indice, const std::string& comando) {
  std::function<void()> job;
  std::shared_ptr<streaming::TrocaEpisodio> troca;
  bool pelo_site = false;
  if (indice >= 0) {
    auto c = ctx.estado->emprestar_mut();
    const auto i = static_cast<std::size_t>(indice);
    const auto alvo = controlador::alvo_na_posicao(*c, i);
    const auto& acesso = controlador::acesso_midia(*c);
    if (const auto id = canais::identidade(alvo); id && acesso.midia) {
      const std::string& app = *id;
      auto& estado = *acesso.midia;
      const plataforma::Sistema& sistema = controlador::sistema(*c);
      auto& relogio = *sistema.relogio;
      // The session is looked up now, under the borrow, and travels with the job.
      job = [s = sistema, envio = acesso.comandos_midia, comando, app, sessao = midia::sessao_do_app(estado, app)] {
        midia::executar_comando(s, envio, comando, app, sessao);
      };
      troca = controlador::troca_episodio(*c);
      if (troca_episodio(comando)) {
        // The site is asked only when the session cannot take the command and the app is a listed
        // browser. "proxima" for chrome.exe without such a session goes to the episode changer;
        // for another program the job runs directly.
        pelo_site = !midia::comando_pela_sessao(estado, relogio, comando, app) &&
                    std::find(navegadores.begin(), navegadores.end(), app) != navegadores.end();
      } else if (comando == "tocar") {
        midia::marcar_tocar_app(estado, relogio, app);
      }
    }
  }
  if (job) {
    if (pelo_site && troca)
      troca->pedir_troca_episodio(comando, std::move(job));
    else
      job();
  }
  marcar_alterado(ctx);
  rodar_passo(ctx);
}

bool chave_de_banda(const std::string& banda) {
  return std::find(config::bandas_eq.begin(), config::bandas_eq.end(), banda) != config::bandas_eq.end();
}

// Keeps the timer and the start time together, so the repeating job reaches both through one weak
// pointer.
struct Transicao {
  TemporizadorUi timer;
  plataforma::Instante inicio;
};

}  // namespace

void conectar_midia_eq(janela::Raiz& raiz, ContextoUi& contexto) {
  const Contexto ctx = std::make_shared<const ContextoUi>(contexto);
  raiz.ao_comando_midia([ctx](const std::string& comando) { comando_midia(*ctx, comando); });
  raiz.ao_comando_midia_canal(
      [ctx](int indice, const std::string& comando) { comando_midia_canal(*ctx, indice, comando); });
  raiz.ao_buscar_posicao_midia([ctx](double posicao) {
    auto c = ctx->estado->emprestar();
    // A refused seek changes nothing.
    (void)midia::buscar_posicao(controlador::acesso_midia(*c), *controlador::sistema(*c).relogio, posicao);
  });

  raiz.ao_ajustar_banda([ctx](const std::string& banda, double ganho) {
    // The name comes from the callback; an unknown band is dropped before it reaches the
    // controller.
    if (!chave_de_banda(banda)) return;
    no_controlador(*ctx, [&](controlador::Controlador& c) { controlador::definir_ganho_eq(c, banda, ganho); });
  });
  raiz.ao_rolar_equalizador([ctx](double x, double delta) {
    int32_t largura = 0;
    {
      // Read in a block of its own, so the screen cell is released before the controller is
      // borrowed and the tick runs.
      auto t = ctx->tela->emprestar();
      largura = t->edicao_inicio.largura_cartao_eq;
    }
    no_controlador(*ctx, [&](controlador::Controlador& c) {
      // banda_da_roda returns 0..6, which matches the seven positions of the band table.
      const std::string banda(config::bandas_eq[static_cast<std::size_t>(banda_da_roda(x, largura))]);
      const double atual = config::ganhos_eq(controlador::configuracao(c))[banda];
      // Only the direction of the wheel counts: a gain of 2 becomes 2.5 or 1.5, however large
      // `delta` is.
      controlador::definir_ganho_eq(c, banda, delta > 0 ? atual + 0.5 : atual - 0.5);
    });
  });

  auto transicao = std::make_shared<Transicao>();
  raiz.ao_escolher_perfil([ctx, transicao](const std::string& nome) {
    json::Valor anterior;
    plataforma::Instante agora;
    {
      auto c = ctx->estado->emprestar_mut();
      // Must be taken before the profile is applied, or the fade would start from the new curve.
      anterior = controlador::estado_eq(*c);
      controlador::aplicar_perfil_eq(*c, nome);
      agora = controlador::sistema(*c).relogio->monotonico();
    }
    {
      auto t = ctx->tela->emprestar_mut();
      if (ctx->iniciar_transicao_eq) ctx->iniciar_transicao_eq(*t, std::move(anterior), agora);
    }
    transicao->inicio = agora;
    rodar_passo(*ctx);
    // The job is stored inside the timer that Transicao owns; a shared pointer here would form a
    // cycle and keep both alive for good.
    std::weak_ptr<Transicao> fraca = transicao;
    // Choosing another profile during a fade replaces the job and the start time, so one fade runs
    // at a time.
    transicao->timer.reiniciar(
        passo_transicao_ms,
        [ctx, fraca] {
          auto tr = fraca.lock();
          if (!tr) return;
          bool fim = false;
          {
            auto c = ctx->estado->emprestar_mut();
            controlador::marcar_alterado(*c);
            fim =
                midia::segundos_entre(tr->inicio, controlador::sistema(*c).relogio->monotonico()) > duracao_transicao_s;
          }
          rodar_passo(*ctx);
          // Stopped after the tick, so one step past the end of the fade is still processed.
          if (fim) tr->timer.parar();
        },
        true);
  });
  raiz.ao_alternar_equalizador([ctx] { no_controlador(*ctx, controlador::alternar_eq); });
  raiz.ao_acao_equalizador([ctx] { no_controlador(*ctx, controlador::acao_equalizador); });
}

}  // namespace app::vinculo
