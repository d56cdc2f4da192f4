#pragma once
// The phone bridge's switch and connect button: they join the setting, its
// saving and the bridge, so they live with the controller (UI thread).
namespace controlador {

struct Controlador;

// Flips the setting `mobile`, saves it, and switches the bridge to match.
void alternar_celular(Controlador& c);
// With `mobile` on, opens the pairing window unless a phone is connected;
// with it off, switches it on (which opens the window).
void ligar_celular(Controlador& c);

}  // namespace controlador
