/*
 * Settles which Qt platform the process asks for and probes for a display server before Qt starts.
 * Arguments and environment become an ordered list, which tela_disponivel tests with short-lived
 * connections. The environment changes come in pairs: what escolher_plataforma and
 * desligar_mitshm_do_qt return must be kept and given to the matching soltar_ function once the
 * application object exists. From then on the chosen platform reaches child processes through the
 * wrapper made by filhos_na_plataforma.
 */
#include "app/main/tela.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>

namespace app::main {

namespace {

// Empty pieces are dropped, so "wayland;;xcb;" gives two names and ";" gives none. A missing
// separator is clamped to the list's end, and the step past it ends the loop.
std::vector<std::string> separar(const std::string& lista) {
  std::vector<std::string> r;
  std::size_t inicio = 0;
  while (inicio <= lista.size()) {
    const std::size_t fim = std::min(lista.find(';', inicio), lista.size());
    if (fim > inicio) r.push_back(lista.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return r;
}

// "xcb:arg=1" names the platform "xcb".
std::string nome_plataforma(const std::string& pedido) { return pedido.substr(0, pedido.find(':')); }

// Makes a real connection. xcb_connect reports failure through an error state rather than a null
// pointer, and even a failed connection has to be disconnected to free it.
bool x_responde(const plataforma::Ambiente& ambiente) {
  const auto display = ambiente.obter("DISPLAY");
  if (!display || display->empty()) return false;
  xcb_connection_t* c = xcb_connect(display->c_str(), nullptr);
  const bool ok = c && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return ok;
}

// A relative name is joined to XDG_RUNTIME_DIR: "wayland-1" under "/run/user/1000" becomes
// "/run/user/1000/wayland-1". Unset means "wayland-0", but set and empty means no display.
bool wayland_responde(const plataforma::Ambiente& ambiente) {
  std::string caminho = ambiente.obter("WAYLAND_DISPLAY").value_or("wayland-0");
  if (caminho.empty()) return false;
  if (caminho.front() != '/') {
    const auto pasta = ambiente.obter("XDG_RUNTIME_DIR");
    if (!pasta || pasta->empty()) return false;
    caminho = *pasta + "/" + caminho;
  }
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, which the copy below includes.
  if (caminho.size() >= sizeof endereco.sun_path) return false;
  std::memcpy(endereco.sun_path, caminho.c_str(), caminho.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::vector<std::string> plataformas_pedidas(const plataforma::Ambiente& ambiente,
                                             const std::vector<std::string>& args) {
  // Walks backwards so that the last pair wins. A flag with no value after it is never matched,
  // and fewer than two arguments skip the loop.
  for (std::size_t i = args.size(); i-- > 1;)
    if (args[i - 1] == "-platform" || args[i - 1] == "--platform") return separar(args[i]);
  if (auto p = ambiente.obter("QT_QPA_PLATFORM"); p && !p->empty()) return separar(*p);
  if (ambiente.obter("XDG_SESSION_TYPE") == "wayland") return {"wayland", "xcb"};
  return {"xcb"};
}

std::optional<std::string> plataforma_padrao(const plataforma::Ambiente& ambiente,
                                             const std::vector<std::string>& args) {
  // An empty variable counts as unset here, as it does for QT_QPA_PLATFORM in plataformas_pedidas.
  auto definida = [&](const char* nome) {
    const auto v = ambiente.obter(nome);
    return v && !v->empty();
  };
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i - 1] == "-platform" || args[i - 1] == "--platform") return std::nullopt;
  if (definida("QT_QPA_PLATFORM") || !definida("DISPLAY")) return std::nullopt;
  // With DISPLAY set, either sign of a Wayland session is enough; a plain X11 session has neither
  // and is left to Qt's own choice.
  if (!definida("WAYLAND_DISPLAY") && ambiente.obter("XDG_SESSION_TYPE") != "wayland") return std::nullopt;
  return "xcb";
}

std::optional<std::string> escolher_plataforma(const plataforma::Ambiente& ambiente,
                                               const std::vector<std::string>& args) {
  auto p = plataforma_padrao(ambiente, args);
  // The probe runs only after a choice was made, and the variable stays untouched if X does not
  // answer.
  if (!p || !x_responde(ambiente)) return std::nullopt;
  ::setenv("QT_QPA_PLATFORM", p->c_str(), 1);
  return p;
}

void soltar_plataforma(const std::optional<std::string>& escolhida) {
  // Qt's own threads read the environment under its lock: change it under
  // the same one.
  if (escolhida && qgetenv("QT_QPA_PLATFORM").toStdString() == *escolhida) qunsetenv("QT_QPA_PLATFORM");
}

bool desligar_mitshm_do_qt() {
  // A variable set to an empty value still counts as the user's and is kept.
  if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return false;
  qputenv("QT_XCB_NO_MITSHM", "1");
  return true;
}

void soltar_mitshm_do_qt(bool desligado) {
  if (desligado) qunsetenv("QT_XCB_NO_MITSHM");
}

namespace {
// Forwards to the wrapped starter and changes only the argument list of iniciar.
class FilhosNaPlataforma final : public plataforma::ProcessosFilhos {
 public:
  FilhosNaPlataforma(std::shared_ptr<plataforma::ProcessosFilhos> base, std::string plataforma)
      : base_(std::move(base)), plataforma_(std::move(plataforma)) {}
  std::optional<std::string> executavel_proprio() override { return base_->executavel_proprio(); }
  std::optional<plataforma::FilhoIniciado> iniciar(const std::string& programa,
                                                   const std::vector<std::string>& argumentos,
                                                   const std::string& log_erros) override {
    std::vector<std::string> a = argumentos;
    // Appended last, so it prevails over an earlier "-platform" when the child reads its arguments
    // as plataformas_pedidas does.
    a.insert(a.end(), {"-platform", plataforma_});
    return base_->iniciar(programa, a, log_erros);
  }

 private:
  std::shared_ptr<plataforma::ProcessosFilhos> base_;
  std::string plataforma_;
};
}  // namespace

std::shared_ptr<plataforma::ProcessosFilhos> filhos_na_plataforma(std::shared_ptr<plataforma::ProcessosFilhos> filhos,
                                                                  const std::optional<std::string>& escolhida) {
  // A null starter is handed back as it came, so the wrapper's base_ is never null.
  if (!filhos || !escolhida) return filhos;
  return std::make_shared<FilhosNaPlataforma>(std::move(filhos), *escolhida);
}

bool tela_disponivel(const plataforma::Ambiente& ambiente, const std::vector<std::string>& args) {
  // One platform that answers is enough: for "wayland;xcb" with only an X server running, the
  // first probe fails and the second gives true.
  for (const auto& pedido : plataformas_pedidas(ambiente, args)) {
    const std::string nome = nome_plataforma(pedido);
    if (nome == "xcb") {
      if (x_responde(ambiente)) return true;
    } else if (nome.starts_with("wayland")) {
      if (wayland_responde(ambiente)) return true;
    } else {
      return true;
    }
  }
  // Also reached when the list is empty, as with QT_QPA_PLATFORM set to ";".
  return false;
}

}  // namespace app::main
