/*
 * Finds, opens and watches the controller's ports, one pass for each wake of the thread. A pass
 * drops the link when no matching input is listed any more, and stops early while the link is up.
 * When disconnected it opens the first matching input and, if it can, an output, publishes both in
 * the shared connection, announces the link and starts input. After that the input callback posts
 * data messages through its own sender, without the thread.
 */
#include "nucleo/midi/dispositivo.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"
#include "nucleo/plataforma/midi.h"

namespace midi {
namespace {

// More ports than any machine has: a count beyond it is the driver's fault.
constexpr uint32_t max_portas = 1024;

template <typename Contar, typename Nome>
std::vector<PortaMidi> listar(Contar contar, Nome nome) {
  std::vector<PortaMidi> lista;
  // A failed name query leaves a gap, so a list index is not a device id: with ids 0 and 2
  // readable, entry 1 has id 2. Ports must be opened by `id`.
  const uint32_t n = std::min(contar(), max_portas);
  for (uint32_t id = 0; id < n; ++id)
    if (auto campo = nome(id)) lista.push_back({id, nome_porta(*campo)});
  return lista;
}

void anotar_falha(const plataforma::Sistema& sistema, const std::string& mensagem) {
  if (sistema.arquivos && sistema.ambiente) erros::anotar(sistema, mensagem);
}

}  // namespace

std::string nome_porta(std::u16string_view campo) {
  if (const auto fim = campo.find(u'\0'); fim != std::u16string_view::npos) campo = campo.substr(0, fim);
  return utf::de_utf16(campo);
}

std::vector<PortaMidi> listar_entradas(plataforma::PortasMidi& portas) {
  return listar([&] { return portas.contar_entradas(); }, [&](uint32_t id) { return portas.nome_entrada(id); });
}

std::vector<PortaMidi> listar_saidas(plataforma::PortasMidi& portas) {
  return listar([&] { return portas.contar_saidas(); }, [&](uint32_t id) { return portas.nome_saida(id); });
}

std::optional<PortaMidi> escolher_porta(const std::vector<PortaMidi>& lista, std::string_view dispositivo) {
  const std::string procurado = utf::minusculas(dispositivo);
  for (const auto& p : lista) {
    const std::string nome = utf::minusculas(p.nome);
    // List order decides, not the kind of match: a product port at id 0 is taken before a port at
    // id 1 that holds the device name.
    if (nome.find(procurado) != std::string::npos || nome.find(palavra_produto) != std::string::npos) return p;
  }
  return std::nullopt;
}

// A message of 0x7F7FBF is posted as 0x7F7FBF00: the status byte moves to bits 8 to 15 and the low
// byte is zero.
void callback_entrada(const comum::Emissor<EventoMidi>* instancia, uint32_t codigo, uint64_t param1,
                      uint64_t /*param2*/) {
  if (codigo != plataforma::mim_data || !instancia) return;
  (void)instancia->enviar(EventoMidi{static_cast<uint32_t>(param1 << 8)});
}

void passo_dispositivo(plataforma::PortasMidi* portas, const comum::Emissor<EventoMidi>& envio,
                       std::string_view dispositivo, ConexaoMidi& conexao, const InstanciaEntrada& instancia) {
  if (!portas) return;
  // Presence: any matching port counts, it is not compared with the open one.
  if (conectado(conexao) && !escolher_porta(listar_entradas(*portas), dispositivo)) reconectar(conexao);
  // After a drop just above, this test is false, so the search below runs in the same pass with a
  // freshly read list.
  if (conectado(conexao)) return;

  const auto porta = escolher_porta(listar_entradas(*portas), dispositivo);
  if (!porta) return;
  auto entrada = portas->abrir_entrada(porta->id, [instancia](uint32_t codigo, uint64_t p1, uint64_t p2) {
    callback_entrada(instancia.get(), codigo, p1, p2);
  });
  if (!entrada) return;  // for example the old handle of the port is still closing: the next wake retries

  // The output is optional: without one the link still counts as connected, and enviar_ping sends
  // nothing.
  std::shared_ptr<plataforma::SaidaMidi> saida;
  if (const auto s = escolher_porta(listar_saidas(*portas), dispositivo))
    if (auto aberta = portas->abrir_saida(s->id)) saida = std::move(*aberta);

  {
    // The fields change under one lock, so a reader cannot see the new input with an old name.
    std::lock_guard g(conexao.trava);
    conexao.entrada = *entrada;
    conexao.saida = std::move(saida);
    conexao.conectado = true;
    conexao.nome_porta = porta->nome;
  }
  // Announced before input starts, so item 1 precedes every message of the port.
  (void)envio.enviar(EventoMidi::conectado_agora());
  (void)(*entrada)->iniciar();
}

void thread_dispositivo(plataforma::Sistema sistema, comum::Emissor<EventoMidi> envio, std::string dispositivo,
                        std::shared_ptr<DespertarMidi> despertar, std::shared_ptr<ConexaoMidi> conexao,
                        InstanciaEntrada instancia) {
  try {
    for (;;) {
      {
        std::unique_lock g(despertar->trava);
        despertar->sinal.wait(g, [&] { return despertar->acordar; });
        // Cleared under the lock and before the pass, so a wake that arrives during the pass stays
        // set and causes another one.
        despertar->acordar = false;
        if (despertar->parar) return;
      }
      // Runs with the wake lock released, so despertar does not have to wait for ports to open.
      passo_dispositivo(sistema.midi.get(), envio, dispositivo, *conexao, instancia);
    }
  } catch (const std::exception& e) {
    anotar_falha(sistema, std::string("falha: thread midi: ") + e.what());
  } catch (...) {
    anotar_falha(sistema, "falha: thread midi");
  }
}

bool iniciar_thread_dispositivo(plataforma::Sistema sistema, comum::Emissor<EventoMidi> envio, std::string dispositivo,
                                std::shared_ptr<DespertarMidi> despertar, std::shared_ptr<ConexaoMidi> conexao,
                                InstanciaEntrada instancia) {
  try {
    std::thread(thread_dispositivo, std::move(sistema), std::move(envio), std::move(dispositivo), std::move(despertar),
                std::move(conexao), std::move(instancia))
        .detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace midi
