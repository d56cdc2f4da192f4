#pragma once
// What the user sees of an application: its friendly name (a table of
// well-known programs, else the executable's description, else a name made
// from the file name), its label in the chooser, and the executable behind
// an "app:" target.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "nucleo/audio/motor.h"
#include "nucleo/json/valores.h"
#include "nucleo/plataforma/recursos_exe.h"

namespace apps {

// Executable path -> description, read once per path for the run; the lock
// is held for the whole read so that concurrent callers wait for each other.
class CacheDescricoes {
 public:
  std::optional<std::string> obter(plataforma::RecursosExe& r, const std::string& caminho);

 private:
  std::mutex trava_;
  std::map<std::string, std::optional<std::string>> mapa_;
};
// The process-wide cache.
CacheDescricoes& cache_descricoes();

// The configuration's two maps by application identity, as its document
// holds them (the caller takes them from config.json's accessors): `nomes`,
// the friendly names, and `caminhos`, the executables. A member that is no
// text, or is empty, counts as absent; anything but an object as empty.
struct MapasApps {
  const json::Valor& nomes;
  const json::Valor& caminhos;
};

// The well-known applications' friendly names by identity.
std::optional<std::string> nome_conhecido(const std::string& identidade);
std::optional<std::string> descricao_arquivo(plataforma::RecursosExe& r, CacheDescricoes& cache,
                                             const std::string& caminho);
std::string nome_amigavel(plataforma::RecursosExe& r, CacheDescricoes& cache, const std::string& identidade,
                          const std::optional<std::string>& caminho);
// "#sistema" gives "Sons do sistema"; otherwise a final ".exe" goes and the
// first character is upper-cased.
std::string nome_de_exe(const std::string& nome);
// nomes[chave] when it is a non-empty text, else the key; lower-cased.
std::string nome_exibicao_app(const MapasApps& mapas, const std::string& chave);
// The chooser label; made unique through `usados`, with "   ♪" for an
// application that has an audio session.
std::string rotulo_app(std::unordered_set<std::string>& usados, const std::set<std::string>& com_audio,
                       const MapasApps& mapas, const std::string& identidade);
// The executable behind an "app:" target: the configuration's `caminhos`,
// else the engine's, with the launchers of shared-runtime programs preferred.
std::optional<std::string> caminho_exe_alvo(const MapasApps& mapas, const audio::MotorAudio& motor,
                                            const std::string& alvo);

}  // namespace apps
