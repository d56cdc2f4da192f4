// The real program in real processes, headless.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "nucleo/comum/ids.h"
#include "nucleo/widget/pipe.h"
#include "plataforma/linux/objetos_linux.h"
#include "testes/apoio/entradas.h"
#include "testes/apoio/servidor_pulse.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path programa() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pravex"; }

class Processos : public ::testing::Test {
 protected:
  void SetUp() override {
    instancia_ = ids::hex_aleatorio(6);
    pasta_ = fs::temp_directory_path() / ("pravex-proc-" + instancia_);
    fs::create_directories(pasta_);
    ASSERT_TRUE(fs::exists(programa())) << programa();
  }
  void TearDown() override {
    for (pid_t p : filhos_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  // Starts the program with the test environment; `entrada`/`saida`/`erro`
  // become its standard input, output and error when given. An entry
  // "-NOME" of `extra` takes the variable NOME out of the environment.
  pid_t iniciar(std::vector<std::string> args, std::vector<std::string> extra = {}, int entrada = -1, int saida = -1,
                int erro = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v(*e);
      if (v.rfind("PRAVEX_", 0) == 0 || v.rfind("APPDATA=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
      env.push_back(v);
    }
    for (std::string v : {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software", "PRAVEX_TESTE=1"}) env.push_back(v);
    env.push_back("PRAVEX_INSTANCIA=" + instancia_);
    env.push_back("APPDATA=" + (pasta_ / "appdata").string());
    env.push_back("XDG_CONFIG_HOME=" + (pasta_ / "xdg").string());
    for (auto& v : extra) {
      if (v.starts_with("-")) {
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(v.substr(1) + "="); });
      } else {
        env.push_back(v);
      }
    }
    args.insert(args.begin(), programa().string());
    if (limite_memoria_mib_) {
#if defined(__SANITIZE_ADDRESS__)
      // The sanitizer maps terabytes of shadow memory, so an address-space
      // limit would stop it at once: its own resident-memory cap instead.
      std::string opcoes;
      for (const auto& e : env)
        if (e.starts_with("ASAN_OPTIONS=")) opcoes = e.substr(13) + ":";
      std::erase_if(env, [](const std::string& e) { return e.starts_with("ASAN_OPTIONS="); });
      env.push_back("ASAN_OPTIONS=" + opcoes + "hard_rss_limit_mb=" + std::to_string(limite_memoria_mib_));
#endif
    }
    const pid_t pid = fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
      if (limite_memoria_mib_) {
        const rlim_t bytes = static_cast<rlim_t>(limite_memoria_mib_) << 20;
        const struct rlimit limite { bytes, bytes };
        setrlimit(RLIMIT_AS, &limite);
      }
#endif
      if (entrada >= 0) dup2(entrada, STDIN_FILENO);
      if (saida >= 0) dup2(saida, STDOUT_FILENO);
      if (erro >= 0) dup2(erro, STDERR_FILENO);
      std::vector<char*> a, e;
      for (auto& s : args) a.push_back(s.data());
      a.push_back(nullptr);
      for (auto& s : env) e.push_back(s.data());
      e.push_back(nullptr);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    filhos_.push_back(pid);
    return pid;
  }

  std::optional<int> esperar(pid_t pid, std::chrono::milliseconds prazo) {
    const auto fim = std::chrono::steady_clock::now() + prazo;
    while (std::chrono::steady_clock::now() < fim) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(filhos_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // The running copy holds its mutex and has made its events. The mutex is
  // tried only once the event is there, when the copy already holds it: a
  // probe that held the lock while the copy started would make it a second
  // start, which ends.
  bool esperar_copia(std::chrono::milliseconds prazo) {
    plataforma::nativo::ObjetosLinux o;
    const auto fim = std::chrono::steady_clock::now() + prazo;
    while (std::chrono::steady_clock::now() < fim) {
      if (o.abrir_evento("Local\\PRAVEX_mostrar_" + instancia_) &&
          o.criar_mutex("Local\\PRAVEX_instancia_unica_" + instancia_).ja_existia)
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::string ler(const fs::path& p) {
    std::ifstream f(p);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }

  // A machine with none of the systems the program connects to: no display,
  // no bus, no sound server, an empty runtime folder of its own. The window's
  // report (PRAVEX_TEXTOS) goes to relato.txt.
  std::vector<std::string> sem_servidores() {
    fs::create_directories(pasta_ / "run");
    fs::permissions(pasta_ / "run", fs::perms::owner_all);
    return {"-DISPLAY",
            "-WAYLAND_DISPLAY",
            "-DBUS_SESSION_BUS_ADDRESS",
            "-PULSE_SERVER",
            "-PULSE_RUNTIME_PATH",
            "-HOME",
            "-XDG_RUNTIME_DIR",
            "HOME=" + pasta_.string(),
            "XDG_RUNTIME_DIR=" + (pasta_ / "run").string(),
            "PRAVEX_TEXTOS=" + (pasta_ / "relato.txt").string()};
  }
  // One root property of the last report; none before the first one.
  std::optional<std::string> raiz(const std::string& nome) {
    const std::string r = ler(pasta_ / "relato.txt"), chave = "raiz." + nome + " = ";
    const auto i = r.find(chave);
    if (i == std::string::npos) return std::nullopt;
    const auto inicio = i + chave.size();
    return r.substr(inicio, r.find('\n', inicio) - inicio);
  }
  // Until the report's property reads `valor`, at most `prazo`.
  bool ate_raiz(const std::string& nome, const std::string& valor, std::chrono::milliseconds prazo) {
    const auto fim = std::chrono::steady_clock::now() + prazo;
    while (std::chrono::steady_clock::now() < fim) {
      if (raiz(nome) == valor) return true;
      std::this_thread::sleep_for(50ms);
    }
    return raiz(nome) == valor;
  }

  std::string instancia_;
  fs::path pasta_;
  std::vector<pid_t> filhos_;
  uint64_t limite_memoria_mib_ = 0;  // a cap on the programs started, when set
};

TEST_F(Processos, SairPedeParaACopiaEmExecucaoTerminar) {
  const pid_t primeiro = iniciar({});
  ASSERT_TRUE(esperar_copia(60s));
  const pid_t segundo = iniciar({"--sair"});
  EXPECT_EQ(esperar(segundo, 30s), 0);
  EXPECT_EQ(esperar(primeiro, 30s), 0);
}

TEST_F(Processos, SegundaPartidaPedeParaAPrimeiraSeMostrar) {
  const pid_t primeiro = iniciar({});
  ASSERT_TRUE(esperar_copia(60s));
  const auto inicio = std::chrono::steady_clock::now();
  const pid_t segundo = iniciar({});
  // It ends without a question: the running copy took the show request.
  EXPECT_EQ(esperar(segundo, 30s), 0);
  EXPECT_FALSE(esperar(primeiro, 0ms));  // still running
  const pid_t minimizado = iniciar({"--minimizado"});
  EXPECT_EQ(esperar(minimizado, 30s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 60s);
  const pid_t sair = iniciar({"--sair"});
  EXPECT_EQ(esperar(sair, 30s), 0);
  EXPECT_EQ(esperar(primeiro, 30s), 0);
}

TEST_F(Processos, CapturaGravaUmPngDaJanelaETermina) {
  const fs::path png = pasta_ / "janela.png";
  const fs::path saida = pasta_ / "saida.txt";
  // One macro the loader leaves out, and one whose hot key the main hot key
  // (Ctrl+Alt+D by default) already took: both reach the error log only if
  // start-up loaded macros.json and registered the hot keys in order.
  fs::create_directories(pasta_ / "appdata" / "PRAVEX");
  std::ofstream(pasta_ / "appdata" / "PRAVEX" / "macros.json")
      << R"([{"nome":"Ruim","acoes":[{"tipo":"pular"}]},)"
      << R"({"id":"d1","nome":"Dup","atalho":{"vk":68,"mods":["ctrl","alt"],"texto":"Ctrl + Alt + D"},)"
      << R"("acoes":[{"tipo":"teclas","params":{"vk":65}}]}])";
  const int fd = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const pid_t p =
      iniciar({"--pagina=mic"}, {"PRAVEX_MAQUINA=simulada", "PRAVEX_CAPTURA=" + png.string(), "PRAVEX_BARRA="}, -1, fd);
  close(fd);
  EXPECT_EQ(esperar(p, 90s), 0);
  std::ifstream s(saida);
  const std::string texto((std::istreambuf_iterator<char>(s)), {});
  EXPECT_NE(texto.find("barra de tarefas: botões pendurados = true\n"), std::string::npos) << texto;
  std::ifstream f(png, std::ios::binary);
  std::string dados((std::istreambuf_iterator<char>(f)), {});
  ASSERT_GT(dados.size(), 24u);
  EXPECT_EQ(dados.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto u32 = [&](std::size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(dados[i])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(dados[i + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(dados[i + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(dados[i + 3]));
  };
  EXPECT_EQ(u32(16), 1040u);
  EXPECT_EQ(u32(20), 684u);

  std::ifstream l(pasta_ / "appdata" / "PRAVEX" / "erros.log");
  const std::string log((std::istreambuf_iterator<char>(l)), {});
  EXPECT_NE(log.find("[macro] macro \"Ruim\" ignorada: tipo de ação desconhecido: pular"), std::string::npos) << log;
  EXPECT_NE(log.find("[macro] atalho Ctrl + Alt + D de “Dup” em uso"), std::string::npos) << log;
}

TEST_F(Processos, ProcessoDoWidgetDizProntoETerminaNoFimDaEntrada) {
  for (const bool por_sair : {false, true}) {
    SCOPED_TRACE(por_sair ? "sair" : "fim da entrada");
    int para_filho[2], do_filho[2];
    ASSERT_EQ(pipe2(para_filho, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(do_filho, O_CLOEXEC), 0);
    // "--widget" wins over every other switch.
    const pid_t p = iniciar({"--sair", "--widget"}, {}, para_filho[0], do_filho[1]);
    close(para_filho[0]);
    close(do_filho[1]);
    auto ler = [fd = do_filho[0]](char* d, std::size_t n) {
      std::size_t lidos = 0;
      while (lidos < n) {
        const ssize_t r = read(fd, d + lidos, n - lidos);
        if (r <= 0) return false;
        lidos += static_cast<std::size_t>(r);
      }
      return true;
    };
    auto pronto = widget::ler_quadro(ler);
    ASSERT_TRUE(pronto);
    EXPECT_EQ(pronto->json, (json::Valor{{"t", "pronto"}}));
    if (por_sair) {
      const std::string q = widget::montar_quadro(json::Valor{{"t", "sair"}});
      ASSERT_EQ(write(para_filho[1], q.data(), q.size()), static_cast<ssize_t>(q.size()));
      EXPECT_EQ(esperar(p, 30s), 0);
      close(para_filho[1]);
    } else {
      close(para_filho[1]);
      EXPECT_EQ(esperar(p, 30s), 0);
    }
    close(do_filho[0]);
  }
}

TEST_F(Processos, SemTelaGraficaDizComoRodarETerminaComCodigo1) {
  const std::string linha =
      "Nenhuma tela gráfica encontrada (DISPLAY ou WAYLAND_DISPLAY). Para rodar sem tela, use "
      "QT_QPA_PLATFORM=offscreen.";
  const std::vector<std::string> sem_tela{"-QT_QPA_PLATFORM", "-DISPLAY", "-WAYLAND_DISPLAY", "-XDG_SESSION_TYPE"};
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--widget"}}) {
    SCOPED_TRACE(args.empty() ? "janela" : "widget");
    const fs::path saida = pasta_ / "erro.txt";
    const int fd = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const pid_t p = iniciar(args, sem_tela, -1, -1, fd);
    close(fd);
    EXPECT_EQ(esperar(p, 60s), 1);
    EXPECT_NE(ler(saida).find(linha + "\n"), std::string::npos) << ler(saida);
  }
  const std::string log = ler(pasta_ / "appdata" / "PRAVEX" / "erros.log");
  std::size_t vezes = 0;
  for (auto i = log.find(linha); i != std::string::npos; i = log.find(linha, i + 1)) ++vezes;
  EXPECT_EQ(vezes, 2u) << log;
}

TEST_F(Processos, MidiaSimuladaChegaAoWidgetEAoModoViewSemSairDaMaquina) {
  // Any attempt at the network goes through this proxy on loopback.
  const int proxy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(proxy, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(proxy, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
  ASSERT_EQ(listen(proxy, 8), 0);
  socklen_t tam = sizeof endereco;
  ASSERT_EQ(getsockname(proxy, reinterpret_cast<sockaddr*>(&endereco), &tam), 0);
  const std::string url_proxy = "http://127.0.0.1:" + std::to_string(ntohs(endereco.sin_port));

  fs::create_directories(pasta_ / "appdata" / "PRAVEX");
  std::ofstream(pasta_ / "appdata" / "PRAVEX" / "widget.json") << R"({"ligado":true})";
  int tubo[2];
  ASSERT_EQ(pipe2(tubo, O_CLOEXEC), 0);
  const auto inicio = std::chrono::steady_clock::now();
  // A View state file that cannot be read opens the View on the live session.
  const pid_t p = iniciar(
      {},
      {"PRAVEX_MAQUINA=simulada", "PRAVEX_RELATO_MIDIA=", "PRAVEX_VIEW_ESTADO=" + (pasta_ / "nenhum.json").string(),
       "https_proxy=" + url_proxy, "HTTPS_PROXY=" + url_proxy, "-no_proxy", "-NO_PROXY"},
      -1, tubo[1]);
  close(tubo[1]);
  fcntl(tubo[0], F_SETFL, O_NONBLOCK);
  std::string saida, buf(4096, '\0');
  const auto viu = [&](const std::string& trecho) { return saida.find(trecho) != std::string::npos; };
  const std::string widget = "widget: faixa = “Manhã de Domingo” de “Trio Simulado”; capa = ";
  const std::string view = "modo view: faixa = “Manhã de Domingo” de “Trio Simulado”; capa = ";
  const auto fim = inicio + 90s;
  while (std::chrono::steady_clock::now() < fim && !(viu(widget) && viu(view))) {
    const ssize_t n = read(tubo[0], buf.data(), buf.size());
    if (n > 0)
      saida.append(buf.data(), static_cast<std::size_t>(n));
    else
      std::this_thread::sleep_for(50ms);
  }
  close(tubo[0]);
  ASSERT_TRUE(viu(widget)) << saida;
  ASSERT_TRUE(viu(view)) << saida;
  // The cover came along: a cover id for the widget, a picture for the View.
  EXPECT_EQ(saida.find(widget + "0\n"), std::string::npos) << saida;
  EXPECT_EQ(saida.find(view + "nenhuma"), std::string::npos) << saida;

  // Past the first automatic update check's 8 s, nothing tried to leave.
  std::this_thread::sleep_until(inicio + 10s);
  if (const int c = accept(proxy, nullptr, nullptr); c >= 0) {
    std::this_thread::sleep_for(200ms);
    char pedido[512] = {};
    const ssize_t n = read(c, pedido, sizeof pedido - 1);
    ADD_FAILURE() << "a connection reached the proxy: " << std::string(pedido, n > 0 ? static_cast<std::size_t>(n) : 0);
    close(c);
  }
  close(proxy);
  EXPECT_EQ(esperar(iniciar({"--sair"}), 30s), 0);
  EXPECT_EQ(esperar(p, 30s), 0);
  // The simulated machine's files live in this run's own data folder.
  EXPECT_TRUE(fs::exists(pasta_ / "appdata" / "PRAVEX" / "maquina-simulada" / "C" / "Program Files" / "EqualizerAPO" /
                         "config" / "config.txt"));
}

// The simulated machine's names, none of which may reach a real run.
constexpr const char* inventados[] = {"HyperX", "Realtek", "Spotify",       "Discord",    "Chrome",
                                      "Steam",  "Manhã",   "Trio Simulado", "PRAVEX DUO", "PC-SIMULADO"};

TEST_F(Processos, SemServidoresNadaInventadoAparece) {
  const fs::path erro = pasta_ / "erro.txt";
  const int fd = open(erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const pid_t p = iniciar({}, sem_servidores(), -1, -1, fd);
  close(fd);
  ASSERT_TRUE(ate_raiz("controle_conectado", "false", 60s)) << ler(pasta_ / "relato.txt");
  std::this_thread::sleep_for(3s);  // past every service's first attempt
  const std::string relato = ler(pasta_ / "relato.txt");
  for (const char* nome : inventados) EXPECT_EQ(relato.find(nome), std::string::npos) << nome << "\n" << relato;
  const struct {
    const char* nome;
    const char* valor;
  } esperados[] = {
      {"microfone_presente", "false"},
      {"microfone_mudo", "true"},  // nothing is captured
      {"microfone_nome", ""},
      {"midia_ativa", "false"},
  };
  for (const auto& e : esperados) EXPECT_EQ(raiz(e.nome), e.valor) << e.nome << "\n" << relato;
  for (const char* texto : {"texto: Nada tocando agora\n", "texto: Procurando o controle…\n", "texto: —\n"})
    EXPECT_NE(relato.find(texto), std::string::npos) << texto << relato;
  // One "Mudo": the missing microphone's pill on its card; no channel reads
  // muted.
  const auto primeiro_mudo = relato.find("texto: Mudo\n");
  EXPECT_NE(primeiro_mudo, std::string::npos) << relato;
  EXPECT_EQ(relato.find("texto: Mudo\n", primeiro_mudo + 1), std::string::npos) << relato;
  EXPECT_EQ(esperar(iniciar({"--sair"}, sem_servidores()), 30s), 0);
  EXPECT_EQ(esperar(p, 30s), 0);
  // One line for each system not found, none for a machine made up.
  const std::string linhas = ler(erro);
  for (const char* l : {"áudio: nenhum servidor de som respondeu", "mídia: nenhum barramento de sessão respondeu",
                        "janelas e teclas: nenhuma"})
    EXPECT_NE(linhas.find(l), std::string::npos) << l << "\n" << linhas;
  EXPECT_EQ(linhas.find("simulad"), std::string::npos) << linhas;
}

// Every settings file meets, over five starts, a pipe, a link to /dev/null
// and to /dev/zero, a link loop and a folder in its place, under a memory
// cap. None is read: the program starts on its defaults and the log names
// what is there. The documents only read stay as they are; config.json's
// first save moves a non-folder aside by its name and writes the defaults.
TEST_F(Processos, ArquivosDeAjustesQueNaoSaoArquivosFicamEOProgramaSobe) {
  limite_memoria_mib_ = 3072;
  const fs::path dados = pasta_ / "appdata" / "PRAVEX";
  const std::string nomes[] = {"config.json", "widget.json", "letra.json", "modo-view.json", "macros.json"};
  constexpr std::size_t n = std::size(apoio::entradas_nao_comuns);
  for (std::size_t rodada = 0; rodada < n; ++rodada) {
    SCOPED_TRACE(rodada);
    std::error_code ec;
    fs::remove_all(dados, ec);
    fs::create_directories(dados);
    std::string antes[std::size(nomes)];
    for (std::size_t i = 0; i < std::size(nomes); ++i) {
      apoio::criar_entrada(dados / nomes[i], apoio::entradas_nao_comuns[(i + rodada) % n]);
      antes[i] = apoio::o_que_ha(dados / nomes[i]);
    }
    fs::remove(pasta_ / "relato.txt", ec);  // the last start's report
    const pid_t p = iniciar({"--minimizado"}, sem_servidores());
    ASSERT_TRUE(ate_raiz("controle_conectado", "false", 60s)) << ler(dados / "erros.log");
    // config.json may meet its first save already (a new version noted at
    // start-up); the others are only read.
    for (std::size_t i = 1; i < std::size(nomes); ++i)
      EXPECT_EQ(apoio::o_que_ha(dados / nomes[i]), antes[i]) << nomes[i];
    const std::string log = ler(dados / "erros.log");
    EXPECT_NE(log.find("config: " + (dados / "config.json").string() + " não pôde ser lido (é"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[macro] não foi possível ler as macros: é"), std::string::npos) << log;
    EXPECT_EQ(esperar(iniciar({"--sair"}, sem_servidores()), 30s), 0);
    EXPECT_EQ(esperar(p, 30s), 0);
    const bool pasta_no_config = apoio::entradas_nao_comuns[rodada % n] == apoio::Entrada::pasta;
    if (!pasta_no_config) {
      EXPECT_EQ(apoio::o_que_ha(dados / "config.json.ilegivel"), antes[0]);
      const std::string cfg = ler(dados / "config.json");
      EXPECT_NE(cfg.find("\"tema\": \"pravex\""), std::string::npos) << cfg;
    }
    for (std::size_t i = pasta_no_config ? 0 : 1; i < std::size(nomes); ++i)
      EXPECT_EQ(apoio::o_que_ha(dados / nomes[i]), antes[i]) << nomes[i];
  }
}

// Nothing writes macros.json: one that cannot be read is the same bytes
// after a start and an exit, and each start says why.
TEST_F(Processos, MacrosIlegivelIntactoEAnotadoACadaPartida) {
  const fs::path dados = pasta_ / "appdata" / "PRAVEX";
  fs::create_directories(dados);
  const std::string texto = "[{\"nome\": \"a\",\n \"acoes\": [tru]}]";
  std::ofstream(dados / "macros.json", std::ios::binary) << texto;
  for (int partida = 1; partida <= 2; ++partida) {
    std::error_code ec;
    fs::remove(pasta_ / "relato.txt", ec);  // the last start's report
    const pid_t p = iniciar({"--minimizado"}, sem_servidores());
    ASSERT_TRUE(ate_raiz("controle_conectado", "false", 60s));
    EXPECT_EQ(esperar(iniciar({"--sair"}, sem_servidores()), 30s), 0);
    EXPECT_EQ(esperar(p, 30s), 0);
    EXPECT_EQ(apoio::o_que_ha(dados / "macros.json"), "arquivo:" + texto);
    EXPECT_FALSE(fs::exists(dados / "macros.json.ilegivel"));
    const std::string log = ler(dados / "erros.log");
    int linhas = 0;
    const std::string linha = "[macro] não foi possível ler as macros: JSON inválido na linha 2, coluna 15\n";
    for (auto i = log.find(linha); i != std::string::npos; i = log.find(linha, i + 1)) ++linhas;
    EXPECT_EQ(linhas, partida) << log;
  }
}

TEST_F(Processos, ServidorDeSomQueChegaDepoisEUsadoEOQueSaiEsvazia) {
  if (!apoio::ServidorPulse::existe()) GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
  apoio::ServidorPulse servidor;
  auto env = sem_servidores();
  env.push_back("PULSE_SERVER=" + servidor.endereco());
  const pid_t p = iniciar({}, env);
  ASSERT_TRUE(ate_raiz("microfone_presente", "false", 60s));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(servidor.iniciar());
  // The attempts back off from the start (1 s, 2 s, 4 s, 8 s…) and a slow
  // start-up of the window here delays the server past several of them; the
  // in-process test times the 2 s case itself.
  EXPECT_TRUE(ate_raiz("microfone_nome", "Microfone A", 20s)) << ler(pasta_ / "relato.txt");
  EXPECT_EQ(raiz("microfone_presente"), "true");

  EXPECT_NE(ler(pasta_ / "relato.txt").find("texto: %\n"), std::string::npos);  // the knobs' values

  servidor.parar();
  EXPECT_TRUE(ate_raiz("microfone_presente", "false", 10s)) << ler(pasta_ / "relato.txt");
  // No knob keeps the last value it read: each shows "—".
  const auto fim = std::chrono::steady_clock::now() + 5s;
  while (ler(pasta_ / "relato.txt").find("texto: %\n") != std::string::npos && std::chrono::steady_clock::now() < fim)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ler(pasta_ / "relato.txt").find("texto: %\n"), std::string::npos) << ler(pasta_ / "relato.txt");
  EXPECT_EQ(raiz("microfone_mudo"), "true");
  EXPECT_EQ(raiz("microfone_nome"), "");
  ASSERT_TRUE(servidor.iniciar());
  EXPECT_TRUE(ate_raiz("microfone_nome", "Microfone A", 10s)) << ler(pasta_ / "relato.txt");
  EXPECT_EQ(esperar(iniciar({"--sair"}, sem_servidores()), 30s), 0);
  EXPECT_EQ(esperar(p, 30s), 0);
}

TEST_F(Processos, SairESegundaPartidaNaoSeConectamANada) {
  if (!apoio::ServidorPulse::existe()) GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
  apoio::ServidorPulse servidor;
  ASSERT_TRUE(servidor.iniciar());
  const pid_t primeiro = iniciar({}, sem_servidores());
  setenv("XDG_RUNTIME_DIR", (pasta_ / "run").c_str(), 1);  // where the copy keeps its named objects
  ASSERT_TRUE(esperar_copia(60s));
  // Every client that comes to the server from now on, as the server tells it.
  const std::string cmd = "PULSE_SERVER='" + servidor.endereco() + "' HOME='" + pasta_.string() +
                          "' exec /usr/bin/pactl subscribe > '" + (pasta_ / "eventos.txt").string() + "' 2>&1";
  const pid_t assinante = fork();
  if (assinante == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  filhos_.push_back(assinante);
  std::this_thread::sleep_for(500ms);
  auto env = sem_servidores();
  env.push_back("PULSE_SERVER=" + servidor.endereco());
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--sair"}}) {
    SCOPED_TRACE(args.empty() ? "segunda partida" : "sair");
    const fs::path erro = pasta_ / "erro.txt";
    const int fd = open(erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(esperar(iniciar(args, env, -1, -1, fd), 30s), 0);
    close(fd);
    const std::string linhas = ler(erro);
    for (const char* servico : {"áudio:", "mídia:", "janelas e teclas:", "midi:"})
      EXPECT_EQ(linhas.find(servico), std::string::npos) << linhas;
  }
  EXPECT_EQ(esperar(primeiro, 30s), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ler(pasta_ / "eventos.txt").find("client"), std::string::npos) << ler(pasta_ / "eventos.txt");
}

}  // namespace
