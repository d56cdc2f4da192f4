/*
 * Builds a throwaway folder tree and points three process-wide XDG variables at it for as long as
 * the object lives. Entries and icons are then written into that tree as a test asks for them, and
 * each new icon also rewrites the theme index from the sizes seen so far. Since the environment is
 * shared, objects that overlap must end in reverse order, or the later one puts back the folders
 * of the earlier.
 */
#pragma once
// Private XDG data and config folders for a test: desktop entries and a
// hicolor icon theme of the test's own, found through XDG_DATA_DIRS; the
// variables are put back when it ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "nucleo/apps/icones.h"
#include "nucleo/comum/ids.h"

namespace apoio {

class DadosXdg {
 public:
  DadosXdg() : raiz_(std::filesystem::temp_directory_path() / ("pravex-xdg-" + ids::hex_aleatorio(6))) {
    std::filesystem::create_directories(raiz_ / "dados" / "applications");
    std::filesystem::create_directories(raiz_ / "config");
    // This folder is not created here, so only the data folder below supplies entries and icons.
    definir("XDG_DATA_HOME", (raiz_ / "casa").string());
    definir("XDG_DATA_DIRS", (raiz_ / "dados").string());
    definir("XDG_CONFIG_HOME", (raiz_ / "config").string());
  }
  ~DadosXdg() {
    for (const auto& [nome, valor] : antes_)
      if (valor)
        ::setenv(nome.c_str(), valor->c_str(), 1);
      else
        ::unsetenv(nome.c_str());
    std::error_code ec;
    std::filesystem::remove_all(raiz_, ec);
  }
  DadosXdg(const DadosXdg&) = delete;
  DadosXdg& operator=(const DadosXdg&) = delete;

  // applications/<id>.desktop with these lines after the group header.
  void entrada(const std::string& id, const std::string& linhas) {
    std::ofstream(raiz_ / "dados" / "applications" / (id + ".desktop")) << "[Desktop Entry]\n" << linhas;
  }

  // A square PNG of one colour (0xRRGGBB) as hicolor/<n>x<n>/apps/<nome>.png.
  void icone(const std::string& nome, uint32_t n, uint32_t cor) {
    const std::string pasta = std::to_string(n) + "x" + std::to_string(n) + "/apps";
    std::filesystem::create_directories(raiz_ / "dados" / "icons" / "hicolor" / pasta);
    ImagemRgba im;
    im.largura = im.altura = n;
    // Each cast keeps the low byte: 0xFF8000 gives 255, 128, 0, then opaque alpha.
    for (uint32_t i = 0; i < n * n; ++i)
      im.pixels.insert(im.pixels.end(), {static_cast<uint8_t>(cor >> 16), static_cast<uint8_t>(cor >> 8),
                                         static_cast<uint8_t>(cor), 255});
    const auto png = apps::codificar_png(im);
    std::ofstream(raiz_ / "dados" / "icons" / "hicolor" / pasta / (nome + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    pastas_[pasta] = n;
    // Opening truncates the index, so it is written whole from the map; a repeated size stays
    // listed once. Size 48 yields the section [48x48/apps] with Size=48.
    std::ofstream t(raiz_ / "dados" / "icons" / "hicolor" / "index.theme");
    t << "[Icon Theme]\nName=Hicolor\nDirectories=";
    for (auto it = pastas_.begin(); it != pastas_.end(); ++it) t << (it == pastas_.begin() ? "" : ",") << it->first;
    t << "\n";
    for (const auto& [p, tam] : pastas_) t << "\n[" << p << "]\nSize=" << tam << "\nType=Fixed\n";
  }

  std::filesystem::path raiz() const { return raiz_; }

 private:
  void definir(const std::string& nome, const std::string& valor) {
    const char* v = std::getenv(nome.c_str());
    // Copied before setenv can invalidate the pointer; emplace keeps the first value saved for a
    // name, and nullopt marks one that was unset.
    antes_.emplace(nome, v ? std::optional<std::string>(v) : std::nullopt);
    ::setenv(nome.c_str(), valor.c_str(), 1);
  }

  std::filesystem::path raiz_;
  std::map<std::string, std::optional<std::string>> antes_;
  std::map<std::string, uint32_t> pastas_;
};

}  // namespace apoio
