#pragma once
// The plain settings of config.json (booleans and texts) as one record, with
// one field table that gives each its key and kind; the member's initialiser
// is its default. The document stays the stored form, so unknown keys and
// the kinds a file holds are written back as they came; the record is how
// the program reads it. The structured keys (channels, extras, names and
// paths, the window, the hot key, the equalizer, the display, the trusted
// phones) have their accessors in configuracao.h.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nucleo/json/escrita.h"

namespace config {

struct Ajustes {
  bool atalho_ligado = true;
  bool atualizar_auto = true;
  bool autostart_padrao_aplicado = false;
  std::string dispositivo = "TinyUSB";
  std::string estilo_volume = "circulo";
  bool janela_maximizada = false;
  bool mobile = false;
  bool mostrador = true;
  std::string mostrador_canto = "sup_dir";
  std::string mostrador_cor = "roxo";
  std::string mostrador_estilo = "redondo";
  std::string novidades;
  bool som_mudo = true;
  std::string tema = "pravex";
  bool tema_pravex_aplicado = true;
  std::string ultima_versao;
  bool volume_roda = true;
  bool vu = true;
  friend bool operator==(const Ajustes&, const Ajustes&) = default;
};

inline constexpr std::size_t campos_ajustes = 18;

// Field index of a key, compared byte for byte; campos_ajustes for a key the
// record does not have.
std::size_t campo_ajustes(std::string_view chave);

// The member a key names, for code that meets a field by its key (the
// settings page's generic rows); nothing for a key the record does not have.
using CampoAjustes = std::variant<bool Ajustes::*, std::string Ajustes::*>;
std::optional<CampoAjustes> campo_por_chave(std::string_view chave);

// Each member on its own, over the defaults: a missing member keeps its
// default; a boolean field is the member's truthiness; a text field that
// holds no text keeps its default.
Ajustes ler_ajustes(const json::Valor& documento);

// One field alone, by the same rule: for readers that need one setting
// often (a meter's tick, each refresh) without the whole record.
bool ler_ajuste(const json::Valor& documento, bool Ajustes::*campo);
std::string ler_ajuste(const json::Valor& documento, std::string Ajustes::*campo);

// The record as JSON members, one per field.
json::Valor documento_ajustes(const Ajustes& a);

// The key of a field; every member of the record has one.
std::string_view chave_ajuste(bool Ajustes::*campo);
std::string_view chave_ajuste(std::string Ajustes::*campo);

// Stores one field in the document under its key, as the record's kind;
// the other members stay as they are.
void definir_ajuste(json::Valor& documento, bool Ajustes::*campo, bool valor);
void definir_ajuste(json::Valor& documento, std::string Ajustes::*campo, std::string valor);

}  // namespace config
