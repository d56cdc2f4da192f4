#pragma once
// Starting the update workers from the controller, and where the program is
// installed. The workers' results come back as the controller's events.
#include <optional>
#include <string>

#include "nucleo/controlador/estado.h"
#include "nucleo/http/http.h"
#include "nucleo/plataforma/registro.h"

namespace controlador {

// Where the workers fetch from: the build's manifest address unless a caller
// (a test) points them elsewhere.
struct ServicoAtualizacao {
  std::string endereco_manifesto;  // empty: the build's address
  http::Opcoes http;
};

// Starts the thread "verificar-atualizacao" unless a check runs or an update
// is downloading or installing. Neither worker starts while
// `sem_internet` holds.
void verificar_atualizacao(Controlador& c, bool manual, const ServicoAtualizacao& servico = {});

// Starts the thread "baixar-atualizacao" when an update is available, else a
// check asked for by the user.
void baixar_atualizacao(Controlador& c, const ServicoAtualizacao& servico = {});

// Check and download workers still running (they are detached).
int trabalhadores_atualizacao_vivos();

struct PastaInstalacao {
  std::string pasta;            // without a final backslash
  bool todos_usuarios = false;  // found under the machine-wide hive
  friend bool operator==(const PastaInstalacao&, const PastaInstalacao&) = default;
};

// The installer's InstallLocation: machine-wide before per-user, the 64-bit
// view before the 32-bit one; the first non-empty value wins.
std::optional<PastaInstalacao> pasta_instalacao(plataforma::Registro& registro);

}  // namespace controlador
