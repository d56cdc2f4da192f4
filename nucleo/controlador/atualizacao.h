#pragma once
// Starting the update workers from the controller. The workers' results
// come back as the controller's events.
#include <optional>
#include <string>

#include "controlador/estado.h"
#include "http/http.h"

namespace controlador {

// Where the workers fetch from: the build's manifest address unless a caller
// (a test) points them elsewhere.
struct ServicoAtualizacao {
  std::string endereco_manifesto;  // empty: the build's address
  http::Opcoes http;
};

// Starts the thread "verificar-atualizacao" unless a check runs or an update
// is downloading or installing.
void verificar_atualizacao(Controlador& c, bool manual, const ServicoAtualizacao& servico = {});

// Starts the thread "baixar-atualizacao" when an update is available, else a
// check asked for by the user.
void baixar_atualizacao(Controlador& c, const ServicoAtualizacao& servico = {});

}  // namespace controlador
