/*
 * Runs a user macro as a chain of scheduled steps on the controller state. executar_macro checks
 * the request, expands the macro into a step list kept in estado_macro and queues passo_macro,
 * which performs one action at a time and queues itself again after the delay that action
 * returned. A run ends by finishing, failing, passing the time limit or being cancelled; each of
 * these releases the keys still held and then goes through concluir_macro, which logs it. One run
 * exists at a time, and a refused request leaves the current run's state untouched.
 */
#include "nucleo/controlador/macros.h"

#include <fmt/format.h>

#include <chrono>

#include "nucleo/apps/identidade.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/audio/motor.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/macros/execucao.h"
#include "nucleo/midia/estado.h"

namespace controlador {

namespace {

using json::Valor;

constexpr std::string_view rotulo_macros = "Abrir Macros";
constexpr uint64_t pausa_entre_etapas_ms = 15;
constexpr uint64_t limite_execucao_s = 300;
constexpr int mostrar_normal = 1;  // SW_SHOWNORMAL
constexpr uint32_t vk_alt = 18;

// A missing member and one that is not a string both give "", so an action whose "tipo" is a
// number simply matches no branch.
std::string texto_de(const Valor& obj, std::string_view chave) {
  const Valor* v = json::membro(obj, chave);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// `texto_valor` of a member, "" for a missing one: what the runner shows.
std::string nome_da(const Valor& obj) {
  const Valor* v = json::membro(obj, "nome");
  return v ? json::texto_valor(v) : std::string();
}

// Only the JSON boolean true enables a macro: a missing "config", the number 1 or the string
// "true" all leave it off.
bool habilitada(const Valor& macro) {
  const Valor* cfg = json::membro(macro, "config");
  const Valor* h = cfg ? json::membro(*cfg, "habilitada") : nullptr;
  return h && *h == true;
}

// The alert key carries the macro's id, so refusals of different macros have separate keys, while
// failures during a run share "macro_erro".
void recusar(Controlador& c, const Valor& macro, const std::string& id, const std::string& motivo) {
  const auto nome = nome_da(macro);
  erros::anotar(c.sistema, fmt::format("[macro] “{}” não executada: {}", nome, motivo));
  adicionar_alerta(c, "macro_" + id, "alerta", "Macro não executada", fmt::format("{}: {}.", nome, motivo), "macros",
                   rotulo_macros);
  c.alterado = true;
}

// Whole seconds since the run started, on the monotonic clock.
bool passou_do_limite(const Controlador& c, plataforma::Instante agora) {
  const auto& inicio = c.macros_atalhos.estado_macro.inicio;
  // The seconds are unsigned: without this check a reading earlier than the start would wrap to a
  // huge value and end the run.
  if (agora.segundos < inicio.segundos) return false;
  const uint64_t s = agora.segundos - inicio.segundos;
  // At exactly 300 whole seconds the nanoseconds decide. A run started at 10 s + 500 ns is still
  // within the limit at 310 s + 500 ns and over it at 310 s + 501 ns.
  return s > limite_execucao_s || (s == limite_execucao_s && agora.nanos > inicio.nanos);
}

double numero_de(const Valor& params, std::string_view chave) {
  const Valor* v = json::membro(params, chave);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

void executar_midia(Controlador& c, const std::string& comando) {
  const uint32_t vk = macros::tecla_de_midia(comando);
  if (comando == "tocar" || comando == "pausar") {
    // Play-only and pause-only exist only for a media session; without one
    // the play/pause key is the closest the user gets.
    if (midia::tocar_ou_pausar_so(c.midia, comando == "tocar" ? "tocar_so" : "pausar_so")) return;
  } else if ((comando == "proxima" || comando == "anterior") && c.troca_episodio) {
    // The key press is handed over as a callback that holds its own copies of the keyboard and the
    // key, not references to locals of this call. The return below keeps the key from being
    // pressed a second time here.
    c.troca_episodio->pedir_troca_episodio(comando,
                                           [teclado = c.sistema.teclado, vk] { macros::tocar_tecla(*teclado, vk); });
    return;
  }
  macros::tocar_tecla(*c.sistema.teclado, vk);
}

// A "canal:" target works on that channel's pot and mute state and returns early; any other target
// goes to the audio engine directly.
void executar_volume(Controlador& c, const Valor& params) {
  const auto alvo = texto_de(params, "alvo");
  const auto acao = texto_de(params, "acao");
  const double valor = numero_de(params, "valor");
  if (alvo.size() >= 6 && alvo.starts_with("canal:")) {
    const std::size_t i = macros::indice_do_canal(alvo);
    if (acao == "mutar") {
      // The channel only offers a toggle, so the current state is checked first: "mutar" on a
      // muted channel must leave it muted.
      if (!canal_mudo(c, i)) alternar_mudo_canal(c, i, false);
    } else if (acao == "definir" || acao == "aumentar" || acao == "diminuir") {
      definir_pot(c, i, macros::valor_canal(acao, valor, c.pots[i].valor), agora_mono(*c.sistema.relogio));
      c.alterado = true;
    } else if (acao == "alternar_mudo") {
      alternar_mudo_canal(c, i, false);
    } else if (canal_mudo(c, i)) {
      // Any action not named above means unmute, and it toggles only a muted channel, since the
      // toggle would silence an open one.
      alternar_mudo_canal(c, i, false);
    }
    return;
  }
  const auto lido = canais::ler_alvo(alvo);
  if (acao == "definir" || acao == "aumentar" || acao == "diminuir") {
    // Only the relative actions need the present volume; "definir" passes no value and skips the
    // read.
    const auto atual = acao == "definir" ? std::nullopt : audio::ler_volume_alvo(c.motor, resolver_leitura(lido));
    const auto f = static_cast<float>(macros::fracao_alvo(acao, valor, atual));
    if (lido.tipo == canais::Alvo::Tipo::mic)
      (void)audio::definir_volume_microfone(c.motor, f, true);
    else
      (void)audio::definir_volume_alvo(c.motor, resolver_alvo(c, lido), f, true);
  } else {
    // Starting from false makes every action other than "mutar" and "alternar_mudo" an unmute. The
    // toggle mutes unless the reading is a definite Mudo::sim.
    bool mudo = false;
    if (acao == "mutar")
      mudo = true;
    else if (acao == "alternar_mudo")
      mudo = audio::ler_mudo_alvo(c.motor, resolver_leitura(lido)) != audio::Mudo::sim;
    (void)audio::definir_mudo_alvo(c.motor, resolver_alvo(c, lido), mudo);
  }
  atualizar_volumes(c, false);
}

void executar_dispositivo(Controlador& c, const Valor& params) {
  if (c.sistema.politica_audio)
    (void)audio::definir_dispositivo_padrao(*c.sistema.politica_audio, texto_de(params, "id"));
  // Sessions are refreshed even when no audio policy is present. The result of the switch is
  // dropped, so a failed switch does not stop the macro.
  audio::atualizar_sessoes(c.motor);
  if (texto_de(params, "fluxo") == "entrada" && c.sistema.audio && c.sistema.politica_audio)
    c.ouvir_mic = audio::ler_ouvir_microfone(*c.sistema.audio, *c.sistema.politica_audio);
  c.alterado = true;
}

// Only the absence of a matching window is a failure; the results of restoring it and bringing it
// forward are ignored. With several windows, the first one listed is used.
std::expected<void, std::string> ativar_janela(Controlador& c, const Valor& params) {
  const auto janelas = janelas_do_processo(c, texto_de(params, "exe"));
  if (janelas.empty()) return std::unexpected(texto_de(params, "nome") + " não está aberto");
  auto& j = *c.sistema.janelas;
  const auto alvo = janelas.front();
  if (j.minimizada(alvo)) (void)j.restaurar(alvo);
  // A key press first: the system lets a program that just had input take
  // the foreground.
  macros::tocar_tecla(*c.sistema.teclado, vk_alt);
  (void)j.trazer_para_frente(alvo);
  return {};
}

// Runs one action; the delay before the next step, or the failure message.
std::expected<uint64_t, std::string> executar_acao(Controlador& c, const Valor& acao) {
  const auto tipo = texto_de(acao, "tipo");
  const Valor* p = json::membro(acao, "params");
  // Absent or malformed params become an empty object, so the lookups below fall back to their
  // defaults.
  const Valor params = p && p->is_object() ? *p : Valor::object();
  auto& teclado = *c.sistema.teclado;
  if (tipo == "teclas" || tipo == "segurar" || tipo == "soltar") {
    // "teclas" presses in order and releases in reverse: Ctrl, Shift, A go down and A, Shift, Ctrl
    // come up. "segurar" does only the first half and "soltar" only the second; teclas_presas goes
    // with every press and release and is what soltar_todas receives when the run ends.
    const auto teclas = macros::teclas_da_acao(params);
    if (tipo != "soltar")
      for (uint32_t vk : teclas) macros::tecla(teclado, c.macros_atalhos.teclas_presas, vk, false);
    if (tipo != "segurar")
      for (auto it = teclas.rbegin(); it != teclas.rend(); ++it)
        macros::tecla(teclado, c.macros_atalhos.teclas_presas, *it, true);
  } else if (tipo == "midia") {
    executar_midia(c, texto_de(params, "comando"));
  } else if (tipo == "esperar") {
    const Valor* ms = json::membro(params, "ms");
    // A wait replaces the usual pause instead of adding to it. A negative number, a fraction such
    // as 250.0 or a text gives 0, so the next step is queued with no delay.
    if (ms && ms->is_number_unsigned()) return ms->get<uint64_t>();
    if (ms && ms->is_number_integer() && ms->get<int64_t>() >= 0) return static_cast<uint64_t>(ms->get<int64_t>());
    return 0;
  } else if (tipo == "abrir_app") {
    const auto caminho = texto_de(params, "caminho");
    auto& arquivos = *c.sistema.arquivos;
    // A path must be an existing file, not a folder; otherwise it passes only if the shell reports
    // it as an available program.
    const bool arquivo = !caminho.empty() && arquivos.existe(caminho) && !arquivos.eh_pasta(caminho);
    if (!arquivo && !(!caminho.empty() && c.sistema.shell && c.sistema.shell->programa_disponivel(caminho)))
      return std::unexpected("programa não encontrado: " + caminho);
    // A program the system refuses to start (an argument list too long for
    // it, say) ends the run as the failure it is, not as "concluída".
    if (!abrir_programa(c, caminho)) return std::unexpected("não foi possível abrir o programa: " + caminho);
  } else if (tipo == "dispositivo") {
    executar_dispositivo(c, params);
  } else if (tipo == "ativar_janela") {
    if (auto r = ativar_janela(c, params); !r) return std::unexpected(r.error());
  } else if (tipo == "volume") {
    executar_volume(c, params);
  }
  // An unknown "tipo" also ends here and counts as a successful step that did nothing.
  return pausa_entre_etapas_ms;
}

}  // namespace

void executar_macro(Controlador& c, const std::string& id) {
  // Points into the stored list, which must not change until the run's state has been built from
  // it. An unknown id is ignored without an alert.
  const Valor* macro = nullptr;
  if (c.macros_atalhos.macros.is_array())
    for (const auto& m : c.macros_atalhos.macros)
      if (const Valor* mid = json::membro(m, "id"); mid && mid->is_string() && *mid == id) {
        macro = &m;
        break;
      }
  if (!macro) return;

  // Checked before the enabled flag, so a disabled macro triggered during a run is refused as
  // busy, not as switched off.
  if (macros::macro_ativa(c.macros_atalhos.estado_macro)) {
    const Valor* rodando = json::membro(c.macros_atalhos.estado_macro.estado, "id");
    const Valor* este = json::membro(*macro, "id");
    if (rodando && este && *rodando == *este) return recusar(c, *macro, id, "essa macro já está rodando");
    return recusar(c, *macro, id,
                   fmt::format("a macro \"{}\" ainda está rodando", nome_da(c.macros_atalhos.estado_macro.estado)));
  }
  if (!habilitada(*macro)) return recusar(c, *macro, id, "essa macro está desligada");
  const Valor* acoes = json::membro(*macro, "acoes");
  if (!acoes || !acoes->is_array() || acoes->empty()) return recusar(c, *macro, id, "essa macro não tem ações");
  auto etapas = macros::expandir(*macro);
  if (!etapas) return recusar(c, *macro, id, etapas.error());

  auto& e = c.macros_atalhos.estado_macro;
  // Id and name are copied, so the run no longer depends on the macro list. The total must be read
  // before the steps are moved out below.
  e.estado = Valor{{"estado", "running"}, {"id", macro->value("id", Valor())}, {"nome", macro->value("nome", Valor())},
                   {"etapa", 0u},         {"total", etapas->size()},           {"acao", nullptr},
                   {"mensagem", ""}};
  e.etapas = std::move(*etapas);
  e.indice = 0;
  e.inicio = c.sistema.relogio->monotonico();
  // The first step is queued too, so every action goes through passo_macro and its time check.
  agendar(c, 0, TipoTarefa::passo_macro);
  c.alterado = true;
}

void passo_macro(Controlador& c) {
  auto& e = c.macros_atalhos.estado_macro;
  if (macros::macro_ativa(e)) {
    // Only a successful action clears this; every other path ends the run and releases the keys.
    bool terminou = true;
    // The limit is tested between steps and before completion, so it cannot interrupt a wait. A
    // single 400-second wait runs its full length and then ends as an error, even though no step
    // remains.
    if (passou_do_limite(c, c.sistema.relogio->monotonico())) {
      e.estado["estado"] = "error";
      e.estado["mensagem"] = fmt::format("passou do limite de {} minutos", limite_execucao_s / 60);
      e.estado["acao"] = nullptr;
    } else if (e.indice >= e.etapas.size()) {
      // Completion is noticed one call after the last step: three steps take four calls, and the
      // last step's delay passes first.
      e.estado["estado"] = "completed";
      e.estado["mensagem"] = "concluída";
      e.estado["acao"] = nullptr;
    } else {
      const Valor acao = e.etapas[e.indice];
      // Steps are shown from 1 while indice counts from 0: with indice 2, "etapa" becomes 3 and
      // indice moves to 3 before the action runs.
      const std::size_t numero = e.indice + 1;
      e.estado["acao"] = acao;
      e.estado["etapa"] = numero;
      ++e.indice;
      auto r = executar_acao(c, acao);
      if (r) {
        terminou = false;
        agendar(c, *r, TipoTarefa::passo_macro);
      } else {
        e.estado["estado"] = "error";
        e.estado["mensagem"] = fmt::format("etapa {}: {}", numero, r.error());
        e.estado["acao"] = nullptr;
      }
    }
    // A macro that ends after "segurar" without "soltar" would otherwise leave the key down for
    // the whole system.
    if (terminou) macros::soltar_todas(*c.sistema.teclado, c.macros_atalhos.teclas_presas);
  }
  // Called after successful steps too: while the state is still "running" it only marks the
  // controller as changed.
  concluir_macro(c);
}

// Expects the final state and message to be set already, since it reads both. Every ending is
// logged, but only an error raises an alert.
void concluir_macro(Controlador& c) {
  const auto estado = texto_de(c.macros_atalhos.estado_macro.estado, "estado");
  if (estado == "error" || estado == "completed" || estado == "cancelled") {
    const auto nome = nome_da(c.macros_atalhos.estado_macro.estado);
    const auto mensagem = json::texto_valor(json::membro(c.macros_atalhos.estado_macro.estado, "mensagem"));
    erros::anotar(c.sistema, fmt::format("[macro] “{}”: {}", nome, mensagem));
    if (estado == "error")
      adicionar_alerta(c, "macro_erro", "alerta", "Macro com erro", fmt::format("{}: {}.", nome, mensagem), "macros",
                       rotulo_macros);
  }
  c.alterado = true;
}

void encerrar_macros_e_atalhos(Controlador& c) {
  c.macros_atalhos.atalho_principal = {};
  c.macros_atalhos.atalho_widget = {};
  // Only a run cancelled here is reported: a run that ended earlier was
  // logged (and alerted) when it ended.
  if (macros::macro_ativa(c.macros_atalhos.estado_macro)) {
    c.macros_atalhos.estado_macro.estado["estado"] = "cancelled";
    c.macros_atalhos.estado_macro.estado["mensagem"] = "cancelada";
    c.macros_atalhos.estado_macro.estado["acao"] = nullptr;
    macros::soltar_todas(*c.sistema.teclado, c.macros_atalhos.teclas_presas);
    concluir_macro(c);
  }
  c.macros_atalhos.atalhos_macros.clear();
}

// Returns a copy of the first enabled macro on this button; a disabled one is passed over, so a
// later macro with the same button can answer.
std::optional<Valor> macro_do_botao(const Valor& lista, uint32_t botao) {
  if (!lista.is_array()) return std::nullopt;
  for (const auto& m : lista) {
    const Valor* b = json::membro(m, "botao");
    // The signed comparison is made in 64 bits, so a stored -1 cannot match button 4294967295. A
    // fraction or a text never matches.
    const bool igual = b && ((b->is_number_unsigned() && b->get<uint64_t>() == botao) ||
                             (b->is_number_integer() && b->get<int64_t>() == static_cast<int64_t>(botao)));
    if (igual && habilitada(m)) return m;
  }
  return std::nullopt;
}

// No macro gives nullopt, while a macro without a string id gives "".
std::optional<std::string> id_da_macro(const std::optional<Valor>& macro) {
  if (!macro) return std::nullopt;
  return texto_de(*macro, "id");
}

// Follows the ShellExecute convention: results above 32 mean the program started, so 5 (access
// denied) returns false. The empty verb asks for the default action.
bool abrir_programa(Controlador& c, const std::string& caminho) {
  return c.sistema.shell->executar("", caminho, std::nullopt, std::nullopt, mostrar_normal) > 32;
}

std::vector<plataforma::Janela> janelas_do_processo(Controlador& c, const std::string& identidade) {
  std::vector<plataforma::Janela> r;
  auto& janelas = *c.sistema.janelas;
  for (auto j : janelas.listar()) {
    // Hidden and untitled windows are dropped before the process lookup, so ativar_janela never
    // picks one of them.
    if (!janelas.visivel(j) || janelas.titulo(j, 2).empty()) continue;
    const uint32_t pid = janelas.processo(j);
    auto id = apps::identificar_processo(*c.sistema.processos, pid);
    // A window whose process cannot be identified is skipped. The listing order is kept, which
    // decides the window ativar_janela takes.
    if (id && id->identidade == identidade) r.push_back(j);
  }
  return r;
}

}  // namespace controlador
