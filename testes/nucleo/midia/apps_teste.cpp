/*
 * Checks how media session ids and executable names are matched to each other, using plain string
 * tables. An id that is a path or an executable name yields its last part, and other ids are
 * recognised by known fragments. The comparison in the other direction also accepts the
 * executable's stem inside the id.
 */
#include <gtest/gtest.h>

#include "nucleo/midia/apps.h"

namespace {

// An id with no known fragment gives nullopt instead of a made-up executable name, as the photos
// row shows.
TEST(ExeDoApp, Casos) {
  struct Caso {
    const char* id;
    std::optional<std::string> exe;
  };
  const Caso casos[] = {
      {"", std::nullopt},
      {"c:\\program files\\vlc\\vlc.exe", "vlc.exe"},
      {"/opt/jogos/bin/jogo.exe", "jogo.exe"},  // cut at either separator
      {"spotify.exe", "spotify.exe"},
      {"308046b0af4a39cb", "firefox.exe"},
      {"microsoft.zunemusic_8wekyb3d8bbwe!microsoft.zunemusic", "music.ui.exe"},
      {"msedge", "msedge.exe"},
      {"chrome", "chrome.exe"},
      {"spotifyab.spotifymusic_zpdnekdrzrea0!spotify", "spotify.exe"},
      // firefox comes first in the order even when chrome also occurs
      {"chrome.firefox.app", "firefox.exe"},
      {"microsoft.windows.photos_8wekyb3d8bbwe!app", std::nullopt},
  };
  for (const Caso& c : casos) EXPECT_EQ(midia::exe_do_app(c.id), c.exe) << c.id;
}

// The stem is the name without ".exe": "vlc.exe" is searched for as "vlc". "minecraft.java" has no
// such ending and is used whole. An empty stem has to be refused outright, since an empty string
// occurs in every id.
TEST(AppCorresponde, Casos) {
  struct Caso {
    const char* exe;
    const char* id;
    bool esperado;
  };
  const Caso casos[] = {
      {"spotify.exe", "spotify.exe", true},  // stem "spotify"
      {"vlc.exe", "vlc", true},
      {"minecraft.java", "org.minecraft.java.launcher", true},
      {"firefox.exe", "308046b0af4a39cb", true},
      {"microsoft.media.player.exe", "microsoft.zunemusic_8wekyb3d8bbwe!microsoft.zunemusic", true},
      {"chrome.exe", "msedge", false},
      {"vlc.exe", "VLC", false},        // case-sensitive
      {".exe", "qualquer.exe", false},  // empty stem matches nothing
      {"", "spotify.exe", false},
  };
  for (const Caso& c : casos) EXPECT_EQ(midia::app_corresponde(c.exe, c.id), c.esperado) << c.exe << " / " << c.id;
}

TEST(FragmentosApp, TabelaDosPlayers) {
  EXPECT_EQ(midia::fragmentos_app("firefox.exe").size(), 2u);
  EXPECT_EQ(midia::fragmentos_app("music.ui.exe")[0], "zunemusic");
  // A player without an entry gets an empty list, so index 0 may be read only for listed players.
  EXPECT_TRUE(midia::fragmentos_app("vlc.exe").empty());
}

}  // namespace
