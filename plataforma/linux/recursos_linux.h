#pragma once
// Executables as the desktop shows them. A Linux program has no version
// resource and no embedded icons: its description is the Name of its
// desktop entry, else the application.name of the stream it plays, and its
// icon is the stream's application.icon_name or the entry's Icon, from the
// XDG icon theme (PNG or SVG), drawn at the size asked.
//
//   Windows                          Linux
//   FileDescription of the version   desktop entry Name (by the streams'
//                                    application.id and the like, then the
//                                    executable), else application.name
//   icon 0 of the executable         the Icon of the desktop entry its
//                                    media player names, else
//                                    application.icon_name, else Icon
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/recursos_exe.h"

namespace plataforma::nativo {

// What the sound server's streams say of the programs behind them, by
// executable path; the sessions' enumeration writes it, the names read it.
class NomesApps {
 public:
  struct Dica {
    std::string nome_app;               // application.name
    std::string icone;                  // application.icon_name
    std::vector<std::string> entradas;  // desktop entry ids the stream names
    bool tocando = false;               // not corked
    uint32_t indice = 0;                // the stream's; a newer stream is greater
  };
  // The streams of one sink as just enumerated, replacing that sink's.
  void anotar(uint32_t saida, std::vector<std::pair<std::string, Dica>> fluxos);
  // The stream of the executable that plays (the newest one when several
  // do, else the newest), none when it has none.
  std::optional<Dica> dica(const std::string& caminho) const;

  // The desktop entry a media player on the bus names for itself, by its
  // bus name, for the executable it runs (python3 for many); gone with the
  // player. The newest player of an executable wins.
  void anotar_tocador(const std::string& nome_bus, const std::string& caminho, const std::string& entrada);
  void esquecer_tocador(const std::string& nome_bus);
  std::optional<std::string> entrada_tocador(const std::string& caminho) const;

 private:
  mutable std::mutex trava_;
  std::map<uint32_t, std::vector<std::pair<std::string, Dica>>> por_saida_;
  struct Tocador {
    std::string nome_bus, caminho, entrada;
  };
  std::vector<Tocador> tocadores_;  // oldest first
};

// The application a stream names for itself, by the ids it gives
// (application.id and the like), when that is not its executable's own: the
// desktop entry found by one of them (its file stands for it), else the
// first id itself ("<executable path>#<id>" stands for it). None when the
// stream gives no id or its entry is the executable's.
struct AppPropriaFluxo {
  std::string id, caminho;
};
std::optional<AppPropriaFluxo> app_propria(const std::vector<std::string>& ids, const std::string& exe);

class RecursosExeLinux final : public RecursosExe {
 public:
  explicit RecursosExeLinux(std::shared_ptr<const NomesApps> nomes) : nomes_(std::move(nomes)) {}
  // A version resource holding the name as FileDescription; null when
  // nothing names the program.
  std::shared_ptr<InfoVersao> info_versao(const std::string& caminho) override;
  std::shared_ptr<Icone> extrair_icone(const std::string& caminho, uint32_t d) override;
  std::optional<std::vector<uint8_t>> desenhar_icone(const Icone& icone, uint32_t n,
                                                     std::optional<uint32_t> fundo) override;

  // The name and the icon's file as the two calls above find them.
  std::optional<std::string> nome(const std::string& caminho) const;
  std::optional<std::string> arquivo_icone(const std::string& caminho, uint32_t d) const;

 private:
  std::shared_ptr<const NomesApps> nomes_;
};

}  // namespace plataforma::nativo
