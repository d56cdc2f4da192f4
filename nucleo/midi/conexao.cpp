/*
 * Empties the shared connection record, sets the wake flags the device thread waits on, and keeps
 * slow MIDI calls away from the callers. Disconnecting takes both handles out of the record under
 * its lock and closes them on a short-lived thread; a poll goes out the same way with a copy of
 * the output handle. The rest turns the connected port's name into a model name by whole-word
 * search.
 */
#include "nucleo/midi/conexao.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "nucleo/comum/utf.h"
#include "nucleo/mobile/ponte.h"
#include "nucleo/plataforma/midi.h"

namespace midi {
namespace {

// A short-lived thread nobody waits for. When it cannot be started the body
// runs here instead, so that handles are still closed and polls still sent.
template <typename F>
void em_thread_curta(F corpo) {
  // The thread is given a copy of `corpo`, so if the constructor throws, the original still owns
  // its handles and can run in the catch.
  try {
    std::thread(corpo).detach();
  } catch (const std::system_error&) {
    corpo();
  }
}

// U8_NEXT yields a negative value for ill-formed UTF-8; such bytes count as a cut.
bool separa_palavras(UChar32 c) { return c < 0 || !(u_isalnum(c) || c == '_'); }

}  // namespace

bool conectado(ConexaoMidi& conexao) {
  std::lock_guard g(conexao.trava);
  return conexao.entrada != nullptr;
}

void despertar(DespertarMidi& d) {
  {
    std::lock_guard g(d.trava);
    d.acordar = true;
  }
  d.sinal.notify_one();
}

void parar(DespertarMidi& d) {
  {
    std::lock_guard g(d.trava);
    d.parar = true;
    // The device thread's wait tests only `acordar`, so setting `parar` alone would leave it
    // asleep.
    d.acordar = true;
  }
  d.sinal.notify_all();
}

PortasAbertas tomar_portas(ConexaoMidi& conexao) {
  std::lock_guard g(conexao.trava);
  PortasAbertas p{std::move(conexao.entrada), std::move(conexao.saida)};
  conexao.entrada = nullptr;
  conexao.saida = nullptr;
  conexao.conectado = false;
  conexao.nome_porta.clear();
  return p;
}

void fechar_portas(const std::shared_ptr<plataforma::EntradaMidi>& entrada,
                   const std::shared_ptr<plataforma::SaidaMidi>& saida) {
  if (entrada) {
    (void)entrada->parar();
    (void)entrada->reiniciar();
    (void)entrada->fechar();
  }
  if (saida) {
    (void)saida->reiniciar();
    (void)saida->fechar();
  }
}

void thread_fechar(PortasAbertas portas) {
  try {
    fechar_portas(portas.entrada, portas.saida);
  } catch (...) {
    std::fputs("falha: midi: fechar portas\n", stderr);  // the handles close themselves when dropped
  }
}

void reconectar(ConexaoMidi& conexao) {
  auto portas = tomar_portas(conexao);
  // A second caller finds both handles already taken, so a pair of ports is closed once.
  if (!portas.entrada && !portas.saida) return;
  em_thread_curta([portas = std::move(portas)]() mutable { thread_fechar(std::move(portas)); });
}

void thread_enviar_curta(std::shared_ptr<plataforma::SaidaMidi> saida, uint32_t mensagem) {
  try {
    if (saida) (void)saida->enviar_curta(mensagem);
  } catch (...) {
    std::fputs("falha: midi: enviar\n", stderr);
  }
}

void enviar_ping(ConexaoMidi& conexao) {
  std::shared_ptr<plataforma::SaidaMidi> saida;
  {
    std::lock_guard g(conexao.trava);
    // The copy keeps the output object alive for the send even if the link is taken down
    // meanwhile.
    saida = conexao.saida;
  }
  if (!saida) return;
  em_thread_curta([saida = std::move(saida)]() mutable { thread_enviar_curta(std::move(saida), mensagem_ping); });
}

// `inicio` is the byte just after the last cut. "PRAVEX-DUO" is cut at byte 6, so the loop
// compares "PRAVEX" and the final line compares "DUO"; "DUO2" stays one piece and does not match
// "DUO".
bool contem_palavra(std::string_view texto, std::string_view palavra) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(texto.data());
  const auto tam = static_cast<int32_t>(texto.size());
  int32_t inicio = 0, i = 0;
  while (i < tam) {
    const int32_t antes = i;
    UChar32 c;
    U8_NEXT(bytes, i, tam, c);
    if (separa_palavras(c)) {
      if (texto.substr(static_cast<size_t>(inicio), static_cast<size_t>(antes - inicio)) == palavra) return true;
      inicio = i;
    }
  }
  return texto.substr(static_cast<size_t>(inicio)) == palavra;
}

std::optional<std::string> modelo_controle(ConexaoMidi& conexao, mobile::PonteCelular& ponte) {
  std::optional<std::string> porta;
  {
    std::lock_guard g(conexao.trava);
    if (conexao.entrada) porta = conexao.nome_porta;
  }
  if (!porta) {
    if (mobile::texto_estado(ponte)) return "PRAVEX Pocket";
    return std::nullopt;
  }
  // Tested in this order: a name holding both words is a TRIO.
  const std::string nome = utf::maiusculas(*porta);
  if (contem_palavra(nome, "TRIO")) return "PRAVEX TRIO";
  if (contem_palavra(nome, "DUO")) return "PRAVEX DUO";
  return "PRAVEX SOLO";
}

}  // namespace midi
