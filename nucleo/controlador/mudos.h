#pragma once
// Mutes of the fixed and extra channels and of the microphone, the mute
// beep's switch, and the equalizer's changes with their write to Equalizer
// APO.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/controlador/estado.h"

namespace controlador {

// The master output is muted this long after the beep, so that the beep is
// heard.
inline constexpr uint64_t atraso_mudo_master_ms = 170;
// A run of equalizer changes is written once, this long after the last one,
// and while changes keep coming at least this often, so that a kill while a
// slider moves loses at most this much.
inline constexpr uint64_t atraso_eq_ms = 120;
inline constexpr uint64_t intervalo_max_eq_ms = 500;

void alternar_mudo_canal(Controlador& c, std::size_t i, bool bipe);
bool canal_mudo(const Controlador& c, std::size_t i);
void alternar_mudo_extra(Controlador& c, std::size_t e, bool bipe);
bool extra_mudo(const Controlador& c, std::size_t e);
void alternar_mudo_mic(Controlador& c);
void alternar_som_mudo(Controlador& c);

void alternar_eq(Controlador& c);
void aplicar_eq(Controlador& c);
// The caller gives one of the seven band keys.
void definir_ganho_eq(Controlador& c, const std::string& banda, double ganho);
// An unknown name changes nothing.
void aplicar_perfil_eq(Controlador& c, std::string_view nome);
// The equalizer page's action button, by Equalizer APO's state: start its
// device selector (or say to enable it on the output), grant the Users
// group write access to its folder, or open its download page. Nothing
// with the system's own equalizer.
void acao_equalizador(Controlador& c);

// The preset whose seven gains all lie within 0.01 dB of these (a missing
// band counts as 0), else "Personalizado".
std::string perfil_eq_atual(const equalizador::GanhosEq& ganhos);
// The six preset names in table order.
std::vector<std::string> nomes_perfis_eq();

// Listen-to-this-device on the default microphone.
void alternar_ouvir_microfone(Controlador& c);
void desligar_ouvir_microfone(Controlador& c);

}  // namespace controlador
