/*
 * Appends one stamped line per message to erros.log, after cutting a log that has grown too large
 * down to its tail. Results of the writes are dropped, so a failed one goes unnoticed by the
 * caller. anotar needs all three services to be set; anotar_falha tests them first.
 */
#include "nucleo/erros/registro.h"

#include <fmt/format.h>

#include "nucleo/comum/caminho.h"
#include "nucleo/comum/pasta_dados.h"

namespace erros {

namespace {
constexpr uint64_t limite_corte = 0x200000;  // a file larger than 2 MiB is cut
constexpr uint64_t guardar = 0x80000;        // keeping its last 512 KiB
constexpr std::string_view marcador = "...(registro antigo cortado)\n";
}  // namespace

std::string carimbo_hora(plataforma::Relogio& relogio) {
  const auto h = relogio.hora_local();
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", h.ano, h.mes, h.dia, h.hora, h.minuto, h.segundo);
}

void anotar(const plataforma::Sistema& sistema, std::string_view mensagem) {
  auto& arquivos = *sistema.arquivos;
  const auto pasta = comum::pasta_dados(*sistema.ambiente);
  (void)arquivos.criar_pasta_privada(pasta);
  const auto log = caminho::juntar(pasta, "erros.log");
  // A log of exactly 2 MiB stays whole. If its tail cannot be read, nothing is cut and the new
  // line is still appended.
  if (auto tam = arquivos.tamanho(log); tam && *tam > limite_corte) {
    if (auto fim = arquivos.ler_fim(log, guardar)) {
      std::string novo(marcador);
      novo += *fim;
      (void)arquivos.escrever(log, novo);
    }
  }
  auto carimbo = carimbo_hora(*sistema.relogio);
  // Index 10 is the T after the ten characters of YYYY-MM-DD.
  carimbo[10] = ' ';
  (void)arquivos.anexar(log, fmt::format("{} {}\n", carimbo, mensagem));
}

void anotar_falha(const plataforma::Sistema& sistema, std::string_view texto) noexcept {
  try {
    if (sistema.arquivos && sistema.ambiente && sistema.relogio) anotar(sistema, fmt::format("falha: {}", texto));
  } catch (...) {
    // Logging never reports its own failures.
  }
}

}  // namespace erros
