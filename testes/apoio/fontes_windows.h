#pragma once
// A simulated Windows font folder for tests: Debian's fonts linked under the
// file names the program's font table and fallback list ask for.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/comum/ids.h"
#include "nucleo/letra/fontes.h"
#include "plataforma/simulada/ambiente_simulado.h"
#include "plataforma/simulada/arquivos_simulados.h"

namespace apoio {

namespace fs = std::filesystem;

inline const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";

// What stands for each Windows font; names not listed are missing.
inline std::vector<std::pair<std::string, fs::path>> fontes_padrao() {
  return {
      {"bahnschrift.ttf", dejavu / "DejaVuSans-Bold.ttf"},  // no variation axis
      {"segoeuib.ttf", dejavu / "DejaVuSans-Bold.ttf"},
      {"malgunbd.ttf", dejavu / "DejaVuSans.ttf"},                       // has Hebrew, no CJK
      {"msyhbd.ttc", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},  // CJK collection
      {"impact.ttf", "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"},
      {"georgiaz.ttf", dejavu / "DejaVuSerif-BoldItalic.ttf"},
  };
}

struct PastaFontes {
  std::shared_ptr<plataforma::simulada::AmbienteSimulado> ambiente =
      std::make_shared<plataforma::simulada::AmbienteSimulado>();
  std::shared_ptr<plataforma::simulada::ArquivosSimulados> arquivos;
  fs::path raiz;

  // The fonts go to <windir>\Fonts; WINDIR is left unset for "C:\Windows".
  explicit PastaFontes(const std::string& windir = "C:\\Windows",
                       const std::vector<std::pair<std::string, fs::path>>& fontes = fontes_padrao()) {
    raiz = fs::temp_directory_path() / ("pravex-fontes-" + ids::hex_aleatorio(6));
    arquivos = std::make_shared<plataforma::simulada::ArquivosSimulados>(raiz);
    if (windir != "C:\\Windows") ambiente->definir("WINDIR", windir);
    const auto pasta = arquivos->no_disco(windir + "\\Fonts");
    fs::create_directories(pasta);
    for (const auto& [nome, origem] : fontes) fs::create_symlink(origem, pasta / nome);
  }
  ~PastaFontes() {
    std::error_code ec;
    fs::remove_all(raiz, ec);
  }
  fs::path no_disco(const std::string& nome) const { return arquivos->no_disco(pasta() + "\\" + nome); }
  std::string pasta() const {
    auto w = ambiente->obter("WINDIR");
    return (w ? *w : std::string("C:\\Windows")) + "\\Fonts";
  }
  letra::CacheFontes cache() const { return letra::CacheFontes(ambiente, arquivos); }
};

}  // namespace apoio
