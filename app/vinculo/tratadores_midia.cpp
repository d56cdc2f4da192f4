// Handlers of the media controls and of the equalizer, with the helper
// actions that start Equalizer APO's own tools.
#include <algorithm>
#include <array>
#include <string_view>

#include "app/vinculo/tratadores.h"
#include "app/vinculo/tratadores_apoio.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/comandos.h"
#include "nucleo/midia/estado.h"
#include "nucleo/midia/instantes.h"
#include "nucleo/registro/registro.h"

namespace app::vinculo {

namespace {

constexpr std::array<std::string_view, 7> navegadores = {"chrome.exe", "msedge.exe",  "brave.exe",  "firefox.exe",
                                                         "opera.exe",  "vivaldi.exe", "browser.exe"};
constexpr int passo_transicao_ms = 16;
constexpr double duracao_transicao_s = 0.26;
constexpr uint64_t nova_procura_apo_ms = 3000;
constexpr int mostrar_normal = 1, esconder = 0;
constexpr const char* pagina_download_apo = "https://sourceforge.net/projects/equalizerapo/files/";

bool troca_episodio(const std::string& comando) { return comando == "anterior" || comando == "proxima"; }

void comando_midia(const ContextoUi& ctx, const std::string& comando) {
  std::function<void()> job;
  std::shared_ptr<streaming::TrocaEpisodio> troca;
  {
    auto c = ctx.estado->emprestar();
    auto& relogio = *c->sistema.relogio;
    const auto& acesso = c->midia;
    const auto foto = acesso.midia ? midia::estado_atual(*acesso.midia, relogio) : std::nullopt;
    // The play state flips on screen at once, before the player reports it.
    if (comando == "tocar" && foto) midia::marcar_tocar_atual(*acesso.midia, relogio, *foto);
    job = [envio = acesso.comandos_midia, app = foto ? foto->app : std::string(), comando] {
      (void)envio.enviar(midia::ComandoPorNome{app, comando});
    };
    troca = c->troca_episodio;
  }
  if (troca_episodio(comando) && troca)
    troca->pedir_troca_episodio(comando, std::move(job));
  else
    job();
  marcar_alterado(ctx);
  rodar_passo(ctx);
}

void comando_midia_canal(const ContextoUi& ctx, int32_t indice, const std::string& comando) {
  std::function<void()> job;
  std::shared_ptr<streaming::TrocaEpisodio> troca;
  bool pelo_site = false;
  if (indice >= 0) {
    auto c = ctx.estado->emprestar_mut();
    const auto i = static_cast<std::size_t>(indice);
    const auto alvo = i >= controlador::canais_fixos ? controlador::alvo_extra(*c, i - controlador::canais_fixos)
                                                     : controlador::alvo_canal(*c, i);
    if (const auto id = canais::identidade(alvo); id && c->midia.midia) {
      const std::string& app = *id;
      auto& estado = *c->midia.midia;
      auto& relogio = *c->sistema.relogio;
      job = [s = c->sistema, envio = c->midia.comandos_midia, comando, app,
             sessao = midia::sessao_do_app(estado, app)] { midia::executar_comando(s, envio, comando, app, sessao); };
      troca = c->troca_episodio;
      if (troca_episodio(comando)) {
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
  return !p.empty() &&
         std::none_of(p.begin(), p.end(), [](char ch) { return ch == '"' || static_cast<unsigned char>(ch) < 0x20; });
}

void acao_equalizador(controlador::Controlador& c) {
  // The system's own equalizer has nothing to download, allow or enable.
  if (!c.sistema.shell || c.sistema.equalizador) return;
  auto& shell = *c.sistema.shell;
  switch (c.estado_apo) {
    case equalizador::apo_ok: {
      const double agora = controlador::agora_mono(*c.sistema.relogio);
      if (!registro::dispositivo_sem_eq_apo(c.sistema, c.estado_apo, c.verificacao_apo, agora)) return;
      bool iniciado = false;
      if (const auto pasta = pasta_instalacao_apo(c.apo.pasta_config)) {
        // Device Selector, or Configurator in older installations.
        for (const char* exe : {"DeviceSelector.exe", "Configurator.exe"}) {
          const std::string arquivo = caminho::juntar(*pasta, exe);
          if (!c.sistema.arquivos->existe(arquivo)) continue;
          iniciado = shell.executar("runas", arquivo, std::nullopt, *pasta, mostrar_normal) > 32;
          break;
        }
      }
      if (!iniciado)
        c.fila_ui.push_back(
            {controlador::TipoEventoUi::mensagem_info, "", std::string(c.sistema.textos->ativar_eq_na_saida), ""});
      c.verificacao_apo.resultado.reset();  // the next refresh asks again
      return;
    }
    case equalizador::apo_sem_permissao:
      if (c.apo.pasta_config && caminho_citavel(*c.apo.pasta_config)) {
        // Modify rights for the local Users group over the whole tree.
        const std::string params = "\"" + *c.apo.pasta_config + "\" /grant *S-1-5-32-545:(OI)(CI)M /T /C /Q";
        (void)shell.executar("runas", "icacls.exe", params, std::nullopt, esconder);
      }
      controlador::agendar(c, nova_procura_apo_ms, controlador::TipoTarefa::procurar_apo);
      return;
    case equalizador::apo_ausente:
      (void)shell.executar("open", pagina_download_apo, std::nullopt, std::nullopt, mostrar_normal);
      return;
    default:
      return;
  }
}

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
    (void)midia::buscar_posicao(c->midia, *c->sistema.relogio, posicao);  // a refused seek changes nothing
  });

  raiz.ao_ajustar_banda([ctx](const std::string& banda, double ganho) {
    if (!chave_de_banda(banda)) return;
    no_controlador(*ctx, [&](controlador::Controlador& c) { controlador::definir_ganho_eq(c, banda, ganho); });
  });
  raiz.ao_rolar_equalizador([ctx](double x, double delta) {
    int32_t largura = 0;
    {
      auto t = ctx->tela->emprestar();
      largura = t->edicao_inicio.largura_cartao_eq;
    }
    no_controlador(*ctx, [&](controlador::Controlador& c) {
      const std::string banda(config::bandas_eq[static_cast<std::size_t>(banda_da_roda(x, largura))]);
      const double atual = config::ganhos_eq(c.config)[banda];
      controlador::definir_ganho_eq(c, banda, delta > 0 ? atual + 0.5 : atual - 0.5);
    });
  });

  auto transicao = std::make_shared<Transicao>();
  raiz.ao_escolher_perfil([ctx, transicao](const std::string& nome) {
    json::Valor anterior;
    plataforma::Instante agora;
    {
      auto c = ctx->estado->emprestar_mut();
      anterior = controlador::estado_eq(*c);
      controlador::aplicar_perfil_eq(*c, nome);
      agora = c->sistema.relogio->monotonico();
    }
    {
      auto t = ctx->tela->emprestar_mut();
      if (ctx->iniciar_transicao_eq) ctx->iniciar_transicao_eq(*t, std::move(anterior), agora);
    }
    transicao->inicio = agora;
    rodar_passo(*ctx);
    std::weak_ptr<Transicao> fraca = transicao;
    transicao->timer.reiniciar(
        passo_transicao_ms,
        [ctx, fraca] {
          auto tr = fraca.lock();
          if (!tr) return;
          bool fim = false;
          {
            auto c = ctx->estado->emprestar_mut();
            c->alterado = true;
            fim = midia::segundos_entre(tr->inicio, c->sistema.relogio->monotonico()) > duracao_transicao_s;
          }
          rodar_passo(*ctx);
          if (fim) tr->timer.parar();
        },
        true);
  });
  raiz.ao_alternar_equalizador([ctx] { no_controlador(*ctx, controlador::alternar_eq); });
  raiz.ao_acao_equalizador([ctx] { no_controlador(*ctx, acao_equalizador); });
}

}  // namespace app::vinculo
