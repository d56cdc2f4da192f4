#pragma once
// The serial display worker, the thread "display-usb": finds the display's
// port, opens it at 921600 baud, proves with a greeting that the display
// firmware answers, then keeps it fed with its settings, the state and the
// cover, and searches again when the display is unplugged or falls silent.
// It reaches the controller only through the callbacks it is given, and
// tells what it is doing in EstadoDisplay::status.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nucleo/display/estado.h"
#include "nucleo/display/mensagens.h"
#include "nucleo/mensagens/mensagens.h"
#include "nucleo/plataforma/serial.h"
#include "nucleo/plataforma/sistema.h"

namespace display {

// What the worker is handed: the shared record, the services (clock, serial
// ports, files for the error log), and the controller's callbacks.
struct Chamadas {
  mensagens::FuncaoEstadoDisplay pedir_estado;  // "get_display", at most 5 s
  std::function<void()> avisar;                 // the status changed
  mensagens::FuncaoCapaDisplay pedir_capa;      // "get_capa_display", at most 5 s
};

// The serial display as the controller holds it: the worker's shared record
// and the callbacks it is started with.
struct DisplayUsb {
  std::shared_ptr<EstadoDisplay> estado;
  mensagens::FuncaoEstadoDisplay pedir_estado;
  mensagens::FuncaoCapaDisplay pedir_capa;
  std::function<void()> notificar_status;
};

// The body of the thread "display-usb": runs executar, catching whatever
// escapes it (logged as "falha: "), then drops what it holds.
void thread_display(std::shared_ptr<EstadoDisplay> estado, plataforma::Sistema sistema, Chamadas chamadas);
// Starts that thread; the caller may detach it.
std::thread iniciar_thread(std::shared_ptr<EstadoDisplay> estado, plataforma::Sistema sistema, Chamadas chamadas);

// The worker loop; returns only after a stop request.
void executar(EstadoDisplay& estado, const plataforma::Sistema& sistema, const Chamadas& chamadas);

// Stop request and wake-up, as the controller gives them at shutdown.
void pedir_parada(EstadoDisplay& estado);
bool deve_parar(EstadoDisplay& estado);
// Sleeps at most `tempo` (rounded up to whole milliseconds); returns early
// when `despertador` changes or a stop is requested.
void esperar(EstadoDisplay& estado, plataforma::Relogio& relogio, std::chrono::nanoseconds tempo);
// Sets the given keys of the status and calls `avisar` (outside the lock)
// only when something changed.
void publicar_status(EstadoDisplay& estado, const std::function<void()>& avisar,
                     const std::vector<std::pair<std::string, json::Valor>>& chaves);

// From position `desde`, the next candidate that did not fail the greeting
// before, or that is the remembered port (tried at every search).
std::optional<std::size_t> proxima_porta(const std::vector<std::string>& candidatos, std::size_t desde,
                                         const std::set<std::string>& sem_resposta, const std::string& ultima);

// An open port with its read buffer and line buffer.
struct Porta {
  std::unique_ptr<plataforma::PortaSerial> handle;
  std::string nome;
  BufferLinhas linhas;
};
struct ErroPorta {
  std::string texto;  // for the error log
  int codigo = 0;     // the system's error code; 0 when there is none
};
// Writes every byte.
std::expected<void, ErroPorta> escrever_porta(Porta& porta, std::string_view bytes);
// One read of up to 8192 bytes (none is a normal result).
std::expected<std::vector<uint8_t>, ErroPorta> ler_porta(Porta& porta);
void fechar_porta(Porta& porta);

}  // namespace display
