/*
 * Ties each settings key to a member pointer in one constexpr table, which the functions here
 * search or walk. Reading starts from a default record and lays the document's members over it;
 * writing finds the key from the member pointer, so both directions share one spelling of each
 * key.
 */
#include "nucleo/config/campos.h"

#include <array>
#include <variant>

#include "nucleo/json/valores.h"

namespace config {

namespace {

using Membro = CampoAjustes;

// The alternative held by membro, bool or text, is also the field's kind; no separate tag is kept.
struct Campo {
  std::string_view chave;
  Membro membro;
};

using A = Ajustes;
// Keep the number of rows equal to campos_ajustes: too few would leave entries with an empty key
// and a null member pointer, and too many do not compile.
constexpr std::array<Campo, campos_ajustes> campos{{
    {"atalho_ligado", &A::atalho_ligado},
    {"atualizar_auto", &A::atualizar_auto},
    {"autostart_padrao_aplicado", &A::autostart_padrao_aplicado},
    {"dispositivo", &A::dispositivo},
    {"estilo_volume", &A::estilo_volume},
    {"janela_maximizada", &A::janela_maximizada},
    {"mobile", &A::mobile},
    {"mostrador", &A::mostrador},
    {"mostrador_canto", &A::mostrador_canto},
    {"mostrador_cor", &A::mostrador_cor},
    {"mostrador_estilo", &A::mostrador_estilo},
    {"novidades", &A::novidades},
    {"som_mudo", &A::som_mudo},
    {"tema", &A::tema},
    {"tema_pravex_aplicado", &A::tema_pravex_aplicado},
    {"ultima_versao", &A::ultima_versao},
    {"volume_roda", &A::volume_roda},
    {"vu", &A::vu},
}};

constexpr bool chaves_unicas() {
  for (std::size_t i = 0; i < campos.size(); ++i)
    for (std::size_t j = i + 1; j < campos.size(); ++j)
      if (campos[i].chave == campos[j].chave) return false;
  return true;
}
// The key search stops at the first match, so a repeated key would hide the later member; this
// stops the build instead.
static_assert(chaves_unicas());

}  // namespace

std::size_t campo_ajustes(std::string_view chave) {
  for (std::size_t i = 0; i < campos.size(); ++i)
    if (campos[i].chave == chave) return i;
  return campos.size();
}

std::optional<CampoAjustes> campo_por_chave(std::string_view chave) {
  const std::size_t i = campo_ajustes(chave);
  if (i == campos.size()) return std::nullopt;
  return campos[i].membro;
}

Ajustes ler_ajustes(const json::Valor& documento) {
  Ajustes a;
  for (const auto& campo : campos) {
    const json::Valor* v = json::membro(documento, campo.chave);
    if (!v) continue;
    // The lambda is instantiated for each kind of pointer, and T selects the rule at compile time.
    // With "tema" holding the number 5, neither branch assigns and the member stays "pravex".
    std::visit(
        [&](auto ptr) {
          using T = std::remove_reference_t<decltype(a.*ptr)>;
          if constexpr (std::is_same_v<T, bool>) {
            a.*ptr = json::verdadeiro(v);
          } else if (v->is_string()) {
            a.*ptr = v->get<std::string>();
          }
        },
        campo.membro);
  }
  return a;
}

namespace {

std::string_view chave_membro(Membro m) {
  for (const auto& campo : campos)
    if (campo.membro == m) return campo.chave;
  return {};  // unreachable: the table names every member
}

}  // namespace

std::string_view chave_ajuste(bool Ajustes::*campo) { return chave_membro(campo); }
std::string_view chave_ajuste(std::string Ajustes::*campo) { return chave_membro(campo); }

bool ler_ajuste(const json::Valor& documento, bool Ajustes::*campo) {
  const json::Valor* v = json::membro(documento, chave_ajuste(campo));
  // The default is read from a fresh record, so the member's initialiser remains its single
  // source.
  return v ? json::verdadeiro(v) : Ajustes{}.*campo;
}

std::string ler_ajuste(const json::Valor& documento, std::string Ajustes::*campo) {
  const json::Valor* v = json::membro(documento, chave_ajuste(campo));
  return v && v->is_string() ? v->get<std::string>() : Ajustes{}.*campo;
}

void definir_ajuste(json::Valor& documento, bool Ajustes::*campo, bool valor) {
  // The assignment replaces whatever kind of value the key held before.
  documento[std::string(chave_ajuste(campo))] = valor;
}

void definir_ajuste(json::Valor& documento, std::string Ajustes::*campo, std::string valor) {
  documento[std::string(chave_ajuste(campo))] = std::move(valor);
}

json::Valor documento_ajustes(const Ajustes& a) {
  json::Valor d = json::Valor::object();
  // Here a.*ptr has the member's own type, so booleans are stored as booleans and texts as texts.
  for (const auto& campo : campos) std::visit([&](auto ptr) { d[std::string(campo.chave)] = a.*ptr; }, campo.membro);
  return d;
}

}  // namespace config
