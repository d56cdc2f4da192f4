#pragma once
// The controller's calls into the MIDI link, the update threads and the
// phone bridge, held as callables so that the controller builds and runs
// before those modules are linked in (each starts as a no-op) and so that
// tests can watch them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/midi/conexao.h"

namespace controlador {

struct Controlador;

struct LocalInstalacao {
  std::string pasta;
  bool todos_usuarios = false;
};

struct AcoesExternas {
  // MIDI link.
  std::function<void(Controlador&)> enviar_ping = [](Controlador&) {};
  std::function<void(Controlador&)> reconectar = [](Controlador&) {};
  // Closes ports already taken out of the shared connection record.
  std::function<void(std::shared_ptr<plataforma::EntradaMidi>, std::shared_ptr<plataforma::SaidaMidi>)> fechar_portas =
      [](std::shared_ptr<plataforma::EntradaMidi>, std::shared_ptr<plataforma::SaidaMidi>) {};
  // Starts the thread "midi"; false when it could not be started.
  std::function<bool(Controlador&)> iniciar_thread_midi = [](Controlador&) { return false; };
  // "PRAVEX SOLO", "PRAVEX DUO" or "PRAVEX TRIO" while connected, else
  // "PRAVEX Pocket" while a phone is connected, else nothing.
  std::function<std::optional<std::string>(Controlador&)> modelo_controle = [](Controlador&) {
    return std::optional<std::string>{};
  };
  // Update threads.
  std::function<void(Controlador&, bool manual)> verificar_atualizacao = [](Controlador&, bool) {};
  std::function<std::optional<LocalInstalacao>(Controlador&)> pasta_instalacao = [](Controlador&) {
    return std::optional<LocalInstalacao>{};
  };
  // The running executable's folder, when it can be found.
  std::function<std::optional<std::string>(Controlador&)> pasta_executavel = [](Controlador&) {
    return std::optional<std::string>{};
  };
  // Phone bridge. iniciar_ponte switches it on and, when a phone is
  // trusted, starts it and notifies.
  std::function<void(Controlador&)> iniciar_ponte = [](Controlador&) {};
  std::function<void(Controlador&)> abrir_procura = [](Controlador&) {};
  std::function<void(Controlador&)> parar_ponte = [](Controlador&) {};
  // Serial display worker (thread "display-usb").
  std::function<void(Controlador&)> iniciar_thread_display = [](Controlador&) {};
};

}  // namespace controlador
