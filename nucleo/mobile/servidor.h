#pragma once
// Switching the phone bridge's service on and off: the pairing window, the
// UDP discovery responder, the TCP listener and one thread per phone. These
// run on the UI thread, except where said.
#include "nucleo/mobile/ponte.h"

namespace mobile {

// Opens (or reopens) the pairing window with a new PIN for 30 s, starting
// the bridge when needed, then notifies. Also the controller's start-up task
// when no phone is trusted yet.
void abrir_procura(const PonteCelular& ponte);
// Opens both sockets and starts the serving threads; true when the bridge
// serves afterwards (at once when it already does).
bool iniciar(const PonteCelular& ponte);
// Switches the bridge off and drops the connected phone.
void parar(const PonteCelular& ponte);
// Stops serving (the threads end at their next test) and notifies; any thread.
void parar_descoberta(const PonteCelular& ponte);
// The start-up task for paired phones: switches the bridge on and, when a
// phone is trusted, starts it and notifies.
void iniciar_confiaveis(const PonteCelular& ponte);

// 10/8, 127/8, 172.16/12, 192.168/16, 169.254/16, ::1, fe80::/10, fc00::/7.
bool endereco_local(const plataforma::EnderecoRede& e);

}  // namespace mobile
