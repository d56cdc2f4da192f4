// sway's IPC: one connection for commands and questions, one that only
// hears the binding events, read by a thread of its own.
#include "plataforma/linux/sway.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <ranges>
#include <sstream>
#include <thread>
#include <vector>

#include "plataforma/linux/atalhos_filas.h"

namespace plataforma::nativo::sway {

namespace {

constexpr std::string_view magica = "i3-ipc";
// The magic's 6 bytes, then 4 of body length and 4 of type, which is why receber reads its two
// numbers at offsets 6 and 10.
constexpr size_t cabecalho = 14;
constexpr uint32_t corpo_maximo = 64u << 20;  // a tree of thousands of windows fits
constexpr int prazo_ms = 2000;                // a compositor that stopped answering

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of a non-ASCII letter are where char is signed.
std::string minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Empty pieces between separators are kept, while an empty text gives an empty list, the case
// normalizar tests before taking the last piece.
std::vector<std::string> dividir(std::string_view s, char sep) {
  std::vector<std::string> r;
  for (auto parte : std::views::split(s, sep)) r.emplace_back(parte.begin(), parte.end());
  return r;
}

// Owns one connected socket and has no lock of its own. A reply is matched to its request only by
// type and order, so whoever shares a connection between threads must hold a lock across the whole
// of perguntar.
class Conexao {
 public:
  static std::unique_ptr<Conexao> abrir(const std::string& caminho) {
    sockaddr_un sa{};
    // The path must leave room in sun_path for the ending zero, which the copy below includes.
    if (caminho.empty() || caminho.size() >= sizeof sa.sun_path) return nullptr;
    sa.sun_family = AF_UNIX;
    std::memcpy(sa.sun_path, caminho.c_str(), caminho.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<Conexao>(new Conexao(fd));
  }
  ~Conexao() { ::close(fd_); }
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  // send may take only part of the frame, so the loop goes on from what was accepted. MSG_NOSIGNAL
  // turns a closed peer into a false return instead of a SIGPIPE that would end the process.
  bool enviar(uint32_t tipo, std::string_view corpo) {
    const std::string q = quadro(tipo, corpo);
    size_t feito = 0;
    while (feito < q.size()) {
      const ssize_t n = ::send(fd_, q.data() + feito, q.size() - feito, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      feito += static_cast<size_t>(n);
    }
    return true;
  }

  // The next message; none at the end, on garbage or past `prazo` (-1: no limit).
  std::optional<std::pair<uint32_t, std::string>> receber(int prazo) {
    char c[cabecalho];
    if (!ler(c, cabecalho, prazo) || std::string_view(c, magica.size()) != magica) return std::nullopt;
    uint32_t tamanho = 0, tipo = 0;
    std::memcpy(&tamanho, c + 6, 4);
    std::memcpy(&tipo, c + 10, 4);
    // Checked before the string is allocated, so a wrong length cannot ask for up to 4 GB.
    if (tamanho > corpo_maximo) return std::nullopt;
    std::string corpo(tamanho, '\0');
    if (!ler(corpo.data(), tamanho, prazo)) return std::nullopt;
    return std::pair{tipo, std::move(corpo)};
  }

  // The answer to a request, skipping the events a subscribed connection
  // may get first.
  std::optional<json::Valor> perguntar(uint32_t tipo, std::string_view corpo) {
    if (!enviar(tipo, corpo)) return std::nullopt;
    while (auto m = receber(prazo_ms)) {
      // The top bit marks an event: 0x80000005 is skipped here, while a reply repeats the plain
      // type of its request.
      if (m->first & 0x80000000u) continue;
      if (m->first != tipo) return std::nullopt;
      return json::ler(m->second);
    }
    return std::nullopt;
  }

  // Shuts the socket down without closing it: a thread blocked in receber(-1) wakes and gets no
  // message, and the descriptor number stays reserved until the destructor, so the reader cannot
  // end up on a reused one.
  void fechar() { ::shutdown(fd_, SHUT_RDWR); }

 private:
  explicit Conexao(int fd) : fd_(fd) {}
  // Fills exactly n bytes or fails. The limit applies to each wait for more bytes, not to the
  // whole read, and n = 0 succeeds without waiting, as a message with an empty body needs.
  bool ler(char* destino, size_t n, int prazo) {
    size_t feito = 0;
    while (feito < n) {
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, prazo);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      const ssize_t k = ::recv(fd_, destino + feito, n - feito, 0);
      if (k < 0 && errno == EINTR) continue;
      // Zero from recv means the other end closed, so a message cut in the middle is a failure
      // too.
      if (k <= 0) return false;
      feito += static_cast<size_t>(k);
    }
    return true;
  }
  int fd_;
};

// Every command of a reply succeeded.
bool sucesso(const std::optional<json::Valor>& r) {
  // The empty array is refused first because all_of is true for an empty range.
  if (!r || !r->is_array() || r->empty()) return false;
  return std::ranges::all_of(*r, [](const json::Valor& c) {
    return c.is_object() && c.value("success", json::Valor(false)) == json::Valor(true);
  });
}

// Each hot key becomes a sway binding to a nop with a unique name. The reader thread gets the
// event of a press, finds the registration by that name and puts its id in the queue of the thread
// that registered it, where esperar_mensagem picks it up.
class AtalhosSway final : public Atalhos {
 public:
  AtalhosSway(std::unique_ptr<Conexao> comandos, std::unique_ptr<Conexao> eventos)
      : comandos_(std::move(comandos)), eventos_(std::move(eventos)) {
    // Started in the body, not in the initializer list: leitor_ is declared before trava_,
    // registros_ and filas_, which the new thread uses and which must already exist.
    leitor_ = std::thread([this] { ler_eventos(); });
  }
  // The bindings go first, while the command connection still works. The lock is released before
  // join because ler_eventos takes it too, and holding it here could leave both threads waiting
  // forever.
  ~AtalhosSway() override {
    {
      std::lock_guard g(trava_);
      for (const auto& r : registros_) (void)comandos_->perguntar(tipo_comando, "unbindsym " + r.argumentos);
      registros_.clear();
    }
    eventos_->fechar();
    leitor_.join();
  }
  AtalhosSway(const AtalhosSway&) = delete;
  AtalhosSway& operator=(const AtalhosSway&) = delete;

  uint32_t preparar_thread() override { return filas_.preparar(); }

  // A combination the user's configuration binds is sway's own, and adding
  // ours would silently replace it: it counts as taken, as does one sway
  // refuses.
  bool registrar(uint32_t id, uint32_t mods, uint32_t vk) override {
    const auto combo = combinacao(mods, vk);
    if (!combo) return false;
    const std::string chave = normalizar(*combo);
    std::lock_guard g(trava_);
    // A combination can be held once over all threads, but an id only has to be unique within its
    // thread.
    for (const auto& r : registros_)
      if (r.chave == chave || (r.thread == std::this_thread::get_id() && r.id == id)) return false;
    // Asked again at each registration instead of being kept from the start, so the comparison
    // uses what sway answers now.
    const auto config = comandos_->perguntar(tipo_config, "");
    if (!config || !config->is_object()) return false;
    if (const auto texto = config->value("config", json::Valor()); texto.is_string())
      if (combinacoes_config(texto.get<std::string>()).contains(chave)) return false;
    // For Ctrl, Alt and the key d without repetition, the first registration has the key
    // "ctrl+mod1+d", the arguments "--no-repeat Ctrl+Mod1+d" and the name "pravex-1". A number is
    // used up even when sway refuses, so no two bindings share a name.
    Registro r{std::this_thread::get_id(), id, chave,
               std::string((mods & atalho::sem_repeticao) ? "--no-repeat " : "") + *combo,
               "pravex-" + std::to_string(++ultimo_)};
    // The lock is held from before this command until the registration is stored: a press that
    // arrives in between waits in ler_eventos and then finds its entry.
    if (!sucesso(comandos_->perguntar(tipo_comando, "bindsym " + r.argumentos + " nop " + r.nome))) return false;
    registros_.push_back(std::move(r));
    return true;
  }

  // Only the thread that registered an id can cancel it; from another thread the id is not found.
  bool cancelar(uint32_t id) override {
    std::lock_guard g(trava_);
    const auto it = std::ranges::find_if(
        registros_, [&](const Registro& r) { return r.thread == std::this_thread::get_id() && r.id == id; });
    if (it == registros_.end()) return false;
    // Copied because erase destroys the entry, and unbindsym needs the same flags and combination
    // that bindsym got.
    const std::string argumentos = it->argumentos;
    registros_.erase(it);
    return sucesso(comandos_->perguntar(tipo_comando, "unbindsym " + argumentos));
  }

  MensagemAtalho esperar_mensagem() override { return filas_.esperar(); }
  bool postar_sair(uint32_t thread) override { return filas_.postar_sair(thread); }

 private:
  struct Registro {
    std::thread::id thread;
    uint32_t id;
    std::string chave;       // normalizar's spelling
    std::string argumentos;  // flags and combination, for bindsym and unbindsym
    std::string nome;        // the nop's argument the event names
  };

  // Waits without a limit and ends when receber gives nothing, as after fechar or when sway closes
  // the socket. Events of other kinds and bindings that are not ours are passed over.
  void ler_eventos() {
    while (auto m = eventos_->receber(-1)) {
      if (m->first != evento_binding) continue;
      const auto e = json::ler(m->second);
      if (!e || !e->is_object() || e->value("change", json::Valor()) != "run") continue;
      const auto b = e->value("binding", json::Valor());
      const auto comando = b.is_object() ? b.value("command", json::Valor()) : json::Valor();
      if (!comando.is_string()) continue;
      const std::string texto = comando.get<std::string>();
      if (!texto.starts_with("nop ")) continue;
      std::lock_guard g(trava_);
      for (const auto& r : registros_)
        if (texto == "nop " + r.nome) filas_.entregar(r.thread, r.id);
    }
  }

  std::unique_ptr<Conexao> comandos_;
  std::unique_ptr<Conexao> eventos_;
  std::thread leitor_;
  std::mutex trava_;  // the command connection and the registrations
  std::vector<Registro> registros_;
  uint64_t ultimo_ = 0;
  FilasAtalhos filas_;
};

// Has a connection and a lock of its own, so reading a large tree does not hold up hot-key
// registration.
class FrenteSway final : public FonteJanelas {
 public:
  FrenteSway(std::unique_ptr<Conexao> c, std::shared_ptr<FonteJanelas> janelas)
      : c_(std::move(c)), janelas_(std::move(janelas)) {}
  std::optional<uint32_t> processo_janela_frente() override {
    std::lock_guard g(trava_);
    const auto arvore = c_->perguntar(tipo_arvore, "");
    return arvore ? pid_focado(*arvore) : std::nullopt;
  }
  std::vector<JanelaTopo> janelas_topo() override {
    return janelas_ ? janelas_->janelas_topo() : std::vector<JanelaTopo>{};
  }

 private:
  std::mutex trava_;
  std::unique_ptr<Conexao> c_;
  std::shared_ptr<FonteJanelas> janelas_;
};

}  // namespace

std::string quadro(uint32_t tipo, std::string_view corpo) {
  std::string q(magica);
  const auto tamanho = static_cast<uint32_t>(corpo.size());
  q.append(reinterpret_cast<const char*>(&tamanho), 4);
  q.append(reinterpret_cast<const char*>(&tipo), 4);
  q.append(corpo);
  return q;
}

std::optional<std::string> combinacao(uint32_t mods, uint32_t vk) {
  // Without the upper limit the cast below would drop the high bits and 0x10041 would pass for
  // 0x41.
  if (vk == 0 || vk > 0xFFFF) return std::nullopt;
  const unsigned long ks = keysym_de_vk(static_cast<uint16_t>(vk));
  const char* nome = ks ? XKeysymToString(ks) : nullptr;
  if (!nome) return std::nullopt;
  std::string r;
  if (mods & atalho::mod_ctrl) r += "Ctrl+";
  if (mods & atalho::mod_alt) r += "Mod1+";
  if (mods & atalho::mod_shift) r += "Shift+";
  if (mods & atalho::mod_win) r += "Mod4+";
  return r + nome;
}

// "Shift+Control+D" and "Ctrl+Shift+d" both become "ctrl+shift+d". The last piece is the key: it
// stays last and gets no alias.
std::string normalizar(std::string_view texto) {
  auto partes = dividir(texto, '+');
  if (partes.empty()) return {};
  const std::string tecla = minusculas(partes.back());
  partes.pop_back();
  static const std::map<std::string, std::string, std::less<>> apelidos = {
      {"control", "ctrl"}, {"alt", "mod1"}, {"super", "mod4"}, {"logo", "mod4"}};
  for (auto& p : partes) {
    p = minusculas(p);
    if (auto it = apelidos.find(p); it != apelidos.end()) p = it->second;
  }
  std::ranges::sort(partes);
  std::string r;
  for (const auto& p : partes) r += p + "+";
  return r + tecla;
}

// Goes line by line, splitting at blanks, and counts open braces: a binding is taken only at depth
// 0, since those inside a mode block do not apply in the default mode.
std::set<std::string> combinacoes_config(std::string_view config) {
  std::map<std::string, std::string, std::greater<>> variaveis;  // longest name first where one prefixes another
  // With $mod set to Mod4, "$mod+Return" becomes "Mod4+Return". A name not set so far ends the
  // work and stays in the text.
  auto expandir = [&](std::string s) {
    for (size_t p; (p = s.find('$')) != std::string::npos;) {
      const auto it =
          std::ranges::find_if(variaveis, [&](const auto& v) { return s.compare(p, v.first.size(), v.first) == 0; });
      if (it == variaveis.end()) break;
      s.replace(p, it->first.size(), it->second);
    }
    return s;
  };
  std::set<std::string> r;
  int profundidade = 0;
  bool bloco_bind = false;  // inside "bindsym {": each line starts with a combination
  std::istringstream linhas{std::string(config)};
  for (std::string linha; std::getline(linhas, linha);) {
    std::istringstream ps(linha);
    std::vector<std::string> t;
    for (std::string p; ps >> p;) t.push_back(p);
    if (t.empty() || t[0].starts_with("#")) continue;
    if (bloco_bind) {
      if (t[0] == "}") {
        bloco_bind = false;
      } else if (profundidade == 0) {
        r.insert(normalizar(expandir(t[0])));
      }
      continue;
    }
    if (t[0] == "set" && t.size() >= 3 && t[1].starts_with("$")) {
      variaveis[t[1]] = t[2];
      continue;
    }
    if (t[0] == "bindsym") {
      // Flags come before the combination: in "bindsym --no-repeat $mod+d exec x" the index stops
      // at 2.
      size_t i = 1;
      while (i < t.size() && t[i].starts_with("--")) ++i;
      if (i < t.size() && t[i] == "{") {
        // Neither this brace nor the one that closes the block reaches the count below, so
        // profundidade still tells whether the block itself is inside a mode.
        bloco_bind = true;
      } else if (i < t.size() && profundidade == 0) {
        r.insert(normalizar(expandir(t[i])));
      }
      continue;
    }
    for (const auto& p : t) {
      profundidade += static_cast<int>(std::ranges::count(p, '{'));
      profundidade -= static_cast<int>(std::ranges::count(p, '}'));
    }
    // A stray closing brace must not leave the depth negative, or the next block would bring it
    // back to 0 and its bindings would count as default ones.
    profundidade = std::max(profundidade, 0);
  }
  return r;
}

// Searches depth first, tiled children before floating ones, and the focused node decides: a
// focused workspace without a pid gives none.
std::optional<uint32_t> pid_focado(const json::Valor& no) {
  if (!no.is_object()) return std::nullopt;
  if (no.value("focused", json::Valor(false)) == json::Valor(true)) {
    const auto pid = no.value("pid", json::Valor());
    if (pid.is_number_integer() && pid.get<int64_t>() > 0 && pid.get<int64_t>() <= UINT32_MAX)
      return static_cast<uint32_t>(pid.get<int64_t>());
    return std::nullopt;
  }
  for (const char* filhos : {"nodes", "floating_nodes"}) {
    const auto lista = no.value(filhos, json::Valor());
    if (!lista.is_array()) continue;
    for (const auto& f : lista)
      if (auto p = pid_focado(f)) return p;
  }
  return std::nullopt;
}

std::optional<ServicosSway> criar_servicos_sway(const std::string& socket, std::shared_ptr<FonteJanelas> janelas) {
  // Three connections, so that events do not mix with the replies to commands and the tree has its
  // own line.
  auto comandos = Conexao::abrir(socket);
  auto eventos = Conexao::abrir(socket);
  auto arvore = Conexao::abrir(socket);
  if (!comandos || !eventos || !arvore) return std::nullopt;
  // Subscribed before the first binding exists, so no press is missed.
  const auto inscrito = eventos->perguntar(tipo_inscrever, R"(["binding"])");
  // This reply is a single object, not the array a command gets, so sucesso does not fit here.
  if (!inscrito || !inscrito->is_object() || inscrito->value("success", json::Valor(false)) != json::Valor(true))
    return std::nullopt;
  ServicosSway s;
  s.atalhos = std::make_shared<AtalhosSway>(std::move(comandos), std::move(eventos));
  s.frente = std::make_shared<FrenteSway>(std::move(arvore), std::move(janelas));
  return s;
}

}  // namespace plataforma::nativo::sway
