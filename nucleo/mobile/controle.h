#pragma once
// The phone bridge's switch and connect button, on the controller (UI thread).
namespace controlador {
struct Controlador;
}

namespace mobile {

// Flips the setting `mobile`, saves it, and switches the bridge to match.
void alternar(controlador::Controlador& c);
// With `mobile` on, opens the pairing window unless a phone is connected;
// with it off, switches it on (which opens the window).
void ligar(controlador::Controlador& c);

}  // namespace mobile
