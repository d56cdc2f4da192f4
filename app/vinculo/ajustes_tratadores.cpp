/*
 * Carries out what the user does on the settings page: changes a setting, resets it, opens a
 * choice list or records a hot key. A change borrows the controller and window cells for the
 * action itself, releases them, and only then runs the widget restart, the View-mode reload, the
 * overlay preview and the refresh, some of which borrow the same cells again. A hot-key capture is
 * state kept in the window: an action sets its target, a timer then polls the keyboard, and the
 * capture ends with a combination or a lone Esc. Connecting the handlers supplies the timer and
 * keyboard that the capture needs.
 */
#include "app/vinculo/ajustes_tratadores.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "app/vinculo/ajustes_qt.h"
#include "app/vinculo/temporizador_ui.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/atualizacao.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/celular.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"
#include "nucleo/sistema/autostart.h"
#include "nucleo/ui/paineis.h"

namespace app::vinculo {

namespace {

using ui::paineis::TipoEscolha;
constexpr int intervalo_captura_ms = 30;

// A choice list that agir asks for. ajuste_alterado fills the panel with it after the follow-up
// steps of the change, under a new borrow.
struct Seletor {
  int32_t tipo = 0;
  std::vector<EntradaSeletor> entradas;
  std::string atual;
};

// Does nothing when the pointer or the function behind it is empty. Call it with both cells
// released, because the refresh works on the controller and the window state.
void rodar_passo(const ContextoUi& ctx) {
  if (ctx.atualizar && *ctx.atualizar) (*ctx.atualizar)();
}

// The borrow lasts only for this statement, so the caller can borrow the window state again right
// after.
void descartar_previa(ContextoUi& ctx) { ctx.tela->emprestar_mut()->previa.reset(); }

// Keys with these prefixes restart the widget after a change or a reset.
bool de_documento_do_widget(std::string_view chave) {
  return chave.size() >= 2 && (chave.starts_with("w:") || chave.starts_with("l:"));
}

// The text as a decimal floating-point number in the usual forms; the
// whole text must be the number.
std::optional<double> ler_numero(std::string_view s) {
  // from_chars does not accept a leading plus sign, so "+5" is read as "5".
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double x = 0;
  const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), x);
  // Reading must stop exactly at the end: "5px" stops at the "p" and gives no number, as does
  // empty text.
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return x;
}

// Flow 0 lists outputs and flow 1 microphones. The first entry has no value and so serves as the
// group header; without an audio system it is the only entry and the current value stays empty.
Seletor seletor_dispositivos(const plataforma::Sistema& sistema, int fluxo) {
  Seletor s;
  s.tipo = numero(fluxo == 0 ? TipoEscolha::saida : TipoEscolha::microfone);
  s.entradas.push_back({std::nullopt, fluxo == 0 ? "SAÍDAS DE SOM" : "MICROFONES"});
  if (sistema.audio) {
    for (auto& d : audio::listar_dispositivos(*sistema.audio, fluxo)) s.entradas.push_back({d.id, d.nome});
    if (auto padrao = audio::dispositivo_padrao(*sistema.audio, fluxo)) s.atual = padrao->id;
  }
  return s;
}

// The font marked as current falls back to Inter when the lyric document holds no text under
// "fonte".
Seletor seletor_fontes(const plataforma::Sistema& sistema) {
  const auto letra = ajustes::carregar_documento(sistema, ajustes::arquivo_letra, ajustes::padrao_letra());
  const json::Valor* fonte = json::membro(letra, "fonte");
  return {numero(TipoEscolha::fonte), lista_fontes(),
          fonte && fonte->is_string() ? fonte->get<std::string>() : "Inter"};
}

// A stored value that is not a boolean becomes true instead of being flipped.
void alternar_booleano(controlador::Controlador& c, std::string_view chave) {
  const json::Valor atual = ajustes::ler_ajuste(controlador::sistema(c), controlador::configuracao(c), chave).atual;
  ajustes::definir_ajuste(c, chave, atual.is_boolean() ? !atual.get<bool>() : true);
}

// The corner is stored as one text, height letter then side letter, so changing one half must read
// the other back first. A missing height becomes "m" and a missing side "c": choosing height "m"
// with no side stored gives "mc". The side "livre" replaces the whole text, dropping the height.
void compor_canto(controlador::Controlador& c, std::string_view chave, const std::string& valor) {
  const ajustes::Canto canto = ajustes::ler_canto(ajustes::carregar_widget(controlador::sistema(c)));
  std::string novo;
  if (chave == "w:@lado")
    novo = valor == "livre" ? "livre" : parte_canto_ou_meio(canto.altura) + valor;
  else
    novo = valor + canto.lado.value_or("c");
  ajustes::definir_ajuste(c, "w:canto", novo);
}

// Rule for keys without an action of their own. Empty text means a toggle and is ignored unless
// the current value is boolean. Otherwise the type of the default, not of the current value,
// decides how the text is converted: for a boolean only "true" is true, and for a number the text
// is parsed and rounded to an integer. Text that does not parse is passed on as text.
void regra_geral(controlador::Controlador& c, const std::string& chave, const std::string& valor) {
  const ajustes::ValorAjuste v = ajustes::ler_ajuste(controlador::sistema(c), controlador::configuracao(c), chave);
  json::Valor novo;
  if (valor.empty()) {
    if (!v.atual.is_boolean()) return;
    novo = !v.atual.get<bool>();
  } else if (v.padrao.is_boolean()) {
    novo = valor == "true";
  } else if (v.padrao.is_number()) {
    if (auto x = ler_numero(valor))
      novo = numeros::arredondar_para<int64_t>(*x);
    else
      novo = valor;
  } else {
    novo = valor;
  }
  ajustes::definir_ajuste(c, chave, std::move(novo));
}

// The action of a setting's key; a choice list to open comes back.
std::optional<Seletor> agir(ContextoUi& ctx, controlador::Controlador& c, EstadoTela& tela, const std::string& chave,
                            const std::string& valor) {
  if (chave == "att") {
    controlador::baixar_atualizacao(c);
  } else if (chave == "c:vu" || chave == "c:mostrador" || chave == "c:volume_roda" || chave == "c:atualizar_auto") {
    alternar_booleano(c, chave);
  } else if (chave == "atalho") {
    // The flag is flipped before the hot keys are registered again, so that the registration finds
    // the new value.
    controlador::definir_config(c, &config::Ajustes::atalho_ligado,
                                !config::ler_ajustes(controlador::configuracao(c)).atalho_ligado);
    controlador::registrar_atalhos(c);
  } else if (chave == "mobile") {
    controlador::alternar_celular(c);
  } else if (chave == "iniciar") {
    // The new state is the opposite of what the system reports now, not of a stored setting. A
    // failed change is reported to the user through an error event.
    const bool ligar = !sistema::ler_inicializacao(controlador::sistema(c), sistema::nome_inicializacao);
    const auto programa = ctx.ajustes.caminho_programa ? ctx.ajustes.caminho_programa() : std::nullopt;
    if (!sistema::definir_inicializacao(controlador::sistema(c), ligar, programa))
      controlador::enviar_ui(
          c, {controlador::TipoEventoUi::mensagem_erro, "", "Não consegui alterar a inicialização.", ""});
  } else if (chave == "w:@lado" || chave == "w:@altura") {
    compor_canto(c, chave, valor);
  } else if (chave == "dev_saida") {
    return seletor_dispositivos(controlador::sistema(c), 0);
  } else if (chave == "dev_entrada") {
    return seletor_dispositivos(controlador::sistema(c), 1);
  } else if (chave == "c:som_mudo") {
    controlador::alternar_som_mudo(c);
  } else if (chave == "atalho:botao" || chave == "atalho_botao") {
    iniciar_captura_atalho(c, tela.estado_ajustes, "principal");
  } else if (chave == "mobile:botao") {
    controlador::ligar_celular(c);
  } else if (chave == "simular_pausa") {
    // The preview's pause is not a stored setting.
  } else if (chave == "l:fonte_botao") {
    return seletor_fontes(controlador::sistema(c));
  } else if (chave == "w:atalho_botao") {
    iniciar_captura_atalho(c, tela.estado_ajustes, "widget");
  } else {
    regra_geral(c, chave, valor);
  }
  return std::nullopt;
}

// The overlay with the new look, for channel 0's target.
void previa_mostrador(ContextoUi& ctx) {
  // Borrows both cells itself, so it must run after the caller's own borrows have ended.
  if (!ctx.ajustes.previa_mostrador) return;
  const double escala = ctx.janela ? ctx.janela->fator_escala() : 1.0;
  auto c = ctx.estado->emprestar_mut();
  auto t = ctx.tela->emprestar_mut();
  auto alvo = controlador::alvo_canal(*c, 0);
  // With no target on channel 0 the preview shows the master volume, and with no known knob
  // position it shows 83.
  if (alvo.tipo == canais::Alvo::Tipo::nenhum) alvo = {canais::Alvo::Tipo::master, {}};
  const int32_t valor = controlador::pot(*c, 0).posicao.value_or(83);
  ctx.ajustes.previa_mostrador(*c, *t, canais::texto_alvo(alvo), valor, escala);
}

// Runs after the action's borrows have ended, so the hooks may use the cells. An empty hook is
// skipped.
void depois_da_mudanca(ContextoUi& ctx, std::string_view chave) {
  if (de_documento_do_widget(chave) && ctx.reiniciar_widget) ctx.reiniciar_widget();
  if (ctx.ajustes.recarregar_modo_view) ctx.ajustes.recarregar_modo_view();
}

bool captura_ativa(ContextoUi& ctx) { return ctx.tela->emprestar()->estado_ajustes.alvo_captura.has_value(); }

// Called after each change, but starts the timer only if that change left a capture pending and
// the timer is idle. The callback holds a reference to the context, which must therefore outlive
// the timer.
void iniciar_temporizador(ContextoUi& ctx) {
  auto& t = ctx.ajustes.temporizador_captura;
  if (!t || t->ativo() || !captura_ativa(ctx)) return;
  t->iniciar(intervalo_captura_ms, [&ctx] { capturar_atalho(ctx); });
}

// The hot-key capture.

constexpr uint16_t vk_shift = 16, vk_ctrl = 17, vk_alt = 18, vk_esc = 27;

// These keys cannot be the main key of a combination. Without this test, holding Ctrl (17) while
// pressing K (75) would pick Ctrl itself, since the scan takes the lowest pressed code.
bool ignorada(uint16_t vk) {
  // The modifiers, Caps Lock, the Windows keys and Num Lock.
  return vk == 16 || vk == 17 || vk == 18 || vk == 20 || vk == 91 || vk == 92 || vk == 144 || (vk >= 160 && vk <= 165);
}

// Codes 112 to 135 are F1 to F24.
bool tecla_f(uint16_t vk) { return vk >= 112 && vk <= 135; }

// Digits and capital letters have codes equal to their ASCII characters, and function keys are
// counted from 111, so 116 gives "F5". Other keys are named by the keyboard service, with "?" when
// it returns nothing.
std::string nome_tecla(plataforma::EstadoTeclas& teclas, uint16_t vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
  if (tecla_f(vk)) {
    // Appended rather than "F" + text: GCC's optimiser misreads that as an
    // overlapping copy.
    std::string f = "F";
    f += std::to_string(vk - 111);
    return f;
  }
  std::string nome = teclas.nome(vk);
  return nome.empty() ? "?" : nome;
}

// Common end of a cancelled and a completed capture. The capturing flag is cleared before the hot
// keys are registered again, mirroring iniciar_captura_atalho, which sets it before registering.
void encerrar_captura(controlador::Controlador& c, EstadoAjustes& estado) {
  estado.alvo_captura.reset();
  controlador::definir_capturando_atalho(c, false);
  controlador::registrar_atalhos(c);
  controlador::marcar_alterado(c);
}

}  // namespace

std::vector<EntradaSeletor> lista_fontes() {
  std::vector<EntradaSeletor> r;
  for (const char* f : {"Inter", "Bahnschrift", "Georgia", "Candara", "Manuscrita", "Impact", "Segoe Black"})
    r.push_back({f, f});
  return r;
}

std::string parte_canto_ou_meio(const std::optional<std::string>& letra) { return letra.value_or("m"); }

// Opening the View mode is not a setting change, so it leaves before the preview is dropped or the
// controller is marked as changed. Other keys go through agir, which may hand back a choice list
// to show.
void ajuste_alterado(ContextoUi& ctx, const std::string& chave, const std::string& valor) {
  if (chave == "abrir_view") {
    if (ctx.abrir_modo_view) ctx.abrir_modo_view();
    rodar_passo(ctx);
    return;
  }
  descartar_previa(ctx);
  if (ctx.ultima_operacao) *ctx.ultima_operacao = chave;
  std::optional<Seletor> seletor;
  {
    // This block bounds the borrows: the steps after it borrow the same cells again or call hooks.
    auto c = ctx.estado->emprestar_mut();
    auto t = ctx.tela->emprestar_mut();
    controlador::marcar_alterado(*c);
    seletor = agir(ctx, *c, *t, chave, valor);
  }
  depois_da_mudanca(ctx, chave);
  // Only the overlay's colour and style keys show it, once the new value is stored.
  if (chave == "c:mostrador_cor" || chave == "c:mostrador_estilo") previa_mostrador(ctx);
  if (seletor) {
    auto c = ctx.estado->emprestar_mut();
    auto t = ctx.tela->emprestar_mut();
    if (ctx.ajustes.preencher_seletor)
      ctx.ajustes.preencher_seletor(*t, controlador::configuracao(*c), controlador::motor(*c),
                                    std::move(seletor->entradas), seletor->atual, false);
    if (t->raiz) t->raiz->definir_tipo_escolha(seletor->tipo);
  }
  // The timer check borrows the window state, so it waits until the blocks above have released it.
  // If agir has just begun a capture, polling starts here.
  iniciar_temporizador(ctx);
  rodar_passo(ctx);
}

// Several keys name a button or one half of a value rather than a stored field, so they have
// branches of their own; the rest take the default that ler_ajuste reports for the key.
void restaurar_ajuste(ContextoUi& ctx, const std::string& chave) {
  descartar_previa(ctx);
  {
    auto c = ctx.estado->emprestar_mut();
    controlador::marcar_alterado(*c);
    if (chave == "atalho") {
      controlador::definir_atalho(*c, config::atalho(ajustes::padrao_config()));
      controlador::definir_config(*c, &config::Ajustes::atalho_ligado, true);
      controlador::registrar_atalhos(*c);
    } else if (chave == "w:@lado" || chave == "w:@altura") {
      // Side and height share the one "canto" field, so resetting either resets both. Both fields
      // are changed in the loaded document and saved in one write.
      const auto& s = controlador::sistema(*c);
      auto w = ajustes::carregar_widget(s);
      w["canto"] = "livre";
      w["movido"] = false;
      ajustes::salvar_documento(s, ajustes::arquivo_widget, w);
    } else if (chave == "c:som_mudo") {
      // The default is on, so the toggle is called only when the setting is off; resetting twice
      // leaves it on.
      if (!config::ler_ajustes(controlador::configuracao(*c)).som_mudo) controlador::alternar_som_mudo(*c);
    } else if (chave == "l:fonte_botao") {
      ajustes::definir_ajuste(*c, "l:fonte", "Inter");
    } else if (chave == "w:atalho_botao") {
      ajustes::definir_ajuste(*c, "w:atalho", ajustes::padrao_widget()["atalho"]);
    } else {
      ajustes::definir_ajuste(
          *c, chave, ajustes::ler_ajuste(controlador::sistema(*c), controlador::configuracao(*c), chave).padrao);
    }
  }
  if (ctx.ajustes.recarregar_modo_view) ctx.ajustes.recarregar_modo_view();
  if (de_documento_do_widget(chave) && ctx.reiniciar_widget) ctx.reiniciar_widget();
  rodar_passo(ctx);
}

// A request during a running capture is ignored and the first target stays. This only sets the
// state; ajuste_alterado starts the polling timer afterwards, once the cells are free.
void iniciar_captura_atalho(controlador::Controlador& c, EstadoAjustes& estado, std::string_view alvo) {
  if (estado.alvo_captura) return;
  estado.alvo_captura = std::string(alvo);
  estado.combinacao_em_uso = false;
  controlador::definir_capturando_atalho(c, true);
  controlador::registrar_atalhos(c);
}

// The two flags carry the outcome out of the borrow block, because stopping the timer and
// refreshing happen after the cells are released.
void capturar_atalho(ContextoUi& ctx) {
  bool terminou = false;
  bool ainda_capturando = false;
  {
    auto c = ctx.estado->emprestar_mut();
    auto t = ctx.tela->emprestar_mut();
    auto& estado = t->estado_ajustes;
    plataforma::EstadoTeclas* teclas = ctx.ajustes.teclas.get();
    if (estado.alvo_captura && teclas) {
      const bool ctrl = teclas->pressionada(vk_ctrl), alt = teclas->pressionada(vk_alt),
                 shift = teclas->pressionada(vk_shift);
      std::optional<uint16_t> candidata;
      // The scan starts at 8, above the mouse button codes, so the click on the capture button is
      // not taken as a key. The lowest pressed code wins: with A (65) and B (66) both held, A is
      // taken.
      for (uint16_t vk = 8; vk <= 254 && !candidata; ++vk)
        if (!ignorada(vk) && teclas->pressionada(vk)) candidata = vk;
      if (candidata) {
        const uint16_t vk = *candidata;
        // Only Esc alone cancels. Ctrl + Esc goes on to the next branch and is stored as a
        // combination.
        if (vk == vk_esc && !shift && !ctrl && !alt) {
          encerrar_captura(*c, estado);
          terminou = true;
        } else if (tecla_f(vk) || ctrl || alt) {
          std::string texto;
          for (auto [down, nome] : {std::pair{ctrl, "Ctrl"}, std::pair{alt, "Alt"}, std::pair{shift, "Shift"}})
            if (down) texto += std::string(nome) + " + ";
          texto += nome_tecla(*teclas, vk);
          // Alt is bit 1, Ctrl 2 and Shift 4. Ctrl + Shift + K gives mods 6, vk 75 and the text
          // "Ctrl + Shift + K".
          const uint32_t mods = (alt ? 1u : 0u) | (ctrl ? 2u : 0u) | (shift ? 4u : 0u);
          json::Valor atalho{{"mods", mods}, {"vk", vk}, {"texto", texto}};
          // The widget's hot key is stored in its document. The main one goes to the controller
          // and is also switched on, even if it was off before.
          if (estado.alvo_captura == "widget") {
            ajustes::definir_ajuste(*c, "w:atalho", std::move(atalho));
          } else {
            controlador::definir_atalho(*c, std::move(atalho));
            controlador::definir_config(*c, &config::Ajustes::atalho_ligado, true);
          }
          encerrar_captura(*c, estado);
          terminou = true;
        }
        // Otherwise a plain key without Ctrl or Alt: wait for another.
      }
    }
    ainda_capturando = estado.alvo_captura.has_value();
  }
  // The timer also stops here if the capture was ended by something other than this step.
  if (!ainda_capturando && ctx.ajustes.temporizador_captura) ctx.ajustes.temporizador_captura->parar();
  // Polls that end nothing skip the refresh.
  if (terminou) rodar_passo(ctx);
}

void conectar_chamadas_ajustes(janela::Raiz& raiz, ContextoUi& ctx) {
  // A timer or keyboard already in the context is kept, so the caller can supply its own
  // beforehand.
  if (!ctx.ajustes.temporizador_captura) ctx.ajustes.temporizador_captura = std::make_shared<TemporizadorUi>();
  // The display's key state sees every key, punctuation included, and the
  // modifiers as the server has them; Qt's only what reaches its window.
  if (!ctx.ajustes.teclas)
    ctx.ajustes.teclas = ctx.sistema.estado_teclas ? ctx.sistema.estado_teclas : std::make_shared<EstadoTeclasQt>();
  raiz.ao_alterar_ajuste([&ctx](std::string chave, std::string valor) { ajuste_alterado(ctx, chave, valor); });
  raiz.ao_restaurar_padrao([&ctx](std::string chave) { restaurar_ajuste(ctx, chave); });
  // The hook is looked up at each call, so one placed in the context later is still used.
  ctx.tela->emprestar_mut()->estado_ajustes.modo_view_aberto = [&ctx] {
    return ctx.ajustes.modo_view_aberto && ctx.ajustes.modo_view_aberto();
  };
}

}  // namespace app::vinculo
