/*
 * Derives a process's path, lower-case name and application identity from its pid through the
 * platform's process service. The identity step reads the command line only for Java runtimes,
 * then leaves the decision to a function that works on strings alone.
 */
#include "nucleo/processos/processos.h"

#include "nucleo/comum/caminho.h"
#include "nucleo/comum/utf.h"

namespace processos {

std::optional<std::string> caminho_exe(plataforma::Processos& p, uint32_t pid) {
  auto c = p.caminho_imagem(pid);
  if (!c || c->empty()) return std::nullopt;
  return c;
}

std::optional<std::string> nome_exe(plataforma::Processos& p, uint32_t pid) {
  auto c = caminho_exe(p, pid);
  if (!c) return std::nullopt;
  return utf::minusculas(caminho::nome(*c));
}

// The comparisons are case-sensitive, so nome must already be lower-case, as nome_exe returns it.
std::string identidade_de(const std::string& nome, const std::optional<std::string>& linha_comando) {
  if (nome.empty()) return {};
  if (nome == "java.exe" || nome == "javaw.exe") {
    if (!linha_comando) return nome;
    const auto l = utf::minusculas(*linha_comando);
    if (l.find("minecraft") != std::string::npos || l.find("lunarclient") != std::string::npos ||
        l.find("badlion") != std::string::npos)
      return "minecraft.java";
    if (l.find("runelite") != std::string::npos) return "runelite.java";
    return nome;
  }
  // A name such as "fivem_b1_gtaprocess.exe" becomes "fivem.gta", so the part that varies between
  // builds does not change the identity.
  if (nome.starts_with("fivem_") && nome.ends_with(".exe") && nome.find("gtaprocess") != std::string::npos)
    return "fivem.gta";
  return nome;
}

std::string identidade_app(plataforma::Processos& p, uint32_t pid, const std::string& nome) {
  const bool java = nome == "java.exe" || nome == "javaw.exe";
  auto linha = java ? p.linha_comando(pid) : std::nullopt;
  if (linha && linha->empty()) linha.reset();  // an empty command line was not read
  return identidade_de(nome, linha);
}

}  // namespace processos
