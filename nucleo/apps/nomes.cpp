/*
 * Finds the name to show for an application and the executable path behind a target. A friendly
 * name comes from a fixed table first, then from the file's version description, read through a
 * locked cache, and at last from the executable name itself. Labels and sort keys do not repeat
 * that search: they read the configuration's maps and fall back to the identity when nothing is
 * stored.
 */
#include "nucleo/apps/nomes.h"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "nucleo/canais/alvo.h"
#include "nucleo/comum/utf.h"

namespace apps {

namespace {

// Matched exactly, so keys are lower-case identities; some, such as "minecraft.java", are derived
// ones and not file names. An entry here wins over the file's own description.
constexpr std::array<std::pair<std::string_view, std::string_view>, 42> conhecidos = {{
    {"minecraft.java", "Minecraft"},
    {"runelite.java", "RuneLite"},
    {"minecraft.windows.exe", "Minecraft (Bedrock)"},
    {"minecraftlauncher.exe", "Minecraft Launcher"},
    {"fortniteclient-win64-shipping.exe", "Fortnite"},
    {"valorant-win64-shipping.exe", "VALORANT"},
    {"league of legends.exe", "League of Legends"},
    {"leagueclientux.exe", "League of Legends (cliente)"},
    {"robloxplayerbeta.exe", "Roblox"},
    {"fivem.gta", "FiveM (GTA V)"},
    {"gta5.exe", "GTA V"},
    {"gta5_enhanced.exe", "GTA V"},
    {"cs2.exe", "Counter-Strike 2"},
    {"dota2.exe", "Dota 2"},
    {"r5apex.exe", "Apex Legends"},
    {"r5apex_dx12.exe", "Apex Legends"},
    {"rustclient.exe", "Rust"},
    {"eldenring.exe", "Elden Ring"},
    {"rdr2.exe", "Red Dead Redemption 2"},
    {"overwatch.exe", "Overwatch 2"},
    {"genshinimpact.exe", "Genshin Impact"},
    {"rocketleague.exe", "Rocket League"},
    {"pubg-win64-shipping.exe", "PUBG"},
    {"tslgame.exe", "PUBG"},
    {"deadbydaylight-win64-shipping.exe", "Dead by Daylight"},
    {"palworld-win64-shipping.exe", "Palworld"},
    {"cod.exe", "Call of Duty"},
    {"fc25.exe", "EA SPORTS FC 25"},
    {"fc26.exe", "EA SPORTS FC 26"},
    {"chrome.exe", "Google Chrome"},
    {"msedge.exe", "Microsoft Edge"},
    {"firefox.exe", "Firefox"},
    {"spotify.exe", "Spotify"},
    {"discord.exe", "Discord"},
    {"whatsapp.exe", "WhatsApp"},
    {"whatsapp.root.exe", "WhatsApp"},
    {"steam.exe", "Steam"},
    {"obs64.exe", "OBS Studio"},
    {"vlc.exe", "VLC"},
    {"ms-teams.exe", "Microsoft Teams"},
    {"zoom.exe", "Zoom"},
    {"msedgewebview2.exe", "Edge WebView2"},
}};

// Executables whose stored paths stand for a derived identity, preferred first.
const std::map<std::string_view, std::vector<std::string_view>> lancadores = {
    {"minecraft.java",
     {"minecraftlauncher.exe", "minecraft.exe", "lunar client.exe", "badlion client.exe", "tlauncher.exe"}},
    {"runelite.java", {"runelite.exe"}},
    {"fivem.gta", {"fivem.exe"}},
};

constexpr std::size_t max_descricao = 40;

// A fixed ASCII set, independent of the locale. Bytes of multi-byte UTF-8 characters are 0x80 or
// more, so trimming cannot split one.
bool branco(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string aparar(std::string s) {
  while (!s.empty() && branco(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && branco(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// A description can exist and still be no use as a name. One that contains "shipping" is refused
// so that nome_amigavel falls back to the executable name, where the suffix can be cut off. The
// limit counts characters, not bytes, so accents cost nothing extra.
bool descricao_usavel(const std::string& d) {
  if (utf::contar_caracteres(d) > max_descricao) return false;
  for (char16_t c : utf::para_utf16(d))
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (d.find("FileVer") != std::string::npos) return false;
  return utf::minusculas(d).find("shipping") == std::string::npos;
}

bool separador(char c) { return c == ' ' || c == '-' || c == '_'; }

// "Game-Win64-Shipping" -> "Game": an engine's build-type suffix goes.
std::string sem_sufixo_motor(const std::string& nome) {
  const auto baixo = utf::minusculas(nome);
  // Lower-casing ASCII keeps byte positions; bail out when it did not.
  if (baixo.size() != nome.size() || !baixo.ends_with("shipping")) return nome;
  // For "Game-Win64-Shipping" (19 bytes) `fim` goes 11, then 10 without the hyphen, 5 without
  // "Win64" and 4 without the second hyphen, leaving "Game". The platform part is optional:
  // "Game-Shipping" gives "Game" too.
  std::size_t fim = nome.size() - 8;
  if (fim > 0 && separador(nome[fim - 1])) --fim;
  for (std::string_view plataforma : {"win64", "win32", "wingdk"}) {
    if (std::string_view(baixo).substr(0, fim).ends_with(plataforma)) {
      fim -= plataforma.size();
      break;
    }
  }
  if (fim > 0 && separador(nome[fim - 1])) --fim;
  // A name that is nothing but suffix, such as "Win64-Shipping", is kept whole rather than
  // emptied.
  return fim == 0 ? nome : nome.substr(0, fim);
}

// Missing, non-text and empty values all count as not stored. The result points into `mapa`, so it
// must not be used after that entry changes.
const json::Valor* texto_em(const json::Valor& mapa, const std::string& chave) {
  const auto* v = json::membro(mapa, chave);
  return v && v->is_string() && !v->get_ref<const std::string&>().empty() ? v : nullptr;
}

}  // namespace

std::optional<std::string> CacheDescricoes::obter(plataforma::RecursosExe& r, const std::string& caminho) {
  if (caminho.empty()) return std::nullopt;
  // Held through the file reading as well, so threads asking for the same path do not read it
  // twice.
  std::lock_guard g(trava_);
  if (auto it = mapa_.find(caminho); it != mapa_.end()) return it->second;
  std::optional<std::string> resultado;
  if (auto info = r.info_versao(caminho)) {
    auto trad = info->consultar("\\VarFileInfo\\Translation");
    if (trad && trad->size() >= 4) {
      // Two little-endian 16-bit numbers, of which only the first pair in the block is used: bytes
      // 09 04 B0 04 give 0x0409 and 0x04B0, so the block queried below is "040904b0".
      const unsigned idioma = (*trad)[0] | ((*trad)[1] << 8);
      const unsigned pagina = (*trad)[2] | ((*trad)[3] << 8);
      auto d = info->consultar(fmt::format("\\StringFileInfo\\{:04x}{:04x}\\FileDescription", idioma, pagina));
      if (d && d->size() >= 2) {
        auto t = aparar(utf::de_utf16le(*d));
        if (!t.empty()) resultado = std::move(t);
      }
    }
  }
  // Failures are stored too, so a file without a description is not read again on the next
  // request.
  mapa_.emplace(caminho, resultado);
  return resultado;
}

// Created on the first call, which C++ makes thread-safe, and shared by all callers.
CacheDescricoes& cache_descricoes() {
  static CacheDescricoes cache;
  return cache;
}

std::optional<std::string> nome_conhecido(const std::string& identidade) {
  for (const auto& [id, nome] : conhecidos)
    if (id == identidade) return std::string(nome);
  return std::nullopt;
}

std::optional<std::string> descricao_arquivo(plataforma::RecursosExe& r, CacheDescricoes& cache,
                                             const std::string& caminho) {
  return cache.obter(r, caminho);
}

// "spotify.exe" becomes "Spotify". The system identity gets its fixed label instead, and a bare
// ".exe" gives an empty text.
std::string nome_de_exe(const std::string& nome) {
  if (nome == canais::identidade_sistema) return std::string(canais::dados_tipo(canais::Alvo::Tipo::sistema).rotulo);
  std::string s = nome;
  if (s.ends_with(".exe")) s.resize(s.size() - 4);
  if (s.empty()) return s;
  // The first character, not the first byte, so an accented initial of several bytes is
  // upper-cased whole.
  const auto primeiro = utf::prefixo_caracteres(s, 1);
  return utf::maiusculas(primeiro) + s.substr(primeiro.size());
}

// An unlisted "mygame-win64-shipping.exe" without a usable description becomes
// "Mygame-win64-shipping" and then "Mygame".
std::string nome_amigavel(plataforma::RecursosExe& r, CacheDescricoes& cache, const std::string& identidade,
                          const std::optional<std::string>& caminho) {
  if (auto n = nome_conhecido(identidade)) return *n;
  if (caminho)
    if (auto d = descricao_arquivo(r, cache, *caminho); d && descricao_usavel(*d)) return *d;
  return sem_sufixo_motor(nome_de_exe(identidade));
}

// A sort key, not a label: lower-cased so that case does not affect the order. Without a stored
// name it is the whole identity, ".exe" included.
std::string nome_exibicao_app(const MapasApps& mapas, const std::string& chave) {
  const auto* v = texto_em(mapas.nomes, chave);
  return utf::minusculas(v ? v->get_ref<const std::string&>() : chave);
}

// Call order matters, since the first application with a name gets it bare. If gta5.exe and
// gta5_enhanced.exe are both stored as "GTA V", the second is shown as "GTA V
// (gta5_enhanced.exe)".
std::string rotulo_app(std::unordered_set<std::string>& usados, const std::set<std::string>& com_audio,
                       const MapasApps& mapas, const std::string& identidade) {
  const auto* v = texto_em(mapas.nomes, identidade);
  const std::string base = v ? v->get_ref<const std::string&>() : nome_de_exe(identidade);
  std::string rotulo = usados.contains(base) ? base + " (" + identidade + ")" : base;
  // Recorded before the audio mark is added; otherwise an application with sound would not clash
  // with a silent one of the same name.
  usados.insert(rotulo);
  if (com_audio.contains(identidade)) rotulo += "   \u266A";
  return rotulo;
}

std::optional<std::string> caminho_exe_alvo(const MapasApps& mapas, const audio::MotorAudio& motor,
                                            const std::string& alvo) {
  if (!alvo.starts_with("app:")) return std::nullopt;
  const auto identidade = alvo.substr(4);
  std::optional<std::string> caminho;
  if (const auto* v = texto_em(mapas.caminhos, identidade))
    caminho = v->get<std::string>();
  else if (auto it = motor.caminhos.find(identidade); it != motor.caminhos.end())
    caminho = it->second;
  // A stored launcher path replaces even a path found above for the derived identity; with no
  // launcher stored, that earlier path stands.
  if (auto l = lancadores.find(identidade); l != lancadores.end()) {
    for (auto alt : l->second)
      if (const auto* v = texto_em(mapas.caminhos, std::string(alt))) return v->get<std::string>();
  }
  return caminho;
}

}  // namespace apps
