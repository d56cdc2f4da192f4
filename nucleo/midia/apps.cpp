/*
 * Matches player executables with media application ids in both directions, using one fixed table
 * of id fragments. From an executable, its fragments are sought in the id, then its bare name;
 * from an id that is not itself an .exe name, the first table row with a fragment in it gives the
 * executable.
 */
#include "nucleo/midia/apps.h"

#include <array>

#include "nucleo/comum/caminho.h"

namespace midia {
namespace {

using namespace std::string_view_literals;

struct Player {
  std::string_view exe;
  std::span<const std::string_view> fragmentos;
};

constexpr std::array edge{"msedge"sv};
constexpr std::array chrome{"chrome"sv};
constexpr std::array firefox{"308046b0af4a39cb"sv, "firefox"sv};
constexpr std::array spotify{"spotify"sv};
constexpr std::array zune{"zunemusic"sv};

// In the order exe_do_app tries them.
constexpr std::array<Player, 6> players{{
    {"firefox.exe", firefox},
    {"msedge.exe", edge},
    {"chrome.exe", chrome},
    {"music.ui.exe", zune},
    {"microsoft.media.player.exe", zune},
    {"spotify.exe", spotify},
}};

bool algum_ocorre(std::span<const std::string_view> fragmentos, std::string_view id) {
  for (std::string_view f : fragmentos)
    if (id.find(f) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::span<const std::string_view> fragmentos_app(std::string_view exe) {
  for (const Player& p : players)
    if (p.exe == exe) return p.fragmentos;
  return {};
}

// "vlc.exe" has no table row, so its stem "vlc" is sought in the id. An empty stem, from "" or
// ".exe", is refused because it would be found in every id.
bool app_corresponde(std::string_view exe, std::string_view id_app) {
  if (algum_ocorre(fragmentos_app(exe), id_app)) return true;
  std::string_view tronco = exe;
  if (tronco.ends_with(".exe")) tronco.remove_suffix(4);
  return !tronco.empty() && id_app.find(tronco) != std::string_view::npos;
}

std::optional<std::string> exe_do_app(std::string_view id_app) {
  if (id_app.empty()) return std::nullopt;
  if (id_app.ends_with(".exe")) return caminho::nome(id_app);
  // The first matching row wins: "zunemusic" alone gives "music.ui.exe", not the later row with
  // the same fragments.
  for (const Player& p : players)
    if (algum_ocorre(p.fragmentos, id_app)) return std::string(p.exe);
  return std::nullopt;
}

}  // namespace midia
