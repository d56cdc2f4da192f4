/*
 * Runs one tick of the level meters for the page in view. atualizar_medidores checks that the
 * window is shown, borrows the screen state and the controller, and passes both by reference to
 * the one routine that serves the page. Each routine works out a level, updates its meter, and
 * hands the window a picture only when the meter's version has moved past the last one noted in
 * the context. medidores_em_uso decides whether the timer is worth keeping at all.
 */
#include "app/main/medidores.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/main/guarda_tempo.h"
#include "nucleo/audio/motor.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/estado.h"
#include "nucleo/ui/paginas.h"

namespace app::main {

namespace {

using controlador::Controlador;

constexpr int pagina_inicio = ui::numero(ui::Pagina::inicio), pagina_apps = ui::numero(ui::Pagina::apps);
constexpr int pagina_microfone = ui::numero(ui::Pagina::mic), pagina_ajustes = ui::numero(ui::Pagina::ajustes);
constexpr int aba_widget = 3, subaba_widget = 1;
constexpr double validade_foco = 0.5;  // seconds
constexpr double topo_midia = 97;

// Copies the pixels, because the meter goes on drawing into its own picture while the window holds
// this one. Callers do it only when there is something new to hand over.
janela::Imagem copia(const vu::MedidorVu& m) { return std::make_shared<const ImagemRgba>(m.imagem); }

double nivel_pico(double pico) { return vu::nivel_medidor_microfone(pico, false); }

// Updates a meter; true when its picture is one the window has not had yet
// (`entregue`: the number of the last one handed, noted then). A steady
// level redraws no pixel, and then nothing is handed.
bool atualizar_e_entregar(vu::MedidorVu& m, plataforma::Relogio& relogio, std::optional<std::span<const float>> barras,
                          double nivel, uint64_t& entregue) {
  vu::atualizar_medidor(m, relogio, barras, nivel);
  if (m.versao == entregue) return false;
  entregue = m.versao;
  return true;
}

void medidor_microfone(ContextoMedidores& ctx, vinculo::EstadoTela& t, Controlador& c) {
  if (!t.medidor_microfone) return;
  auto& motor = controlador::motor(c);
  const auto vm = audio::ler_volume_endpoint(motor.vol_entrada);
  // Only a clear "not muted" reading lets the peak through; any other state shows 0.
  const double nivel =
      vm.mudo != audio::Mudo::nao
          ? 0.0
          : nivel_pico(audio::nivel_pico_alvo(motor, controlador::resolver_alvo(c, {canais::Alvo::Tipo::mic, {}})));
  if (!atualizar_e_entregar(*t.medidor_microfone, *controlador::sistema(c).relogio, std::nullopt, nivel,
                            ctx.versao_microfone))
    return;
  t.imagem_medidor_microfone = copia(*t.medidor_microfone);
  if (t.raiz) t.raiz->definir_imagem_nivel_microfone(t.imagem_medidor_microfone);
}

// The gain a target's peak is read with: the master's volume, the
// channel's own value for an application.
double ganho(const audio::MotorAudio& motor, const canais::Alvo& alvo, std::optional<int32_t> valor) {
  if (alvo.tipo == canais::Alvo::Tipo::master) {
    // Converts decibels to an amplitude factor: 0 dB gives 1, -20 dB gives 0.1. When the volume
    // cannot be read, the peak is left as it is.
    if (auto db = audio::nivel_db_endpoint(motor.vol_saida)) return std::pow(10.0, *db / 20.0);
    return 1;
  }
  if (alvo.tipo == canais::Alvo::Tipo::mic) return 1;
  // The channel value is on a scale of 127: 127 gives 1, 64 gives about 0.5, and no value leaves
  // the peak unchanged.
  return valor ? *valor / 127.0 : 1.0;
}

void medidores_canais(ContextoMedidores& ctx, vinculo::EstadoTela& t, Controlador& c) {
  const plataforma::Sistema& sistema = controlador::sistema(c);
  auto& motor = controlador::motor(c);
  auto& med = controlador::medidores(c);
  const double agora = controlador::agora_mono(*sistema.relogio);
  struct Canal {
    canais::Alvo alvo;
    bool mudo;
    std::optional<int32_t> valor;
  };
  std::vector<Canal> canais;
  bool foco = false;
  // Fixed channels come first and extras follow, so extra number 0 sits at index canais_fixos. The
  // same index picks the level, its running average and the row on the page, so this order must
  // not change.
  for (std::size_t k = 0; k < controlador::canais_fixos; ++k) {
    canais.push_back({controlador::alvo_canal(c, k), controlador::canal_mudo(c, k), controlador::pot(c, k).valor});
    foco = foco || canais.back().alvo.tipo == canais::Alvo::Tipo::foco;
  }
  const auto extras = config::canais_extras(controlador::configuracao(c));
  // The second condition keeps the list within canais_medidos, so extras beyond that get no level.
  for (std::size_t e = 0; e < extras.size() && canais.size() < controlador::canais_medidos; ++e)
    canais.push_back(
        {::canais::ler_alvo(extras[e].first), controlador::extra_mudo(c, e), controlador::volume_extra(c, e)});

  // Only a fixed channel on "foco" makes the focused application worth reading.
  std::optional<std::string> nome_foco;
  if (foco) {
    // The focused application is read again only after validade_foco has passed, about every 15
    // ticks at 33 ms, while a missing name is looked up whatever its age.
    if ((!med.foco_atual || agora - med.foco_atual_em > validade_foco) && sistema.processos) {
      med.foco_atual = controlador::app_em_foco(c);
      med.foco_atual_em = agora;
    }
    nome_foco = med.foco_atual;
  }

  for (std::size_t k = 0; k < canais.size(); ++k) {
    const Canal& ch = canais[k];
    double nivel = 0;
    // Silent or unassigned channels keep level 0 but still go through nivel_mostrado, so that
    // their average decays in the meantime.
    if (ch.alvo.tipo != canais::Alvo::Tipo::nenhum && !ch.mudo)
      nivel = nivel_pico(audio::nivel_pico_alvo(motor, controlador::resolver_com_foco(ch.alvo, nome_foco)) *
                         ganho(motor, ch.alvo, ch.valor));
    med.niveis[k] = nivel_mostrado(nivel, med.medias_nivel[k]);
  }

  // Levels are computed for the whole list above, but pictures are drawn only for the rows the
  // page has.
  const std::size_t linhas = ctx.linhas_canais ? ctx.linhas_canais(t) : 0;
  for (std::size_t m = 0; m < linhas && m < canais.size(); ++m) {
    vu::MedidorVu& medidor = capa::imagem_vu_canal(t.medidores_vu, *sistema.relogio, m);
    if (ctx.versoes_linhas.size() <= m) ctx.versoes_linhas.resize(m + 1, 0);
    // The update stands first in the condition so that the meter moves on even when there is no
    // imagem_linha to receive its picture.
    if (atualizar_e_entregar(medidor, *sistema.relogio, std::nullopt, med.niveis[m], ctx.versoes_linhas[m]) &&
        ctx.imagem_linha)
      ctx.imagem_linha(t, m, copia(medidor));
  }
}

void medidor_midia(ContextoMedidores& ctx, vinculo::EstadoTela& t, Controlador& c) {
  if (!t.tem_cartao_midia) return;
  const std::pair<int32_t, int32_t> cartao{t.largura_cartao_midia, t.altura_cartao_midia};
  plataforma::Relogio& relogio = *controlador::sistema(c).relogio;
  // A meter has a fixed size, so a change in the card's size replaces it with a new one.
  if (!t.medidor_midia || ctx.cartao_medidor_midia != cartao) {
    const auto [l, a] = vu::tamanho_medidor_midia(cartao.first, cartao.second);
    t.medidor_midia = vu::novo_medidor(relogio, l, a, false);
    ctx.cartao_medidor_midia = cartao;
    if (t.raiz) {
      t.raiz->definir_largura_visual_midia(t.medidor_midia->largura);
      t.raiz->definir_altura_visual_midia(t.medidor_midia->altura);
      t.raiz->definir_topo_visual_midia(topo_medidor_midia(cartao.second));
      // The new meter is drawn and handed over right away, so that the window does not stretch the
      // old picture into the new size. Noting its version then keeps the update below from sending
      // the same picture twice.
      vu::desenhar_medidor(*t.medidor_midia);
      t.raiz->definir_imagem_visual_midia(copia(*t.medidor_midia));
      ctx.versao_midia = t.medidor_midia->versao;
    }
  }
  std::optional<std::string> exe;
  bool tocando = false;
  if (const auto& acesso = controlador::acesso_midia(c); acesso.midia) {
    if (auto e = midia::estado_atual(*acesso.midia, relogio)) {
      tocando = e->tocando;
      if (!e->app.empty()) {
        if (auto nome = midia::exe_da_sessao(*e)) {
          std::string minusculo = *nome;
          // Taking each byte as unsigned char keeps std::tolower defined for bytes above 127.
          std::transform(minusculo.begin(), minusculo.end(), minusculo.begin(),
                         [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
          exe = std::move(minusculo);
        }
      }
    }
  }
  const double nivel = controlador::nivel_midia(c);
  std::optional<std::pair<std::vector<float>, float>> espectro;
  // The spectrum is requested only while something plays; otherwise the bars get none and the
  // meter follows the level alone.
  if (tocando && t.captura) espectro = vu::pedir_espectro(t.captura, t.medidor_midia->barras, exe);
  const bool mudou = atualizar_e_entregar(
      *t.medidor_midia, relogio, espectro ? std::optional<std::span<const float>>(espectro->first) : std::nullopt,
      nivel, ctx.versao_midia);
  if (mudou && t.raiz) t.raiz->definir_imagem_visual_midia(copia(*t.medidor_midia));
}

}  // namespace

// Shows changes more strongly than steady sound by comparing the level with its slow average. A
// steady 0.5 with an average of 0.5 gets the factor 0.55 and shows 0.275. A jump to 0.5 from an
// average of 0.1 moves the average to 0.124; the factor, 2.054, is capped at 1.25 and shows 0.625.
// The average is updated before the zero test, so silence lowers it too.
double nivel_mostrado(double nivel, double& media) {
  media = 0.06 * nivel + 0.94 * media;
  if (nivel == 0) return 0;
  return std::clamp(std::clamp((nivel - media) * 4 + 0.55, 0.15, 1.25) * nivel, 0.0, 1.0);
}

// Centres the meter in the height left over: a card of 400 leaves 75, so the top is 97 + 37.5 =
// 134.5. At 325 or less nothing is left and the top stays at 97.
double topo_medidor_midia(double altura_cartao) {
  const double sobra = altura_cartao - 175 - 150;
  return sobra > 0 ? topo_midia + sobra / 2 : topo_midia;
}

bool medidores_em_uso(const ContextoMedidores& ctx, const vinculo::EstadoTela& t, const config::Configuracao& config) {
  if (!t.raiz) return false;
  const int pagina = t.raiz->pagina();
  // Comes before the vu setting is read, so the widget preview keeps its timer even with the
  // meters turned off.
  if (pagina == pagina_ajustes) return t.raiz->aba_ajustes() == aba_widget && t.raiz->subaba_letra() == subaba_widget;
  if (!config::ler_ajuste(config, &config::Ajustes::vu)) return false;
  if (pagina == pagina_microfone) return t.medidor_microfone.has_value();
  if (pagina == pagina_apps) return ctx.linhas_canais && ctx.linhas_canais(t) > 0;
  if (pagina == pagina_inicio) return t.tem_cartao_midia;
  return false;
}

void atualizar_medidores(ContextoMedidores& ctx) {
  // Tested before anything is borrowed, so a hidden window costs one call and stops the timer.
  if (!ctx.janela_mostrada || !ctx.janela_mostrada()) {
    if (ctx.parar) ctx.parar();
    return;
  }
  auto t = ctx.tela->emprestar_mut();
  auto c = ctx.estado->emprestar_mut();
  // Declared after both borrows and so destroyed before them: its destructor still uses the system
  // reached through the controller.
  GuardaTempo g(controlador::sistema(*c), "medidores e amostra");
  if (!t->raiz) return;
  // A page with nothing to animate would wake the program 30 times a second
  // for nothing; the refresh starts the timer again when one comes into view.
  if (!medidores_em_uso(ctx, *t, controlador::configuracao(*c)) && ctx.parar) ctx.parar();
  // Stopping the timer above does not end this tick. The rest still runs, which lets the settings
  // branch drop the preview once its tab has been left.
  const int pagina = t->raiz->pagina();
  if (pagina == pagina_ajustes) {
    if (t->raiz->aba_ajustes() == aba_widget && t->raiz->subaba_letra() == subaba_widget) {
      if (ctx.desenhar_previa) ctx.desenhar_previa(*t, controlador::sistema(*c), controlador::acesso_midia(*c));
    } else {
      t->previa.reset();
    }
    return;
  }
  // A configuration without this key counts as on; only a value that is present and false ends the
  // tick here.
  if (const auto* vu = json::membro(controlador::configuracao(*c), "vu"); vu && !json::verdadeiro(*vu)) return;
  if (pagina == pagina_microfone)
    medidor_microfone(ctx, *t, *c);
  else if (pagina == pagina_apps)
    medidores_canais(ctx, *t, *c);
  else if (pagina == pagina_inicio)
    medidor_midia(ctx, *t, *c);
}

}  // namespace app::main
