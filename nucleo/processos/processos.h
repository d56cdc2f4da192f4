#pragma once
// A process as the program names it: its executable path, its lower-case
// executable name and its application identity.
#include <cstdint>
#include <optional>
#include <string>

#include "nucleo/plataforma/processos.h"

namespace processos {

std::optional<std::string> caminho_exe(plataforma::Processos& p, uint32_t pid);
// The path cut after its last separator, lower-cased (full Unicode mapping).
std::optional<std::string> nome_exe(plataforma::Processos& p, uint32_t pid);
// The lower-case exe name, or "minecraft.java", "runelite.java", "fivem.gta"
// for programs that run in a shared runtime or under a launcher.
std::string identidade_app(plataforma::Processos& p, uint32_t pid, const std::string& nome);
// The pure part of identidade_app, given the command line when it was read.
std::string identidade_de(const std::string& nome, const std::optional<std::string>& linha_comando);

}  // namespace processos
