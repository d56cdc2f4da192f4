#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include "plataforma/linux/memoria.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/x11.h"

namespace plataforma::nativo {

namespace {
std::string pasta(uint32_t pid) { return "/proc/" + std::to_string(pid); }

std::optional<std::string> ler_link(const std::string& caminho) {
  std::string b(4096, '\0');
  const auto n = ::readlink(caminho.c_str(), b.data(), b.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= b.size()) return std::nullopt;
  b.resize(static_cast<std::size_t>(n));
  if (b.ends_with(" (deleted)")) b.resize(b.size() - 10);  // replaced by an upgrade while it runs
  return b;
}

std::optional<std::string> ler_linha_comando(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Arguments are separated by NULs there; the Windows form is one text.
  while (!s.empty() && s.back() == '\0') s.pop_back();
  for (auto& c : s)
    if (c == '\0') c = ' ';
  return s;
}

std::vector<uint8_t> bytes_uid(uid_t u) {
  std::vector<uint8_t> b(sizeof u);
  std::memcpy(b.data(), &u, sizeof u);
  return b;
}

// Only the user's own processes count: another user's (what a root or a
// readable /proc would show) are nobody this program speaks of.
bool do_usuario(uint32_t pid) {
  struct stat st {};
  return ::stat(pasta(pid).c_str(), &st) == 0 && st.st_uid == ::geteuid();
}
}  // namespace

ProcessosLinux::ProcessosLinux(std::shared_ptr<Processos> outros, bool todos, std::shared_ptr<FonteJanelas> janelas)
    : outros_(std::move(outros)), todos_(todos), janelas_(std::move(janelas)) {}

bool ProcessosLinux::daqui(uint32_t pid) const {
  return pid == static_cast<uint32_t>(::getpid()) || (todos_ && pid != 0 && do_usuario(pid));
}

std::optional<std::string> ProcessosLinux::caminho_imagem(uint32_t pid) {
  if (!daqui(pid)) return outros_ ? outros_->caminho_imagem(pid) : std::nullopt;
  return ler_link(pasta(pid) + "/exe");
}

std::optional<std::string> ProcessosLinux::linha_comando(uint32_t pid) {
  if (!daqui(pid)) return outros_ ? outros_->linha_comando(pid) : std::nullopt;
  return ler_linha_comando(pasta(pid) + "/cmdline");
}

std::optional<std::vector<uint8_t>> ProcessosLinux::sid_dono(uint32_t pid) {
  if (!daqui(pid)) return outros_ ? outros_->sid_dono(pid) : std::nullopt;
  // The user id stands for the SID: equal owners, equal bytes.
  if (pid == static_cast<uint32_t>(::getpid())) return bytes_uid(::geteuid());
  struct stat st {};
  if (::stat(pasta(pid).c_str(), &st) != 0) return std::nullopt;
  return bytes_uid(st.st_uid);
}

std::optional<std::vector<EntradaProcesso>> ProcessosLinux::instantaneo() {
  if (!todos_) return outros_ ? outros_->instantaneo() : std::nullopt;
  DIR* d = ::opendir("/proc");
  if (!d) return std::nullopt;
  std::vector<EntradaProcesso> r;
  while (dirent* e = ::readdir(d)) {
    uint32_t pid = 0;
    const char* fim = e->d_name + std::strlen(e->d_name);
    auto [p, ec] = std::from_chars(e->d_name, fim, pid);
    if (ec != std::errc() || p != fim || !do_usuario(pid)) continue;
    auto exe = ler_link(pasta(pid) + "/exe");
    if (!exe) continue;  // another user's, or a kernel thread
    const auto barra = exe->rfind('/');
    r.push_back({pid, barra == std::string::npos ? *exe : exe->substr(barra + 1)});
  }
  ::closedir(d);
  return r;
}

uint32_t ProcessosLinux::processo_atual() { return static_cast<uint32_t>(::getpid()); }

std::optional<uint32_t> ProcessosLinux::processo_janela_frente() {
  if (janelas_) return janelas_->processo_janela_frente();
  return outros_ ? outros_->processo_janela_frente() : std::nullopt;
}

std::vector<JanelaTopo> ProcessosLinux::janelas() {
  if (janelas_) return janelas_->janelas_topo();
  return outros_ ? outros_->janelas() : std::vector<JanelaTopo>{};
}

// The fourth field of /proc/<pid>/stat, after the command name in
// parentheses (which may itself hold spaces and parentheses).
std::optional<uint32_t> ProcessosLinux::processo_pai(uint32_t pid) {
  if (!daqui(pid)) return outros_ ? outros_->processo_pai(pid) : std::nullopt;
  std::ifstream f(pasta(pid) + "/stat");
  std::string linha;
  if (!std::getline(f, linha)) return std::nullopt;
  const auto fim_nome = linha.rfind(')');
  if (fim_nome == std::string::npos || fim_nome + 4 >= linha.size()) return std::nullopt;
  // ") S 1234 …": the state, then the parent.
  const char* p = linha.c_str() + fim_nome + 4;
  const char* fim = linha.c_str() + linha.size();
  uint32_t pai = 0;
  const auto [resto, ec] = std::from_chars(p, fim, pai);
  if (ec != std::errc() || resto == p) return std::nullopt;
  return pai;
}

// Always this process's own memory, whoever answers for the other processes.
void ProcessosLinux::aparar_memoria() { aparar_memoria_processo(); }

}  // namespace plataforma::nativo
