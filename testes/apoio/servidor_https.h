#pragma once
// A real HTTPS server on loopback for tests: a certificate authority made with
// the openssl command for this test process, and /usr/bin/python3's
// http.server behind TLS on a port the system picks (so test programs run in
// parallel). Routes are a JSON file the test rewrites at will; every request
// is logged so tests can look at paths and headers.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "nucleo/comum/ids.h"

extern char** environ;

namespace apoio {

namespace fs = std::filesystem;

struct Certificados {
  fs::path ca;     // the authority's certificate (PEM), to trust
  fs::path cert;   // the server's certificate for 127.0.0.1
  fs::path chave;  // its key
};

namespace detalhe {
inline void executar(const std::string& comando) {
  if (std::system((comando + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("falhou: " + comando);
}

inline fs::path pasta_processo() {
  static const fs::path p = [] {
    auto d = fs::temp_directory_path() / ("pravex-https-" + ids::hex_aleatorio(6));
    fs::create_directories(d);
    return d;
  }();
  return p;
}

// An authority `nome` and a server certificate it signs, valid for the IP
// 127.0.0.1 only (so "localhost" does not match it).
inline Certificados gerar(const std::string& nome) {
  const auto d = pasta_processo() / nome;
  fs::create_directories(d);
  Certificados c{d / "ca.pem", d / "servidor.pem", d / "servidor.key"};
  const auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
  const auto ca_key = d / "ca.key", csr = d / "servidor.csr", ext = d / "ext.cnf";
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  executar("openssl req -x509 " + ec + " -keyout " + q(ca_key) + " -out " + q(c.ca) + " -days 2 -subj '/CN=" + nome +
           "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
  executar("openssl req " + ec + " -keyout " + q(c.chave) + " -out " + q(csr) + " -subj /CN=127.0.0.1");
  std::ofstream(ext) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  executar("openssl x509 -req -in " + q(csr) + " -CA " + q(c.ca) + " -CAkey " + q(ca_key) +
           " -CAcreateserial -days 2 -extfile " + q(ext) + " -out " + q(c.cert));
  return c;
}
}  // namespace detalhe

// The authority the tests trust, made once per process.
inline const Certificados& autoridade_teste() {
  static const Certificados c = detalhe::gerar("PRAVEX-Teste-CA");
  return c;
}
// Another authority, which nobody trusts.
inline const Certificados& autoridade_estranha() {
  static const Certificados c = detalhe::gerar("Estranha-CA");
  return c;
}

class ServidorHttps {
 public:
  // Without certificates the server speaks plain HTTP.
  explicit ServidorHttps(const Certificados* c = &autoridade_teste()) : tls_(c != nullptr) {
    // Loopback never goes through a proxy the environment may name.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    pasta_ = detalhe::pasta_processo() / ("srv-" + ids::hex_aleatorio(4));
    fs::create_directories(pasta_);
    rotas_ = pasta_ / "rotas.json";
    log_ = pasta_ / "pedidos.log";
    definir_rotas(nlohmann::json::object());
    std::ofstream(log_).flush();

    int tubo[2];
    if (::pipe(tubo) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], 1);
    posix_spawn_file_actions_addclose(&acoes, tubo[0]);
    const auto erros = (pasta_ / "stderr.log").string();
    posix_spawn_file_actions_addopen(&acoes, 2, erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // An absolute path from the build: __FILE__ may be relative to the build folder.
    const auto script = (fs::path(PRAVEX_APOIO) / "servidor_https.py").string();
    std::vector<std::string> args = {"/usr/bin/python3",          script,          c ? c->cert.string() : "-",
                                     c ? c->chave.string() : "-", rotas_.string(), log_.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int r = posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(tubo[1]);
    if (r != 0) {
      ::close(tubo[0]);
      throw std::runtime_error("python3 não iniciou");
    }
    std::string linha;
    pollfd p{tubo[0], POLLIN, 0};
    while (linha.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
      char b[64];
      const auto n = ::read(tubo[0], b, sizeof b);
      if (n <= 0) break;
      linha.append(b, static_cast<std::size_t>(n));
    }
    ::close(tubo[0]);
    if (!linha.starts_with("porta ")) {
      parar();
      throw std::runtime_error("o servidor de teste não abriu: " + linha);
    }
    porta_ = static_cast<uint16_t>(std::stoi(linha.substr(6)));
  }
  ServidorHttps(const ServidorHttps&) = delete;
  ServidorHttps& operator=(const ServidorHttps&) = delete;
  ~ServidorHttps() { parar(); }

  uint16_t porta() const { return porta_; }
  std::string url(const std::string& caminho) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(porta_) + caminho;
  }
  void definir_rotas(const nlohmann::json& rotas) {
    const auto tmp = rotas_.string() + ".tmp";
    std::ofstream(tmp) << rotas.dump();
    fs::rename(tmp, rotas_);
  }
  std::vector<nlohmann::json> pedidos() const {
    std::vector<nlohmann::json> r;
    std::ifstream f(log_);
    for (std::string l; std::getline(f, l);)
      if (!l.empty()) r.push_back(nlohmann::json::parse(l));
    return r;
  }
  const fs::path& pasta() const { return pasta_; }

 private:
  void parar() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
      pid_ = -1;
    }
  }
  bool tls_;
  fs::path pasta_, rotas_, log_;
  pid_t pid_ = -1;
  uint16_t porta_ = 0;
};

// The suite's server. One that cannot open fails each test of the suite
// (an exception from SetUpTestSuite would only mark them skipped).
inline std::unique_ptr<ServidorHttps> abrir_servidor(std::string& erro) {
  try {
    return std::make_unique<ServidorHttps>();
  } catch (const std::exception& e) {
    erro = e.what();
    return nullptr;
  }
}

// A TCP port on loopback that listens but never accepts: connections
// complete in the kernel's backlog and then nothing is ever answered.
class PortaMuda {
 public:
  PortaMuda() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      throw std::runtime_error("porta muda");
    porta_ = ntohs(a.sin_port);
  }
  PortaMuda(const PortaMuda&) = delete;
  PortaMuda& operator=(const PortaMuda&) = delete;
  ~PortaMuda() { ::close(fd_); }
  uint16_t porta() const { return porta_; }

 private:
  int fd_ = -1;
  uint16_t porta_ = 0;
};

// A loopback port with nothing listening (bound, then closed).
inline uint16_t porta_fechada() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace apoio
