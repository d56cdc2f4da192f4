#pragma once
// What the desktop knows of its programs: desktop entries (Name, Icon, Exec)
// found in the XDG data folders, and icons found in the XDG icon theme (the
// active theme, the themes it inherits, then hicolor, then pixmaps). Every
// lookup reads the environment of this process when it runs, so a private
// XDG_DATA_DIRS (as tests give) is honoured.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma::nativo::xdg {

struct EntradaDesktop {
  std::string id;  // the file id, "firefox-esr" for firefox-esr.desktop
  std::filesystem::path arquivo;
  std::string nome;   // Name in the user's language when the entry has it
  std::string icone;  // an icon name of the theme, or an absolute path
  std::string exec, try_exec;
  bool terminal = false;
  bool oculta = false;  // NoDisplay: not one of the desktop's applications to offer
};

// XDG_DATA_HOME (else ~/.local/share), then XDG_DATA_DIRS (else
// /usr/local/share:/usr/share), in that order of precedence.
std::vector<std::filesystem::path> pastas_dados();

// The [Desktop Entry] group of a file; none when it is not an application
// entry or is hidden.
std::optional<EntradaDesktop> ler_entrada(const std::filesystem::path& arquivo, std::string_view id);
// By file id, with or without ".desktop"; the first data folder that has it.
std::optional<EntradaDesktop> entrada_por_id(std::string_view id);
// The entry whose file id, Exec program or TryExec program is this
// executable's file name (the file id is preferred); entries the desktop
// does not show (NoDisplay) do not stand for an executable.
std::optional<EntradaDesktop> entrada_por_executavel(std::string_view exe);

// The program and arguments of the entry's Exec as the desktop starts it:
// quoting undone, field codes for files and URLs left out, %i, %c and %k
// expanded. Empty when the line cannot be parsed.
std::vector<std::string> argumentos_exec(const EntradaDesktop& e);

// The file of an icon at about `tamanho` pixels: a PNG or SVG of the theme's
// directory closest in size (the active theme, Adwaita when none is named,
// then hicolor), else a PNG, SVG or XPM of the pixmaps folder; an absolute
// path is taken as it is.
std::optional<std::filesystem::path> arquivo_icone(std::string_view nome, int tamanho);

}  // namespace plataforma::nativo::xdg
