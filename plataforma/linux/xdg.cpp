/*
 * Reads application entries and finds icon files under the user's and the system's data folders. A
 * small key-file reader turns desktop entries, theme indexes and toolkit settings into groups of
 * keys, and the lookups are built on it. An application is found by file id or by executable, the
 * latter over a list kept between calls behind a mutex, the only state shared. An icon is searched
 * in the active theme, the themes it inherits, hicolor and last the pixmaps folders. Folder order
 * is precedence throughout, so the user's files win over the system's, and a failed lookup gives
 * an empty result.
 */
#include "plataforma/linux/xdg.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace plataforma::nativo::xdg {

namespace fs = std::filesystem;

namespace {

// A desktop entry or theme index larger than this is not one.
constexpr std::uintmax_t tamanho_maximo_chaves = 1u << 20;

// An unset variable and an empty one both come back as the empty string, so callers fall back to
// their default in either case.
std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? std::string(v) : std::string();
}

// Empty pieces are dropped: "a,,b," gives "a" and "b". A list that ends in a separator, as theme
// indexes often have, therefore adds no nameless item.
std::vector<std::string> dividir(std::string_view s, char sep) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i <= s.size()) {
    const auto j = std::min(s.find(sep, i), s.size());
    if (j > i) r.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return r;
}

std::string aparar(std::string_view s) {
  // "\r" counts as blank so that files with CRLF line ends give the same keys and values; getline
  // removes only the "\n".
  const auto i = s.find_first_not_of(" \t\r");
  if (i == std::string_view::npos) return {};
  const auto j = s.find_last_not_of(" \t\r");
  return std::string(s.substr(i, j - i + 1));
}

// Groups of a key file ("[Desktop Entry]", "[48x48/apps]"), each a map of
// its keys; values keep their escapes except "\s", "\n", "\t", "\\".
using Grupos = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

// Works left to right, taking two characters at each backslash, so "\\\\n" in a file becomes a
// backslash and an "n", not a line break. A lone backslash at the end is kept.
std::string desfazer_escapes(std::string_view v) {
  std::string r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      r += v[i];
      continue;
    }
    switch (const char c = v[++i]) {
      case 's':
        r += ' ';
        break;
      case 'n':
        r += '\n';
        break;
      case 't':
        r += '\t';
        break;
      case 'r':
        r += '\r';
        break;
      case '\\':
        r += '\\';
        break;
      default:
        r += '\\';
        r += c;  // an escape of a list separator stays for the list's reader
    }
  }
  return r;
}

std::optional<Grupos> ler_chaves(const fs::path& arquivo) {
  std::error_code ec;
  const auto tam = fs::file_size(arquivo, ec);
  // A file that is absent, or whose size can't be read, ends here too, so callers see one kind of
  // failure for all of these.
  if (ec || tam > tamanho_maximo_chaves) return std::nullopt;
  std::ifstream f(arquivo);
  if (!f) return std::nullopt;
  Grupos g;
  // Points into the map of the group being read. Map nodes stay where they are when other groups
  // are added, so the pointer holds while the file is read.
  std::map<std::string, std::string>* atual = nullptr;
  std::string linha;
  while (std::getline(f, linha)) {
    const auto l = aparar(linha);
    if (l.empty() || l.front() == '#') continue;
    if (l.front() == '[' && l.back() == ']') {
      // A group header met twice goes on filling the same map.
      atual = &g[l.substr(1, l.size() - 2)];
      continue;
    }
    const auto igual = l.find('=');
    if (!atual || igual == std::string::npos) continue;
    // The first value of a repeated key stays, as try_emplace leaves an existing key alone. Values
    // are stored with their escapes; ler_entrada undoes them for the keys that need it.
    atual->try_emplace(aparar(std::string_view(l).substr(0, igual)), aparar(std::string_view(l).substr(igual + 1)));
  }
  return g;
}

// "pt_BR.UTF-8@x" -> {"pt_BR", "pt"}: the keys Name[...] tried in order.
std::vector<std::string> idiomas() {
  std::string l = variavel("LC_ALL");
  if (l.empty()) l = variavel("LC_MESSAGES");
  if (l.empty()) l = variavel("LANG");
  // The cut comes before the test for "C", so "C.UTF-8" also means no translation. Without "." or
  // "@" the whole name is kept.
  l = l.substr(0, l.find_first_of(".@"));
  std::vector<std::string> r;
  if (l.empty() || l == "C" || l == "POSIX") return r;
  r.push_back(l);
  if (const auto u = l.find('_'); u != std::string::npos) r.push_back(l.substr(0, u));
  return r;
}

// An empty translation is passed over for the next language, and at last for the plain key. With
// "pt_BR" the order is Name[pt_BR], Name[pt], Name.
std::string localizado(const std::map<std::string, std::string>& g, const std::string& chave) {
  for (const auto& i : idiomas())
    if (auto it = g.find(chave + "[" + i + "]"); it != g.end() && !it->second.empty()) return it->second;
  auto it = g.find(chave);
  return it == g.end() ? std::string() : it->second;
}

// The first word of an Exec or TryExec line, unquoted: the program.
std::string programa_de(const std::string& exec) {
  // For "/opt/My App/run" in quotes followed by %U the result is /opt/My App/run: the space inside
  // the quotes doesn't end the word. Spaces before the word are skipped, since p is still empty
  // there.
  std::string p;
  bool aspas = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '"') {
      aspas = !aspas;
    } else if (c == '\\' && aspas && i + 1 < exec.size()) {
      p += exec[++i];
    } else if (c == ' ' && !aspas) {
      if (!p.empty()) break;
    } else {
      p += c;
    }
  }
  return p;
}

std::string nome_arquivo(const std::string& caminho) { return fs::path(caminho).filename().string(); }

// Programs that run another one named in their arguments: an entry that
// starts with one of them does not name the executable it stands for.
bool lancador(const std::string& programa) {
  static constexpr std::string_view lancadores[] = {"sh",   "bash", "dash", "env", "flatpak",  "snap",      "perl",
                                                    "java", "mono", "wine", "gjs", "xdg-open", "gtk-launch"};
  for (auto l : lancadores)
    if (programa == l) return true;
  // A prefix, so that names with a version such as "python3" match as well.
  return programa.starts_with("python");
}

// Every application entry of the data folders, by file id, each id the
// first folder's. Sub-folders give ids with "-" ("kde4/foo" -> "kde4-foo").
std::vector<EntradaDesktop> ler_todas_entradas() {
  std::vector<EntradaDesktop> r;
  std::set<std::string> vistos;
  for (const auto& base : pastas_dados()) {
    const fs::path pasta = base / "applications";
    std::error_code ec;
    // A data folder without "applications" sets ec, and the loop below is then skipped for it.
    fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
      // Items directly in the folder have depth 0, so files are still read at depth 4 but folders
      // there are not entered.
      if (it.depth() > 3) it.disable_recursion_pending();
      if (it->path().extension() != ".desktop") continue;
      std::string id = fs::relative(it->path(), pasta, ec).replace_extension().string();
      std::replace(id.begin(), id.end(), '/', '-');
      // The id is taken before the entry is read: a user's file with Hidden=true, which
      // ler_entrada rejects, still masks the system's entry of the same id.
      if (!vistos.insert(id).second) continue;
      if (auto e = ler_entrada(it->path(), id)) r.push_back(std::move(*e));
    }
  }
  return r;
}

// The folders and their modification times: an entry added or removed
// changes its folder's time.
std::string assinatura_pastas() {
  std::string r;
  for (const auto& base : pastas_dados()) {
    std::error_code ec;
    const auto t = fs::last_write_time(base / "applications", ec);
    // A folder that can't be read is written as "-", so its later creation changes the signature
    // too. The paths are part of it, so a change of the data folders in the environment also
    // counts.
    r += (base / "applications").string() + '|' + (ec ? "-" : std::to_string(t.time_since_epoch().count())) + ';';
  }
  return r;
}

// The entries, read again only when a folder changed: the programs of a
// process listing are looked up by executable one after another.
std::vector<EntradaDesktop> todas_entradas() {
  static std::mutex trava;
  static std::string assinatura;
  static std::vector<EntradaDesktop> entradas;
  // Taken before the entries are read: a folder changed during the reading then differs from the
  // stored signature, and the next call reads again.
  const auto agora = assinatura_pastas();
  std::lock_guard g(trava);
  if (agora != assinatura) {
    entradas = ler_todas_entradas();
    assinatura = agora;
  }
  // The caller gets its own copy, made while the lock is held, and may move entries out of it
  // without touching the stored list.
  return entradas;
}

// Active icon theme: what GTK's settings or KDE's name, else none.
std::string tema_ativo() {
  std::string config = variavel("XDG_CONFIG_HOME");
  if (config.empty() && !variavel("HOME").empty()) config = variavel("HOME") + "/.config";
  std::vector<std::pair<fs::path, std::pair<const char*, const char*>>> fontes;
  if (!config.empty()) {
    fontes.push_back({fs::path(config) / "gtk-3.0/settings.ini", {"Settings", "gtk-icon-theme-name"}});
    fontes.push_back({fs::path(config) / "kdeglobals", {"Icons", "Theme"}});
  }
  fontes.push_back({"/etc/gtk-3.0/settings.ini", {"Settings", "gtk-icon-theme-name"}});
  // The first file that names a theme decides: the user's GTK settings, then KDE's, then the
  // system's GTK settings.
  for (const auto& [arquivo, chave] : fontes) {
    const auto g = ler_chaves(arquivo);
    if (!g) continue;
    auto grupo = g->find(chave.first);
    if (grupo == g->end()) continue;
    auto v = grupo->second.find(chave.second);
    if (v != grupo->second.end() && !v->second.empty()) return v->second;
  }
  return {};
}

// The order decides which base wins when several hold the same icon or the same theme index.
std::vector<fs::path> bases_icones() {
  std::vector<fs::path> r;
  if (const auto home = variavel("HOME"); !home.empty()) r.emplace_back(fs::path(home) / ".icons");
  for (const auto& p : pastas_dados()) r.push_back(p / "icons");
  return r;
}

struct PastaTema {
  std::string nome;
  // The threshold, scale and type here are the values that hold when the index leaves those keys
  // out.
  int tamanho = 0, minimo = 0, maximo = 0, limiar = 2, escala = 1;
  std::string tipo = "Threshold";
};

// DirectorySizeDistance of the icon theme rules; 0 when it matches.
int distancia(const PastaTema& p, int t) {
  if (p.tipo == "Fixed") return std::abs(p.tamanho - t);
  if (p.tipo == "Scalable") return t < p.minimo ? p.minimo - t : t > p.maximo ? t - p.maximo : 0;
  if (t < p.tamanho - p.limiar) return p.tamanho - p.limiar - t;
  if (t > p.tamanho + p.limiar) return t - p.tamanho - p.limiar;
  return 0;
}

int inteiro(const std::map<std::string, std::string>& g, const char* chave, int padrao) {
  auto it = g.find(chave);
  if (it == g.end()) return padrao;
  char* fim = nullptr;
  const long v = std::strtol(it->second.c_str(), &fim, 10);
  // The whole value must be a number: "48px" gives the default, as do negative and huge values.
  // The upper bound also keeps the sums in distancia within an int.
  return fim && *fim == '\0' && v >= 0 && v < 100000 ? static_cast<int>(v) : padrao;
}

// The PNG or SVG (and, for the pixmaps folder, XPM) of the icon in that
// folder of the first base that has it.
std::optional<fs::path> arquivo_na_pasta(const std::vector<fs::path>& bases, const fs::path& pasta,
                                         std::string_view nome, bool xpm = false) {
  // The bases are the outer loop, so an SVG in an earlier base wins over a PNG in a later one;
  // within one base PNG comes first.
  for (const auto& b : bases)
    for (const char* ext : {".png", ".svg", ".xpm"}) {
      if (!xpm && std::string_view(ext) == ".xpm") continue;
      const fs::path f = b / pasta / (std::string(nome) + ext);
      std::error_code ec;
      if (fs::is_regular_file(f, ec)) return f;
    }
  return std::nullopt;
}

// The index comes from the first base that has one, but the icons are looked for in every base, so
// a user's folder can add icons to a system theme. Inherited themes are appended to herdados even
// when the icon is found here.
std::optional<fs::path> procurar_no_tema(const std::string& tema, std::string_view nome, int tamanho,
                                         std::vector<std::string>& herdados) {
  const auto bases = bases_icones();
  std::optional<Grupos> indice;
  for (const auto& b : bases)
    if ((indice = ler_chaves(b / tema / "index.theme"))) break;
  if (!indice) return std::nullopt;
  // The [] adds an empty group when the index lacks this one, so cab always refers to a map and
  // the lookups below simply find nothing.
  const auto& cab = (*indice)["Icon Theme"];
  std::vector<PastaTema> pastas;
  for (const auto& d : dividir(cab.contains("Directories") ? cab.at("Directories") : "", ',')) {
    auto g = indice->find(d);
    if (g == indice->end()) continue;
    PastaTema p;
    p.nome = d;
    p.tamanho = inteiro(g->second, "Size", 0);
    // The size must be read first, since it is the default of both limits: a Scalable folder
    // without them matches its own size alone.
    p.minimo = inteiro(g->second, "MinSize", p.tamanho);
    p.maximo = inteiro(g->second, "MaxSize", p.tamanho);
    p.limiar = inteiro(g->second, "Threshold", 2);
    p.escala = inteiro(g->second, "Scale", 1);
    if (auto t = g->second.find("Type"); t != g->second.end()) p.tipo = t->second;
    // Folders for scaled displays are left out, as the size asked for is in plain pixels, and so
    // are those without a usable size.
    if (p.escala == 1 && p.tamanho > 0) pastas.push_back(std::move(p));
  }
  if (auto h = cab.find("Inherits"); h != cab.end())
    for (auto& t : dividir(h->second, ',')) herdados.push_back(aparar(t));
  std::optional<fs::path> melhor;
  int menor = 0;
  for (const auto& p : pastas) {
    const int dist = distancia(p, tamanho);
    // Folders no closer than the best hit are skipped before any file is tested, and on a tie the
    // one listed first stays. A folder counts only if it holds the icon, so a nearer one without
    // it doesn't hide a farther one.
    if (melhor && dist >= menor) continue;
    if (auto f = arquivo_na_pasta(bases, fs::path(tema) / p.nome, nome)) {
      melhor = std::move(f);
      menor = dist;
      if (menor == 0) break;
    }
  }
  return melhor;
}

}  // namespace

// Ordered from the user's folder to the system's; the functions that search these folders take the
// first match.
std::vector<fs::path> pastas_dados() {
  std::vector<fs::path> r;
  std::string casa = variavel("XDG_DATA_HOME");
  if (casa.empty() && !variavel("HOME").empty()) casa = variavel("HOME") + "/.local/share";
  if (!casa.empty()) r.emplace_back(casa);
  std::string dirs = variavel("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  for (auto& d : dividir(dirs, ':')) r.emplace_back(d);
  return r;
}

std::optional<EntradaDesktop> ler_entrada(const fs::path& arquivo, std::string_view id) {
  const auto g = ler_chaves(arquivo);
  if (!g) return std::nullopt;
  auto it = g->find("Desktop Entry");
  if (it == g->end()) return std::nullopt;
  const auto& e = it->second;
  const auto valor = [&](const char* chave) {
    auto v = e.find(chave);
    return v == e.end() ? std::string() : desfazer_escapes(v->second);
  };
  // Hidden counts as if the entry were absent, while NoDisplay below only marks it, so a lookup by
  // id can still return it.
  if (valor("Type") != "Application" || valor("Hidden") == "true") return std::nullopt;
  EntradaDesktop r;
  r.id = std::string(id);
  r.arquivo = arquivo;
  r.nome = desfazer_escapes(localizado(e, "Name"));
  r.icone = valor("Icon");
  // Kept as written in the file, because programa_de and argumentos_exec treat quotes and
  // backslashes themselves.
  r.exec = e.contains("Exec") ? e.at("Exec") : std::string();
  r.try_exec = valor("TryExec");
  r.terminal = valor("Terminal") == "true";
  r.oculta = valor("NoDisplay") == "true";
  return r;
}

std::optional<EntradaDesktop> entrada_por_id(std::string_view id) {
  std::string nome(id);
  if (nome.ends_with(".desktop")) nome.resize(nome.size() - 8);
  // The name must be a plain file name, so the path built below stays directly in the
  // "applications" folder.
  if (nome.empty() || nome.find('/') != std::string::npos || nome.starts_with(".")) return std::nullopt;
  for (const auto& base : pastas_dados()) {
    const fs::path f = base / "applications" / (nome + ".desktop");
    std::error_code ec;
    // The first folder with the file decides, even if its entry is rejected; later folders are not
    // tried.
    if (fs::is_regular_file(f, ec)) return ler_entrada(f, nome);
  }
  return std::nullopt;
}

// Expects a bare program name: only file names are compared, so a full path finds nothing.
std::optional<EntradaDesktop> entrada_por_executavel(std::string_view exe) {
  if (exe.empty()) return std::nullopt;
  // An entry whose id is the program's name is tried first, which saves going through the whole
  // list. It comes before the launcher test, so a launcher with an entry of its own is still
  // found.
  if (auto e = entrada_por_id(exe); e && !e->oculta) return e;
  if (lancador(std::string(exe))) return std::nullopt;
  for (auto& e : todas_entradas())
    if (!e.oculta &&
        (nome_arquivo(programa_de(e.exec)) == exe || (!e.try_exec.empty() && nome_arquivo(e.try_exec) == exe)))
      return std::move(e);
  return std::nullopt;
}

std::vector<std::string> argumentos_exec(const EntradaDesktop& e) {
  std::vector<std::string> r;
  std::string atual;
  // tem tells an empty argument from none: a quoted "" sets it and is kept, while a %U standing
  // alone leaves it false and adds nothing.
  bool tem = false, aspas = false;
  const std::string& s = e.exec;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (aspas) {
      if (c == '"') {
        aspas = false;
      } else if (c == '\\' && i + 1 < s.size()) {
        atual += s[++i];
      } else {
        atual += c;
      }
      continue;
    }
    if (c == '"') {
      aspas = tem = true;
    } else if (c == ' ' || c == '\t') {
      if (tem) r.push_back(std::move(atual));
      atual.clear();
      tem = false;
    } else if (c == '%' && i + 1 < s.size()) {
      const char codigo = s[++i];
      if (codigo == '%') {
        atual += '%';
        tem = true;
      } else if (codigo == 'c') {
        // Values are put in after the splitting, so a name with spaces stays one argument.
        atual += e.nome;
        tem = true;
      } else if (codigo == 'k') {
        atual += e.arquivo.string();
        tem = true;
      } else if (codigo == 'i' && !e.icone.empty()) {
        // Gives two arguments: "--icon" is stored at once, and the icon's name follows as the one
        // being built.
        r.emplace_back("--icon");
        atual += e.icone;
        tem = true;
      }
      // %f %F %u %U: no file or URL is handed over; the deprecated ones go.
    } else {
      atual += c;
      tem = true;
    }
  }
  // A quote left open makes the whole line invalid, and the caller gets an empty list.
  if (aspas) return {};
  if (tem) r.push_back(std::move(atual));
  return r;
}

std::optional<fs::path> arquivo_icone(std::string_view nome, int tamanho) {
  if (nome.empty()) return std::nullopt;
  std::error_code ec;
  // An absolute path names the file itself; themes and the size asked for play no part.
  if (nome.front() == '/')
    return fs::is_regular_file(fs::path(nome), ec) ? std::optional(fs::path(nome)) : std::nullopt;
  if (nome.find('/') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> fila;
  // GTK's own default when the desktop names none.
  const auto t = tema_ativo();
  fila.push_back(t.empty() ? "Adwaita" : t);
  std::set<std::string> vistos;
  // The queue grows while it is read, so themes are visited breadth first. The set stops themes
  // that inherit each other, and the limit of 16 bounds the chain.
  for (std::size_t i = 0; i < fila.size() && i < 16; ++i) {
    // A copy: the themes it inherits are appended to the queue it reads.
    const std::string tema = fila[i];
    // hicolor is put off until the queue is done; otherwise a theme inheriting it early would
    // place it ahead of its other parents.
    if (!vistos.insert(tema).second || tema == "hicolor") continue;
    if (auto f = procurar_no_tema(tema, nome, tamanho, fila)) return f;
  }
  // What hicolor inherits is collected only because the call needs a list, and is not followed.
  std::vector<std::string> ignorados;
  if (auto f = procurar_no_tema("hicolor", nome, tamanho, ignorados)) return f;
  return arquivo_na_pasta(pastas_dados(), "pixmaps", nome, true);
}

}  // namespace plataforma::nativo::xdg
