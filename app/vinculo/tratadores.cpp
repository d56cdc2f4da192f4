/*
 * Installs the main window's handlers and holds those of the channels, the microphone, the choice
 * panel and the notifications. conectar_chamadas calls one function per group, and each group that
 * needs the context keeps its own shared copy. A user action arrives as an index, a fraction or a
 * pointer offset, is checked and converted to 0..127 where it is a volume, and is applied with the
 * controller borrowed; the tick runs after the borrow ends. Work that must wait for a page switch,
 * a drop or the current click goes through a restartable timer or a deferred job.
 */
#include "app/vinculo/tratadores.h"

#include <cmath>

#include "app/vinculo/tratadores_apoio.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/audio/motor.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"
#include "nucleo/ui/paginas.h"
#include "nucleo/ui/paineis.h"

namespace app::vinculo {

namespace {

using ui::paineis::TipoEscolha;

// The channel editor's choice list opens beside the strip, once the page
// has switched.
constexpr int atraso_editor_ms = 80;
// The time between the drop and the move in the controller; the drag marks on the root stay set
// until it has passed.
constexpr int atraso_reordenar_ms = 170;
constexpr const char* erro_dispositivo = "Não consegui trocar o dispositivo de áudio.";

// The microphone's slider and knob both end in volume_mic_de_pot with a value of 0..127, so the
// two controls share one scale.
void conectar_microfone(janela::Raiz& raiz, const Contexto& ctx) {
  raiz.ao_mover_volume_microfone([ctx](double f) {
    no_controlador(*ctx, [&](controlador::Controlador& c) { controlador::volume_mic_de_pot(c, valor_da_fracao(f)); });
  });
  raiz.ao_rolar_microfone([ctx](double delta) {
    // The wheel hook takes -1 for the microphone, where the channels pass their own index from 0
    // up.
    if (ctx->volume_pela_roda) ctx->volume_pela_roda(-1, static_cast<float>(delta));
  });
  raiz.ao_mutar_microfone([ctx] { no_controlador(*ctx, controlador::alternar_mudo_mic); });
  raiz.ao_alternar_ouvir_microfone([ctx] { no_controlador(*ctx, controlador::alternar_ouvir_microfone); });
  // The page reports the drag in percent of the knob; only its angle counts,
  // over the channel knob's 270-degree sweep.
  raiz.ao_girar_knob_microfone([ctx](janela::Ponto p) {
    no_controlador(*ctx,
                   [&](controlador::Controlador& c) { controlador::volume_mic_de_pot(c, valor_do_knob(p.dx, p.dy)); });
  });
}

// Indices come from the markup: a channel past the last extra one is none.
bool canal_existe(std::size_t extras, int32_t indice) {
  // With the 4 fixed channels and 2 extras, 5 is the last valid index and 6 is refused.
  return indice >= 0 && static_cast<std::size_t>(indice) < controlador::canais_fixos + extras;
}

// Borrows the controller just for this expression, so it must not be called while the cell is
// borrowed for writing; code that already holds the cell uses the overload above.
bool canal_existe(const ContextoUi& ctx, int32_t indice) {
  return canal_existe(controlador::numero_extras(*ctx.estado->emprestar()), indice);
}

// The panel closes on a later turn of the event loop: the entry's click (or
// the key) that asked is still being handled inside the panel.
void fechar_escolha_depois(const Vida& vida, janela::Raiz& raiz) {
  janela::Raiz* r = &raiz;
  adiar(vida, [r] { r->definir_tipo_escolha(ui::paineis::escolha_fechada); });
}

// `tipo` carries two meanings. Below primeira_lista it is a channel position, first the fixed ones
// and then the extras, and `valor` is the new target; from there on it names a list such as
// output, microphone or font. So 1 sets the second fixed channel and 5 the second extra.
void escolha_feita(const ContextoUi& ctx, janela::Raiz& raiz, const Vida& vida, int32_t tipo,
                   const std::string& valor) {
  // Remembers the request until the controller is released, since the widget hook runs outside the
  // borrow.
  bool reiniciar_widget = false;
  {
    auto c = ctx.estado->emprestar_mut();
    const std::size_t fixos = controlador::canais_fixos;
    if (tipo >= 0 && tipo < static_cast<int32_t>(fixos)) {
      controlador::definir_alvo_canal(*c, static_cast<std::size_t>(tipo), canais::ler_alvo(valor));
    } else if (tipo >= static_cast<int32_t>(fixos) && tipo < ui::paineis::primeira_lista) {
      const std::size_t e = static_cast<std::size_t>(tipo) - fixos;
      // The extra may have been removed while the list was open; a position past the end changes
      // nothing, and the panel still closes.
      if (e < controlador::numero_extras(*c)) controlador::definir_alvo_extra(*c, e, canais::ler_alvo(valor));
    } else if (tipo == numero(TipoEscolha::saida) || tipo == numero(TipoEscolha::microfone)) {
      const auto& s = controlador::sistema(*c);
      // Having no audio policy counts as a failed change and gives the same message. The state is
      // reread and marked either way.
      if (!s.politica_audio || !audio::definir_dispositivo_padrao(*s.politica_audio, valor))
        controlador::enviar_ui(*c, {controlador::TipoEventoUi::mensagem_erro, "", erro_dispositivo, ""});
      controlador::reler_ouvir_mic(*c);
      controlador::marcar_alterado(*c);
    } else if (tipo == numero(TipoEscolha::fonte)) {
      // The font name is stored as text, never parsed as JSON.
      if (ctx.definir_ajuste) ctx.definir_ajuste(*c, "l:fonte", json::Valor(valor));
      controlador::marcar_alterado(*c);
      reiniciar_widget = true;
    } else if (tipo > numero(TipoEscolha::fonte)) {
      controlador::marcar_alterado(*c);
    }
  }
  if (reiniciar_widget && ctx.reiniciar_widget) ctx.reiniciar_widget();
  // The tick comes before the close is queued, so the new choice is processed while the panel is
  // still open.
  rodar_passo(ctx);
  fechar_escolha_depois(vida, raiz);
}

}  // namespace

// With y down the angle grows clockwise from the right, and subtracting 135 puts zero at the lower
// left. Pointing right is 0 degrees, which becomes -135, then 225, and 225 / 270 * 127 rounds to
// 106; pointing left gives 45 and so 21. An offset of 0, 0 counts as pointing right.
int32_t valor_do_knob(double dx, double dy) {
  float b = std::atan2(static_cast<float>(dy), static_cast<float>(dx)) * 57.29578f;
  b = std::fmod(b, 360.0f);
  // fmod keeps the sign of its argument, so a negative angle needs a full turn added, here and
  // after the shift.
  if (b < 0) b += 360.0f;
  float c = std::fmod(b - 135.0f, 360.0f);
  if (c < 0) c += 360.0f;
  // The gap below the knob: its right half is the end of the scale, its left half the start.
  if (c > 270.0f) c = c <= 315.0f ? 270.0f : 0.0f;
  return numeros::arredondar_para<int32_t>(c / 270.0f * 127.0f);
}

// Half way is 63.5 and gives 64; a fraction of 1.2, from a pointer past the end, is held at 127.
int32_t valor_da_fracao(double fracao) { return std::clamp(numeros::arredondar_para<int32_t>(fracao * 127), 0, 127); }

// Seven equal bands lie between margins of 12 pixels. On a card 304 wide each takes 40, so x = 100
// gives round(2.2 - 0.5) = 2. The clamp sends the margins to the outer bands and keeps the index
// valid while the width is still 0.
int32_t banda_da_roda(double x, int32_t largura) {
  const float passo = (static_cast<float>(largura) - 24.0f) / 7.0f;
  const float b = std::round((static_cast<float>(x) - 12.0f) / passo - 0.5f);
  return std::clamp(numeros::saturar<int32_t>(b), 0, 6);
}

// The check and the write share one borrow, so the number of extras cannot change between them. An
// unknown index returns without a tick.
void definir_valor_canal_ui(const ContextoUi& ctx, int32_t indice, int64_t valor) {
  {
    auto c = ctx.estado->emprestar_mut();
    if (!canal_existe(controlador::numero_extras(*c), indice)) return;
    const auto i = static_cast<std::size_t>(indice);
    if (i >= controlador::canais_fixos) {
      controlador::volume_extra_de_pot(*c, i - controlador::canais_fixos, valor);
    } else {
      // The physical pot may not take the channel back for 0.6 s.
      controlador::definir_pot(*c, i, valor, controlador::agora_mono(*controlador::sistema(*c).relogio));
      controlador::marcar_alterado(*c);
    }
  }
  rodar_passo(ctx);
}

// The handlers hold the root by plain pointer, so it must outlive them. The two timers are owned
// by the callbacks that restart them.
void conectar_canais(janela::Raiz& raiz, ContextoUi& contexto) {
  const Contexto ctx = std::make_shared<const ContextoUi>(contexto);
  janela::Raiz* r = &raiz;

  raiz.ao_girar_knob(
      [ctx](int indice, janela::Ponto p) { definir_valor_canal_ui(*ctx, indice, valor_do_knob(p.dx, p.dy)); });
  raiz.ao_mover_deslizante([ctx](int indice, double f) { definir_valor_canal_ui(*ctx, indice, valor_da_fracao(f)); });
  // The wheel is the shell's (its 16 ms smoothing walks the value there).
  raiz.ao_rolar_canal([ctx](int indice, double delta) {
    if (canal_existe(*ctx, indice) && ctx->volume_pela_roda) ctx->volume_pela_roda(indice, static_cast<float>(delta));
  });
  raiz.ao_mutar_canal([ctx](int indice) {
    // Tested before no_controlador, because the check makes its own borrow and would meet the one
    // held there.
    if (!canal_existe(*ctx, indice)) return;
    no_controlador(*ctx, [&](controlador::Controlador& c) {
      const auto i = static_cast<std::size_t>(indice);
      if (i >= controlador::canais_fixos)
        controlador::alternar_mudo_extra(c, i - controlador::canais_fixos, true);
      else
        controlador::alternar_mudo_canal(c, i, true);
    });
  });
  raiz.ao_remover_canal_extra([ctx](int e) {
    no_controlador(*ctx, [&](controlador::Controlador& c) {
      // Here `e` counts from the first extra, not from the first channel, so no offset is taken
      // off.
      if (e >= 0) controlador::remover_extra(c, static_cast<std::size_t>(e));
    });
  });
  raiz.ao_adicionar_canal_extra([ctx] { no_controlador(*ctx, controlador::adicionar_extra); });

  auto editor = std::make_shared<TemporizadorUi>();
  raiz.ao_abrir_canal([ctx, r, editor](int indice) {
    r->definir_pagina(ui::numero(ui::Pagina::apps));
    marcar_alterado(*ctx);
    rodar_passo(*ctx);
    // The page switch holds for any index, but the choice list opens just for a fixed channel.
    if (indice < 0 || indice >= static_cast<int>(controlador::canais_fixos)) return;
    editor->reiniciar(atraso_editor_ms, [ctx, r, indice] {
      // The strips are 192 apart and start after the sidebar: index 2 with a sidebar of 220 gives
      // 384 + 220 + 42 = 646.
      const float x = static_cast<float>(indice) * 192.0f + static_cast<float>(r->largura_menu()) + 32.0f + 10.0f;
      if (ctx->posicionar_popup) ctx->posicionar_popup(x, 437, 158, 42);
      r->escolher_app_canal(indice);
    });
  });
  raiz.ao_escolher_app_canal([ctx, r](int indice) {
    if (indice < 0) return;
    {
      auto c = ctx->estado->emprestar_mut();
      const auto lista = controlador::listar_alvos(*c);
      const std::string atual = canais::texto_alvo(controlador::alvo_na_posicao(*c, static_cast<std::size_t>(indice)));
      // The screen cell is borrowed second, while the controller is held, because the hook fills
      // the selector from both. Both are released before the root changes.
      auto t = ctx->tela->emprestar_mut();
      if (ctx->preencher_seletor)
        ctx->preencher_seletor(*t, controlador::configuracao(*c), controlador::motor(*c), lista, atual);
    }
    // The channel's position is itself the panel type, and it comes back as `tipo` in
    // escolha_feita.
    r->definir_tipo_escolha(indice);
  });
  const Vida vida = nova_vida();
  raiz.ao_escolher_item(
      [ctx, r, vida](int tipo, const std::string& valor) { escolha_feita(*ctx, *r, vida, tipo, valor); });
  raiz.ao_fechar_escolha([r, vida] { fechar_escolha_depois(vida, *r); });

  auto reordenar = std::make_shared<TemporizadorUi>();
  // A second drop within the delay replaces the first job, and the first move is then not made.
  raiz.ao_reordenar_canais([ctx, r, reordenar](int de, int para) {
    reordenar->reiniciar(atraso_reordenar_ms, [ctx, r, de, para] {
      // A negative position or a drop on the starting place moves nothing, but the drag marks
      // below are still cleared.
      if (de >= 0 && para >= 0 && para != de) {
        auto c = ctx->estado->emprestar_mut();
        controlador::mover_canal(*c, static_cast<std::size_t>(de), static_cast<std::size_t>(para));
      }
      r->definir_arrastando_canal(false);
      r->definir_soltando_canal(false);
      r->definir_destino_canal(-1);
      r->definir_canal_arrastado(-1);
      rodar_passo(*ctx);
    });
  });
  raiz.ao_desenhar_cartao_arrastado([ctx, r] {
    janela::Imagem img;
    {
      auto t = ctx->tela->emprestar();
      if (const auto& f = t->edicao_inicio.desenhos.cartao_mascarado)
        img = f(178, 483, 14, 18, tema_desenho(t->tipo_tema));
    }
    r->definir_imagem_cartao_arrastado(img);
  });

  conectar_microfone(raiz, ctx);
}

// Needs no context: these jobs touch the root alone. They are deferred because the click that
// asked is still being handled inside the panel.
void conectar_paineis(janela::Raiz& raiz, ContextoUi&) {
  janela::Raiz* r = &raiz;
  const Vida vida = nova_vida();
  raiz.ao_acao_notificacao([vida, r](const std::string& id) {
    // The id is copied into the job, since the reference may no longer be valid when the job runs.
    adiar(vida, [r, id] {
      r->definir_notificacoes_abertas(false);
      // "atualizar" opens the settings on the tab that shows the update.
      std::optional<ui::Pagina> pagina = ui::pagina_da_chave(id);
      // An id that is neither a page key nor this one just closes the panel.
      if (id == "atualizar") {
        r->definir_aba_ajustes(0);
        pagina = ui::Pagina::ajustes;
      }
      if (pagina) r->navegar(ui::numero(*pagina));
    });
  });
  raiz.ao_fechar_notificacoes([vida, r] { adiar(vida, [r] { r->definir_notificacoes_abertas(false); }); });
}

// The window pointer is stored in the screen state first, in its own block, so the cell is free
// again when the groups are connected.
void conectar_chamadas(janela::Raiz& raiz, ContextoUi& ctx) {
  {
    auto t = ctx.tela->emprestar_mut();
    t->edicao_inicio.janela = ctx.janela;
  }
  conectar_canais(raiz, ctx);
  conectar_midia_eq(raiz, ctx);
  conectar_paineis(raiz, ctx);
  conectar_edicao_inicio(raiz, ctx);
  conectar_quadro(raiz, ctx);
}

}  // namespace app::vinculo
