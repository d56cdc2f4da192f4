#pragma once
// The named commands of the phone bridge, the serial display and the View
// mode, run on the UI thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/controlador/estado.h"

namespace controlador {

using TratadorComando = RespostaComando (*)(Controlador&, const json::Valor& params);
struct Comando {
  std::string_view nome;
  TratadorComando tratar;
};
// Every name the dispatcher answers, with its handler; names are unique and
// compared byte for byte.
std::span<const Comando> comandos();

// A name outside the command table gives the error "Comando não permitido.".
RespostaComando despachar_comando(Controlador& c, const std::string& nome, const json::Valor& params);

RespostaComando erro_resposta(std::string_view texto);

// A finite number clamped to 0..1; else "Valor inválido.".
std::expected<double, std::string> param_fracao(const json::Valor& params, std::string_view chave);
// The parameter "value" as a JSON boolean; else "Booleano inválido.".
std::expected<bool, std::string> param_booleano(const json::Valor& params);
// A JSON integer within 0 .. 3 + the number of extra channels; else
// "Canal inválido.".
std::expected<std::size_t, std::string> param_canal(const Controlador& c, const json::Valor& params,
                                                    std::string_view chave);
// fraction × 127, halves to even (0.5 gives 64).
int32_t fracao_para_127(double fracao);
// Presses and releases one virtual key, not remembered among held keys.
void tocar_tecla(Controlador& c, uint32_t vk);

}  // namespace controlador
