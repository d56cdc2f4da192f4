/*
 * Registers the system-wide hot keys: the main one from the settings, the widget's from its stored
 * request, and one for each enabled macro. Each listener is started with the event it stands for
 * and kept only if registration succeeded; a refusal is logged and the others carry on. Both
 * functions start by dropping the listeners they manage, so they can be called again after a
 * change.
 */
#include <fmt/format.h>

#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/macros/documento.h"

namespace controlador {

namespace {

constexpr uint32_t mods_padrao = plataforma::atalho::mod_alt | plataforma::atalho::mod_ctrl;
constexpr uint32_t vk_padrao = 68;  // D

// A non-negative integer's low 32 bits, else `padrao`.
uint32_t baixos_32(const json::Valor* v, uint32_t padrao) {
  // Larger values lose their high bits: 4294967364, which is 2^32 + 68, reads as 68. Negative
  // numbers, fractions and non-numbers give the fallback.
  if (v && v->is_number_unsigned()) return static_cast<uint32_t>(v->get<uint64_t>());
  if (v && v->is_number_integer() && v->get<int64_t>() >= 0) return static_cast<uint32_t>(v->get<int64_t>());
  return padrao;
}

std::string texto_exato(const json::Valor* v) { return v && v->is_string() ? v->get<std::string>() : std::string(); }

}  // namespace

void registrar_atalhos(Controlador& c) {
  // Emptied before any test, so a hot key that is switched off, or being captured, has no listener
  // left in its slot.
  c.macros_atalhos.atalho_principal = {};
  c.macros_atalhos.atalho_widget = {};
  if (config::ler_ajustes(c.config).atalho_ligado && !c.macros_atalhos.capturando_atalho) {
    const json::Valor& atalho = config::atalho(c.config);
    auto e = EscutaAtalho::iniciar(c.sistema, c.notificador, baixos_32(json::membro(atalho, "mods"), mods_padrao),
                                   baixos_32(json::membro(atalho, "vk"), vk_padrao), evento::AtalhoPrincipal{});
    if (e.estado() == EscutaAtalho::Estado::registrado)
      c.macros_atalhos.atalho_principal = std::move(e);
    else
      erros::anotar(c.sistema,
                    fmt::format("atalho {} não registrado (em uso?)", texto_exato(json::membro(atalho, "texto"))));
  }
  if (c.macros_atalhos.atalho_widget_pedido.ligado && !c.macros_atalhos.capturando_atalho) {
    auto e = EscutaAtalho::iniciar(c.sistema, c.notificador, c.macros_atalhos.atalho_widget_pedido.mods,
                                   c.macros_atalhos.atalho_widget_pedido.tecla, evento::AtalhoWidget{});
    if (e.estado() == EscutaAtalho::Estado::registrado)
      c.macros_atalhos.atalho_widget = std::move(e);
    else
      erros::anotar(c.sistema, "atalho do widget não registrado (em uso?)");
  }
}

void registrar_atalhos_macros(Controlador& c) {
  c.macros_atalhos.atalhos_macros.clear();
  if (!c.macros_atalhos.macros.is_array()) return;
  for (const auto& m : c.macros_atalhos.macros) {
    const json::Valor* atalho = json::membro(m, "atalho");
    const json::Valor* cfg = json::membro(m, "config");
    const json::Valor* habilitada = cfg ? json::membro(*cfg, "habilitada") : nullptr;
    // Only the JSON boolean true enables a macro; nlohmann does not treat the number 1 as equal to
    // it.
    if (!atalho || !atalho->is_object() || !habilitada || *habilitada != true) continue;
    const std::string id = texto_exato(json::membro(m, "id"));
    const json::Valor* mods = json::membro(*atalho, "mods");
    const uint32_t bits = mods ? macros::bits_mods(*mods) : 0;
    // A missing or unusable key code becomes 0 and is still passed on, leaving the refusal to the
    // registration.
    const uint32_t vk = baixos_32(json::membro(*atalho, "vk"), 0);
    const auto em_uso = fmt::format("[macro] atalho {} de “{}” em uso", texto_exato(json::membro(*atalho, "texto")),
                                    texto_exato(json::membro(m, "nome")));
    // A bare key grabbed system-wide would eat the user's typing.
    if (bits == 0) {
      erros::anotar(c.sistema, em_uso);
      continue;
    }
    // Listeners are stored by macro id, so of two macros with the same id the later successful one
    // replaces the earlier.
    auto e = EscutaAtalho::iniciar(c.sistema, c.notificador, bits, vk, evento::ExecutarMacro{id});
    if (e.estado() == EscutaAtalho::Estado::registrado)
      c.macros_atalhos.atalhos_macros[id] = std::move(e);
    else
      erros::anotar(c.sistema, em_uso);
  }
}

}  // namespace controlador
