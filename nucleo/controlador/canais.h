#pragma once
// The channels: targets, volumes from 0..127 values, volumes changed outside
// the program, moving a target between positions, the extra channels, and
// the names shown for targets. Positions 0..3 are the fixed channels, 4 + e
// the extra channel e.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "nucleo/apps/escolha.h"
#include "nucleo/apps/nomes.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/canais/pot.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/midia/estado.h"

namespace controlador {

inline constexpr std::size_t max_extras = 4;

canais::Alvo alvo_canal(const Controlador& c, std::size_t i);
canais::Alvo alvo_extra(const Controlador& c, std::size_t e);
// By the window's position: the fixed channels, then the extra ones.
canais::Alvo alvo_na_posicao(const Controlador& c, std::size_t i);
std::size_t numero_extras(const Controlador& c);

void atualizar_sincronia_pot(Controlador& c, std::size_t i);

// Value clamped to 0..127; the pot may not take the channel over before
// t + 0.6 s; the volume is written at the end of the tick.
void definir_pot(Controlador& c, std::size_t i, int64_t valor, double t);
void volume_extra_de_pot(Controlador& c, std::size_t e, int64_t valor);
void volume_mic_de_pot(Controlador& c, int64_t valor);
void sincronizar_mic(Controlador& c);
void definir_alvo_canal(Controlador& c, std::size_t i, const canais::Alvo& alvo);
void definir_alvo_extra(Controlador& c, std::size_t e, const canais::Alvo& alvo);
void mostrar_extra(Controlador& c, std::size_t e, bool presente, int64_t valor);
void adicionar_extra(Controlador& c);
void remover_extra(Controlador& c, std::size_t e);
void mover_canal(Controlador& c, std::size_t de, std::size_t para);
// Reads every channel's volume back. `de_fora`: changes since the last read
// were made outside (false right after a write of the program's own, such
// as the phone's or a macro's, whose channel is not known), and are logged.
void atualizar_volumes(Controlador& c, bool de_fora = true);

std::string nome_alvo(const Controlador& c, const canais::Alvo& alvo);
std::string nome_exibicao_app(const Controlador& c, const std::string& chave);
// The configuration's `nomes` and `caminhos` maps, for the apps module.
apps::MapasApps mapas_apps(const Controlador& c);
// What a channel can control, over the fixed channels' targets; the names
// and paths it learns go into the configuration, saved when they changed.
apps::ListaAlvos listar_alvos(Controlador& c);
// The media session's application as the screens name it: the player's own
// name when the system gives one, else the name of its executable's target,
// else its id up to the first "!".
std::string nome_app_midia(const Controlador& c, const midia::EstadoMidia& m);
std::set<std::string> nomes_apps_ativos(const audio::MotorAudio& motor);
double nivel_midia(Controlador& c);
void anotar_volume(const Controlador& c, std::string_view texto);

// A peak on the meters' 36 dB scale: 0 at or below 0.016, three decimals.
double nivel_medidor(double pico);
// round(v x 100 / 127), ties to even.
int64_t percentual(int64_t v);

}  // namespace controlador
