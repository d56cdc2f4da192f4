#include "app/mostrador/sobreposicao.h"

#include <cmath>

#include "nucleo/canais/alvo.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/vista.h"

namespace mostrador {

namespace {

using namespace std::chrono_literals;

constexpr auto espera_visivel = 1500ms;
constexpr auto passo_esmaecer = 25ms;
constexpr auto atraso_agrupar = 35ms;
constexpr uint32_t janela_agrupar_ns = 33'000'000;  // redraws closer than this coalesce
constexpr uint8_t alfa_visivel = 245;
constexpr uint8_t passo_alfa = 30;

bool recente(plataforma::Instante antes, plataforma::Instante agora) {
  if (agora < antes) return true;
  uint64_t s = agora.segundos - antes.segundos;
  int64_t ns = int64_t(agora.nanos) - int64_t(antes.nanos);
  if (ns < 0) ns += 1'000'000'000, s -= 1;
  return s == 0 && ns < janela_agrupar_ns;
}

void passo_esmaecimento(ContextoMostrador& ctx) {
  JanelaMostrador& j = *ctx.janela;
  const uint8_t a = j.alfa;
  j.alfa = a > passo_alfa ? uint8_t(a - passo_alfa) : 0;
  if (a <= passo_alfa) {
    if (j.janela) j.janela->esconder();
    j.icones.entradas.clear();
    ctx.esmaecer->parar();
  } else if (j.janela) {
    j.janela->definir_alfa(j.alfa);
  }
}

// Callbacks hold the context weakly: the timers belong to it.
struct ContextoFraco {
  std::weak_ptr<JanelaMostrador> janela;
  std::weak_ptr<Temporizador> espera, esmaecer, agrupar;
  std::optional<ContextoMostrador> travar() const {
    ContextoMostrador c{janela.lock(), espera.lock(), esmaecer.lock(), agrupar.lock()};
    if (!c.janela || !c.espera || !c.esmaecer || !c.agrupar) return std::nullopt;
    return c;
  }
};

}  // namespace

ContextoMostrador criar_contexto(ServicosMostrador servicos, std::shared_ptr<Temporizador> espera,
                                 std::shared_ptr<Temporizador> esmaecer, std::shared_ptr<Temporizador> agrupar) {
  ContextoMostrador ctx{std::make_shared<JanelaMostrador>(), std::move(espera), std::move(esmaecer),
                        std::move(agrupar)};
  ctx.janela->servicos = std::move(servicos);
  const ContextoFraco fraco{ctx.janela, ctx.espera, ctx.esmaecer, ctx.agrupar};
  ctx.espera->ao_disparar([fraco] {
    if (auto c = fraco.travar()) c->esmaecer->iniciar(passo_esmaecer, true);
  });
  ctx.esmaecer->ao_disparar([fraco] {
    if (auto c = fraco.travar()) passo_esmaecimento(*c);
  });
  ctx.agrupar->ao_disparar([fraco] {
    auto c = fraco.travar();
    if (!c || !c->janela->pendente) return;
    auto par = std::move(*c->janela->pendente);
    c->janela->pendente.reset();
    c->janela->ultimo_desenho.reset();
    mostrar(*c, par.first, par.second);
  });
  return ctx;
}

void agendar_esconder(ContextoMostrador& ctx) {
  if (!ctx.esmaecer || !ctx.espera) return;
  ctx.esmaecer->parar();
  ctx.espera->iniciar(espera_visivel, false);
}

void mostrar(ContextoMostrador& ctx, const EstadoMostrador& estado, const EstiloMostrador& estilo) {
  if (!ctx.janela || !ctx.agrupar) return;
  JanelaMostrador& j = *ctx.janela;
  const auto& relogio = j.servicos.icones.sistema.relogio;
  const std::optional<plataforma::Instante> agora = relogio ? std::optional(relogio->monotonico()) : std::nullopt;
  if (agora && j.ultimo_desenho && recente(*j.ultimo_desenho, *agora) && j.janela && j.janela->visivel()) {
    if (!j.pendente) ctx.agrupar->iniciar(atraso_agrupar, false);
    j.pendente = std::pair(estado, estilo);
    agendar_esconder(ctx);
    return;
  }
  const uint32_t lado = numeros::saturar<uint32_t>(std::round(34.0 * std::clamp(estado.escala, 0.1f, 8.0f)));
  const ImagemRgba icone = icone_app(j.icones, j.servicos.icones, estado.nome, estado.caminho, lado);
  const ImagemRgba figura = desenhar_mostrador(estado, estilo, icone, j.servicos.icones.rasterizar, j.moldura);
  const Retangulo area = j.servicos.area_de_trabalho ? j.servicos.area_de_trabalho() : Retangulo{};
  const auto [x, y] = posicao(area, figura.largura, figura.altura, estilo.canto, estado.escala);
  if (!j.janela && j.servicos.criar_janela) j.janela = j.servicos.criar_janela();
  if (!j.janela) return;
  j.janela->mostrar(figura, x, y, alfa_visivel);
  j.ultimo_desenho = agora;
  j.alfa = alfa_visivel;
  agendar_esconder(ctx);
}

EstiloMostrador estilo_config(const json::Valor& config) {
  auto a = config::ler_ajustes(config);
  return estilo(
      {std::move(a.mostrador_cor), std::move(a.mostrador_canto), std::move(a.mostrador_estilo), std::move(a.tema)});
}

void disparar(ContextoMostrador& ctx, controlador::Controlador& c, const std::string& alvo, bool tem_valor,
              int32_t valor, bool mudo, float escala) {
  const plataforma::Sistema& sistema = controlador::sistema(c);
  const json::Valor& cfg = controlador::configuracao(c);
  if (!ctx.janela || !deve_disparar(sistema, config::ler_ajuste(cfg, &config::Ajustes::mostrador),
                                    controlador::silencio_mostrador_ate(c), alvo))
    return;
  const auto resolvido = controlador::resolver_alvo(c, canais::ler_alvo(alvo));
  mostrar(ctx,
          estado(sistema, controlador::mapas_apps(c), controlador::motor(c), alvo, resolvido, tem_valor, valor, mudo,
                 escala),
          estilo_config(cfg));
}

}  // namespace mostrador
