#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "plataforma/linux/processos_linux.h"

namespace plataforma::nativo {

namespace {
bool proprio(uint32_t pid) { return pid == static_cast<uint32_t>(::getpid()); }
}  // namespace

ProcessosLinux::ProcessosLinux(std::shared_ptr<Processos> outros) : outros_(std::move(outros)) {}

std::optional<std::string> ProcessosLinux::caminho_imagem(uint32_t pid) {
  if (!proprio(pid)) return outros_ ? outros_->caminho_imagem(pid) : std::nullopt;
  std::string b(4096, '\0');
  const auto n = ::readlink("/proc/self/exe", b.data(), b.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= b.size()) return std::nullopt;
  b.resize(static_cast<std::size_t>(n));
  return b;
}

std::optional<std::string> ProcessosLinux::linha_comando(uint32_t pid) {
  if (!proprio(pid)) return outros_ ? outros_->linha_comando(pid) : std::nullopt;
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  if (!f) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Arguments are separated by NULs there; the Windows form is one text.
  while (!s.empty() && s.back() == '\0') s.pop_back();
  for (auto& c : s)
    if (c == '\0') c = ' ';
  return s;
}

std::optional<std::vector<uint8_t>> ProcessosLinux::sid_dono(uint32_t pid) {
  if (!proprio(pid)) return outros_ ? outros_->sid_dono(pid) : std::nullopt;
  // The user id stands for the SID: equal owners, equal bytes.
  const uid_t u = ::geteuid();
  std::vector<uint8_t> b(sizeof u);
  std::memcpy(b.data(), &u, sizeof u);
  return b;
}

std::optional<std::vector<EntradaProcesso>> ProcessosLinux::instantaneo() {
  return outros_ ? outros_->instantaneo() : std::nullopt;
}

uint32_t ProcessosLinux::processo_atual() { return static_cast<uint32_t>(::getpid()); }

std::optional<uint32_t> ProcessosLinux::processo_janela_frente() {
  return outros_ ? outros_->processo_janela_frente() : std::nullopt;
}

std::vector<JanelaTopo> ProcessosLinux::janelas() { return outros_ ? outros_->janelas() : std::vector<JanelaTopo>{}; }

}  // namespace plataforma::nativo
