/*
 * Turns names into files that processes of one user share, and writes the desktop entries started
 * at logon. Mutex and event names go through caminho_privado, which yields nothing when the
 * private folder fails its checks, so creation then fails as well. A mutex is a flock tied to an
 * open descriptor. An event is a mapped record that one process builds and others wait to see
 * marked ready before touching its mutex. The files stay on disk when handles are destroyed, so
 * the lock or the record inside carries the state, not the file's presence. Autostart entries use
 * the same name cleaning but live in the user's config folder.
 */
#include "plataforma/linux/objetos_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plataforma::nativo {

namespace {

// "Local\PRAVEX_sair_2" -> "PRAVEX_sair_2": the session prefix is the user
// here; anything outside [A-Za-z0-9_-] becomes "_".
std::string nome_local(const std::string& nome) {
  std::string base = nome;
  // Whatever precedes the last backslash is dropped, so "Local\x" and "Global\x" give the same
  // file.
  if (const auto barra = base.rfind('\\'); barra != std::string::npos) base = base.substr(barra + 1);
  for (char& c : base) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    // Replacement goes byte by byte, so names differing only in replaced characters meet in one
    // file: "a.b" and "a b" both become "a_b".
    if (!ok) c = '_';
  }
  // The cut leaves room for the suffixes callers add: with ".desktop.tmp" the longest name is 212
  // bytes, under the usual 255-byte limit for a file name.
  return base.substr(0, 200);
}

// A private folder of this user for the lock files: the runtime folder when
// the session has one, else one under /tmp that must be ours and not a link.
std::optional<std::string> pasta_privada() {
  std::string pasta;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/') {
    pasta = std::string(r) + "/pravex";
  } else {
    pasta = "/tmp/pravex-" + std::to_string(getuid());
  }
  // A folder that already exists is accepted here and judged by the checks below. Only the last
  // level is created, so a runtime folder that is itself missing ends in nullopt, not in the /tmp
  // choice.
  if (mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  // lstat looks at the entry itself, so a link fails S_ISDIR even when it points to a folder. The
  // mask refuses any access for group or others: 0700 passes, 0755 leaves 055 and is refused.
  if (lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  return pasta;
}

class AlcaArquivo final : public Alca {
 public:
  explicit AlcaArquivo(int fd) : fd_(fd) {}
  // Closing the descriptor is what releases the flock; the .lock file remains and means nothing
  // without a holder.
  ~AlcaArquivo() override { close(fd_); }

 private:
  int fd_;
};

constexpr uint32_t marca_pronto = 0x50525658;  // "PRVX"

// The exact content of an .evento file, mapped by each process that uses the event. Processes
// running at the same time must agree on this layout, since the ready mark does not tell one
// layout from another.
struct RegistroEvento {
  std::atomic<uint32_t> pronto;
  pthread_mutex_t trava;
  pthread_cond_t sinal;
  uint32_t ligado;
};

class TravaRobusta {
 public:
  explicit TravaRobusta(pthread_mutex_t* m) : m_(m) {
    // A process that died holding the lock leaves it consistent again: the
    // record is a single flag, always valid.
    if (pthread_mutex_lock(m_) == EOWNERDEAD) pthread_mutex_consistent(m_);
  }
  ~TravaRobusta() { pthread_mutex_unlock(m_); }
  TravaRobusta(const TravaRobusta&) = delete;
  TravaRobusta& operator=(const TravaRobusta&) = delete;

 private:
  pthread_mutex_t* m_;
};

// Owns one mapping of the record. Destruction only unmaps it: the mutex and condition stay
// initialised and the file stays in place, because other processes may still be using them. The
// flag therefore outlives its handles and keeps its value until reiniciar.
class EventoLinux final : public EventoNomeado {
 public:
  explicit EventoLinux(RegistroEvento* r) : r_(r) {}
  ~EventoLinux() override { munmap(r_, sizeof(RegistroEvento)); }
  bool sinalizado() override {
    TravaRobusta t(&r_->trava);
    return r_->ligado != 0;
  }
  bool sinalizar() override {
    TravaRobusta t(&r_->trava);
    // Set under the lock and before the broadcast, so a waiter that tests the flag under the same
    // lock cannot miss the change.
    r_->ligado = 1;
    pthread_cond_broadcast(&r_->sinal);
    return true;
  }
  bool reiniciar() override {
    TravaRobusta t(&r_->trava);
    r_->ligado = 0;
    return true;
  }

 private:
  RegistroEvento* r_;
};

// A named object's file in the private folder. Events are small shared
// files beside the locks, so that both have one scope: a copy started with
// another runtime folder neither sees this one's lock nor answers its events.
std::optional<std::string> caminho_privado(const std::string& nome, const char* extensao) {
  const auto pasta = pasta_privada();
  if (!pasta) return std::nullopt;
  return *pasta + "/" + nome_local(nome) + extensao;
}

// The mapping outlives the descriptor, so callers may close it at once. The file must already have
// its full size: touching a mapped page past its end raises SIGBUS.
RegistroEvento* mapear(int fd) {
  void* p = mmap(nullptr, sizeof(RegistroEvento), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<RegistroEvento*>(p);
}

bool iniciar_registro(RegistroEvento* r) {
  pthread_mutexattr_t am;
  pthread_mutexattr_init(&am);
  // Both the mutex and the condition need the process-shared attribute, as the defaults only work
  // among threads of one process. Robust makes the next locker receive EOWNERDEAD instead of
  // blocking forever after an owner dies.
  pthread_mutexattr_setpshared(&am, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&am, PTHREAD_MUTEX_ROBUST);
  const bool ok_m = pthread_mutex_init(&r->trava, &am) == 0;
  pthread_mutexattr_destroy(&am);
  pthread_condattr_t ac;
  pthread_condattr_init(&ac);
  pthread_condattr_setpshared(&ac, PTHREAD_PROCESS_SHARED);
  const bool ok_c = pthread_cond_init(&r->sinal, &ac) == 0;
  pthread_condattr_destroy(&ac);
  r->ligado = 0;
  // Stored last with release order; it pairs with the acquire load in abrir_existente, so whoever
  // sees the mark also sees the initialised mutex and condition.
  r->pronto.store(marca_pronto, std::memory_order_release);
  return ok_m && ok_c;
}

// Opens the existing record; waits briefly for its creator to finish it.
std::shared_ptr<EventoNomeado> abrir_existente(const std::string& caminho) {
  const int fd = open(caminho.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::shared_ptr<EventoNomeado> evento;
  // Up to 50 tries with 2 ms between them, so an unfinished record costs the caller about 100 ms
  // before null is returned.
  for (int tentativa = 0; tentativa < 50 && !evento; ++tentativa) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid()) break;
    // Between the creator's open and its ftruncate the file is empty; mapping and reading it then
    // would fault, so a short file just means another try.
    if (static_cast<std::size_t>(st.st_size) >= sizeof(RegistroEvento)) {
      if (RegistroEvento* r = mapear(fd)) {
        if (r->pronto.load(std::memory_order_acquire) == marca_pronto) {
          evento = std::make_shared<EventoLinux>(r);
          break;
        }
        munmap(r, sizeof(RegistroEvento));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(fd);
  return evento;
}

std::shared_ptr<EventoNomeado> criar_novo(const std::string& caminho) {
  // O_EXCL lets exactly one process become the creator; the others get EEXIST, which criar_evento
  // takes as the cue to open the existing record.
  const int fd = open(caminho.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  RegistroEvento* r = nullptr;
  // ftruncate fills the new file with zeros, so the ready mark reads as unset until
  // iniciar_registro stores it.
  if (ftruncate(fd, sizeof(RegistroEvento)) == 0) r = mapear(fd);
  close(fd);
  if (!r) {
    unlink(caminho.c_str());
    return nullptr;
  }
  if (!iniciar_registro(r)) {
    munmap(r, sizeof(RegistroEvento));
    unlink(caminho.c_str());
    return nullptr;
  }
  return std::make_shared<EventoLinux>(r);
}

std::optional<std::string> ler_link(const std::string& caminho) {
  std::string buf(4096, '\0');
  const ssize_t n = readlink(caminho.c_str(), buf.data(), buf.size());
  // readlink cuts long targets silently, so a completely filled buffer counts as a failure rather
  // than a possibly shortened path.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

}  // namespace

ResultadoMutex ObjetosLinux::criar_mutex(const std::string& nome) {
  const auto caminho = caminho_privado(nome, ".lock");
  if (!caminho) return {};
  // O_CLOEXEC matters for the lock: a launched program inheriting the descriptor would keep it
  // held after this process closed its own.
  const int fd = open(caminho->c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  ResultadoMutex r;
  // The lock lives with the open file: another holder means another copy.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) r.ja_existia = errno == EWOULDBLOCK;
  // The handle is returned even when another process holds the lock; ja_existia tells the caller
  // so, and this descriptor then holds no lock.
  r.alca = std::make_unique<AlcaArquivo>(fd);
  return r;
}

std::shared_ptr<EventoNomeado> ObjetosLinux::criar_evento(const std::string& nome) {
  const auto caminho = caminho_privado(nome, ".evento");
  if (!caminho) return nullptr;
  // Each round tries to create, then to open. An event that already exists is returned with its
  // flag as it stands, not reset.
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    if (auto e = criar_novo(*caminho)) return e;
    if (errno != EEXIST) return nullptr;
    if (auto e = abrir_existente(*caminho)) return e;
    // A record left unfinished by a creator that died: make it again.
    unlink(caminho->c_str());
  }
  return nullptr;
}

std::shared_ptr<EventoNomeado> ObjetosLinux::abrir_evento(const std::string& nome) {
  const auto caminho = caminho_privado(nome, ".evento");
  return caminho ? abrir_existente(*caminho) : nullptr;
}

void ObjetosLinux::encerrar_outras_copias() {
  const auto proprio = ler_link("/proc/self/exe");
  if (!proprio) return;
  const pid_t eu = getpid();
  const pid_t sessao = getsid(0);
  DIR* d = opendir("/proc");
  if (!d) return;
  while (dirent* e = readdir(d)) {
    char* fim = nullptr;
    const long pid = std::strtol(e->d_name, &fim, 10);
    // Keeps only entries that are entirely a number: "1234" passes, while "self" stops the
    // conversion at its first letter.
    if (!fim || *fim != '\0' || pid <= 0 || pid == eu) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    struct stat st {};
    // Only this user's processes of this session, running the same file.
    if (stat(base.c_str(), &st) != 0 || st.st_uid != getuid()) continue;
    if (getsid(static_cast<pid_t>(pid)) != sessao) continue;
    const auto exe = ler_link(base + "/exe");
    if (!exe || *exe != *proprio) continue;
    // SIGKILL gives the other copy no chance to clean up. The kernel closes its files, which frees
    // its flock, and an event mutex it held reports EOWNERDEAD to the next locker.
    kill(static_cast<pid_t>(pid), SIGKILL);
  }
  closedir(d);
}

// XDG autostart entries.

std::optional<std::string> InicializacaoLinux::pasta() const {
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME is tried next.
  if (auto x = ambiente_->obter("XDG_CONFIG_HOME"); x && !x->empty() && x->front() == '/') return *x + "/autostart";
  if (auto h = ambiente_->obter("HOME"); h && !h->empty()) return *h + "/.config/autostart";
  return std::nullopt;
}

namespace {

std::string arquivo_entrada(const std::string& pasta, const std::string& nome) {
  return pasta + "/" + nome_local(nome) + ".desktop";
}

// One argument of an Exec line: quoted, with the characters the format
// reserves inside quotes escaped, and "%" doubled (field codes).
std::string citar_exec(const std::string& arg) {
  std::string s = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') s += '\\';
    // Adds the first "%" and the append below adds the second, so 50% comes out as "50%%" inside
    // the quotes.
    if (c == '%') s += '%';
    // A line break would end the Exec line and turn the rest of the argument into another line of
    // the entry, so it is dropped.
    if (c == '\n' || c == '\r') continue;
    s += c;
  }
  return s + "\"";
}

}  // namespace

// Three outcomes: nullopt when the folder is unknown or the file cannot be opened, an empty string
// when the file has no Exec line, else the text after the first "Exec=", still quoted and escaped
// as gravar wrote it.
std::optional<std::string> InicializacaoLinux::ler(const std::string& nome) {
  const auto p = pasta();
  if (!p) return std::nullopt;
  const std::string caminho = arquivo_entrada(*p, nome);
  const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string texto;
  char buf[4096];
  ssize_t n = 0;
  while (texto.size() < 65536 && (n = read(fd, buf, sizeof buf)) > 0) texto.append(buf, static_cast<std::size_t>(n));
  close(fd);
  std::size_t i = 0;
  while (i < texto.size()) {
    std::size_t fim = texto.find('\n', i);
    if (fim == std::string::npos) fim = texto.size();
    const std::string linha = texto.substr(i, fim - i);
    if (linha.rfind("Exec=", 0) == 0) return linha.substr(5);
    i = fim + 1;
  }
  return std::string();
}

bool InicializacaoLinux::gravar(const std::string& nome, const std::string& programa,
                                const std::vector<std::string>& argumentos) {
  const auto p = pasta();
  if (!p) return false;
  std::error_code ec;
  // The error is not examined here: if the folder is still missing, the open below fails and
  // gravar returns false.
  std::filesystem::create_directories(*p, ec);
  std::string exec = citar_exec(programa);
  for (const auto& a : argumentos) {
    exec += ' ';
    exec += citar_exec(a);
  }
  const std::string texto = "[Desktop Entry]\nType=Application\nName=" + nome_local(nome) + "\nExec=" + exec +
                            "\nX-GNOME-Autostart-enabled=true\nTerminal=false\n";
  const std::string destino = arquivo_entrada(*p, nome);
  // Kept beside the destination so that rename stays within one file system and replaces the old
  // entry in a single step.
  const std::string temp = destino + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure, and fsync comes before the rename so that the final name is
  // not given to data still unwritten.
  const bool escrito = write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size()) && fsync(fd) == 0;
  close(fd);
  if (!escrito || rename(temp.c_str(), destino.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool InicializacaoLinux::remover(const std::string& nome) {
  const auto p = pasta();
  if (!p) return false;
  const std::string caminho = arquivo_entrada(*p, nome);
  // An entry that was already absent counts as removed.
  return unlink(caminho.c_str()) == 0 || errno == ENOENT;
}

}  // namespace plataforma::nativo
