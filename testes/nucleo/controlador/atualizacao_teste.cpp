/*
 * Drives the update check, the download and the search for the installation folder. A check or
 * download changes atualizador.atualizacao at once, then a worker thread does real network I/O
 * against a local HTTPS server and posts its result to c_->eventos. The tests take that event with
 * proximo and, where the state has to move on, pass it to tratar_evento or set the state by hand.
 * The state also decides whether a call may start a worker. The folder search needs no controller
 * and runs on a simulated registry.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "nucleo/controlador/atualizacao.h"
#include "nucleo/controlador/eventos.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/simulada/registro_simulado.h"
#include "testes/apoio/maquina_temporaria.h"
#include "testes/apoio/servidor_https.h"
#include "testes/apoio/sha256.h"

namespace {

using json::Valor;
namespace ev = controlador::evento;

using apoio::sha256;

// The server, with its routes and its record of requests, is shared by the whole suite, while the
// machine and the controller are new for each test. A test therefore sets the routes it needs and
// compares request counts as differences.
class AtualizacaoControlador : public ::testing::Test {
 protected:
  // A failure to open leaves its reason in erro_servidor_, which SetUp then shows in each test.
  static void SetUpTestSuite() { servidor_ = apoio::abrir_servidor(erro_servidor_); }
  static void TearDownTestSuite() { servidor_.reset(); }
  static apoio::ServidorHttps& srv() { return *servidor_; }

  void SetUp() override {
    // A fatal failure here keeps the test body from running, where srv() would dereference a null
    // pointer.
    ASSERT_TRUE(servidor_) << erro_servidor_;
    // The wake-up captures a copy of the shared pointer, not the fixture, so the counter lives as
    // long as the callback does.
    auto montagem = controlador::montar(maquina_.sistema(), Valor::object(), [a = acordadas_] { ++*a; });
    c_ = std::make_unique<controlador::Controlador>(std::move(montagem.controlador));
    c_->alterado = false;
    // The manifest's address, and the test authority's certificate so that the local server's TLS
    // certificate is accepted.
    servico_ = {srv().url("/manifesto.json"), {apoio::autoridade_teste().ca.string()}};
  }
  // A worker still finishing must not outlive the fixture it reports to.
  void TearDown() override {
    // At most 30,000 waits of 1 ms, so about 30 seconds before the check below reports a worker
    // that is still running.
    for (int i = 0; i < 30'000 && controlador::trabalhadores_atualizacao_vivos() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(controlador::trabalhadores_atualizacao_vivos(), 0);
  }

  // Waits (on the real clock: the worker does real I/O) for the next event.
  std::optional<controlador::EventoControlador> proximo() {
    // Gives an empty optional after 30 seconds, so a worker that posts nothing fails the caller's
    // assertion and does not hang the run.
    return c_->eventos.receber_por(relogio_real_, std::chrono::seconds(30));
  }
  std::size_t pedidos_de(const std::string& prefixo) {
    std::size_t n = 0;
    // Each comparison adds 0 or 1. The record covers the whole suite, so a caller takes a count
    // beforehand and subtracts it.
    for (const auto& p : srv().pedidos()) n += p["caminho"].get<std::string>().starts_with(prefixo);
    return n;
  }

  static inline std::unique_ptr<apoio::ServidorHttps> servidor_;
  static inline std::string erro_servidor_;
  apoio::MaquinaTemporaria maquina_;
  // Shared with the wake-up: a worker may still call it after the test ends.
  std::shared_ptr<std::atomic<int>> acordadas_ = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<controlador::Controlador> c_;
  controlador::ServicoAtualizacao servico_;
  plataforma::nativo::RelogioNativo relogio_real_;
};

TEST_F(AtualizacaoControlador, VerificacaoPostaOResultado) {
  const Valor manifesto = {{"versao", "3.1.0"}, {"url", srv().url("/setup.exe")}};
  srv().definir_rotas({{"/manifesto.json", {{"corpo", json::compacto(manifesto) + "\n"}}}});
  const auto antes = pedidos_de("/manifesto.json");
  // Starts from an old error to show that the check replaces the whole state: the "erro" text must
  // be gone, not only the "estado" changed.
  c_->atualizador.atualizacao = {{"estado", "erro"}, {"erro", "antes"}};
  controlador::verificar_atualizacao(*c_, false, servico_);
  // True as soon as the call returns, before any event is read, and this is what blocks a second
  // check.
  EXPECT_EQ(json::compacto(c_->atualizador.atualizacao), R"({"estado":"verificando"})");
  EXPECT_TRUE(c_->alterado);
  // Ignored because the state is "verificando". Had it taken over, the event would say manual and
  // the server would have seen two requests.
  controlador::verificar_atualizacao(*c_, true, servico_);  // one check at a time

  auto e = proximo();
  ASSERT_TRUE(e);
  const auto* r = std::get_if<ev::VerificacaoConcluida>(&*e);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->manifesto, manifesto);
  EXPECT_FALSE(r->manual);
  // The worker wakes the UI thread right after posting.
  for (int i = 0; i < 3000 && acordadas_->load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(acordadas_->load(), 1);
  EXPECT_EQ(pedidos_de("/manifesto.json") - antes, 1u);
  EXPECT_EQ(srv().pedidos().back()["cabecalhos"]["user-agent"], "PRAVEX/3.0.7");

  // A user's check that fails brings the worker's full text back.
  srv().definir_rotas({{"/manifesto.json", {{"status", 404}}}});
  // The first event was read but not handled, so the state is still "verificando". Without this
  // reset the next check would not start.
  c_->atualizador.atualizacao = {{"estado", "atual"}};
  controlador::verificar_atualizacao(*c_, true, servico_);
  e = proximo();
  ASSERT_TRUE(e);
  const auto* f = std::get_if<ev::VerificacaoFalhou>(&*e);
  ASSERT_TRUE(f);
  // The general sentence comes first and the cause follows in brackets, here the HTTP status.
  EXPECT_EQ(f->erro, "Não foi possível verificar (sem internet?). [HTTP 404]");
  EXPECT_TRUE(f->manual);
}

// The network down for three automatic checks in a row, then back: one line
// for each failure and one for the check that worked.
TEST_F(AtualizacaoControlador, RedeForaDoArUmaLinhaPorFalha) {
  // Counts the update lines by their tag, starting each search one character after the last hit so
  // the same tag is not found twice.
  const auto linhas_att = [&] {
    const auto log = maquina_.ler(apoio::arquivo_log);
    std::size_t n = 0;
    for (auto p = log.find("[att]"); p != std::string::npos; p = log.find("[att]", p + 1)) ++n;
    return n;
  };
  auto inalcancavel = servico_;
  // Only the address changes in the copy. Nothing listens on that port, so the connection itself
  // fails and no HTTP status comes back.
  inalcancavel.endereco_manifesto = fmt::format("https://127.0.0.1:{}/manifesto.json", apoio::porta_fechada());
  for (int i = 0; i < 3; ++i) {
    controlador::verificar_atualizacao(*c_, false, inalcancavel);
    auto e = proximo();
    ASSERT_TRUE(e);
    ASSERT_TRUE(std::holds_alternative<ev::VerificacaoFalhou>(*e));
    // Handling the event writes the log line and takes the state out of "verificando"; otherwise
    // the next round would start no check and proximo would time out.
    controlador::tratar_evento(*c_, std::move(*e));
  }
  EXPECT_EQ(linhas_att(), 3u) << maquina_.ler(apoio::arquivo_log);
  EXPECT_NE(maquina_.ler(apoio::arquivo_log)
                .find("[att] falhou: Não foi possível verificar (sem internet?). [não "
                      "consegui conectar em 127.0.0.1]"),
            std::string::npos);

  srv().definir_rotas({{"/manifesto.json", {{"corpo", R"({"versao":"1.0"})"}}}});
  controlador::verificar_atualizacao(*c_, false, servico_);
  auto e = proximo();
  ASSERT_TRUE(e);
  controlador::tratar_evento(*c_, std::move(*e));
  // Three failures and one success make four lines.
  EXPECT_EQ(linhas_att(), 4u);
  // Down again: logged again.
  controlador::verificar_atualizacao(*c_, false, inalcancavel);
  e = proximo();
  ASSERT_TRUE(e);
  controlador::tratar_evento(*c_, std::move(*e));
  // The failure has the same text as the first three and still gets a line, so repeated errors are
  // not merged.
  EXPECT_EQ(linhas_att(), 5u);
}

TEST_F(AtualizacaoControlador, NadaComecaDuranteOutroTrabalho) {
  for (const auto* estado : {"verificando", "baixando", "instalando"}) {
    SCOPED_TRACE(estado);
    // The progress and the address are there so that a partial change to the state would show in
    // the comparison, not only a new "estado".
    const Valor antes = {{"estado", estado}, {"progresso", 40}, {"url", srv().url("/setup.exe")}};
    c_->atualizador.atualizacao = antes;
    c_->alterado = false;
    controlador::verificar_atualizacao(*c_, true, servico_);
    controlador::baixar_atualizacao(*c_, servico_);
    EXPECT_EQ(c_->atualizador.atualizacao, antes);
    EXPECT_FALSE(c_->alterado);
  }
  // Gives a worker started by mistake time to post; an empty queue right after the calls would
  // prove little.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(c_->eventos.tentar_receber());
}

TEST_F(AtualizacaoControlador, DesligadaNenhumTrabalhadorComeca) {
  // A test-mode run: neither the automatic nor the user's check nor a
  // download of an available update reaches the network.
  srv().definir_rotas({{"/manifesto.json", {{"corpo", R"({"versao":"3.1.0"})"}}}, {"/setup.exe", {{"corpo", "MZ"}}}});
  const auto antes = srv().pedidos().size();
  // This switch has to win over the state: both states below would otherwise let a check or a
  // download begin.
  c_->sem_internet = true;
  const Valor disponivel = {{"estado", "disponivel"}, {"url", srv().url("/setup.exe")}};
  for (const Valor& estado : {Valor{{"estado", nullptr}}, disponivel}) {
    c_->atualizador.atualizacao = estado;
    controlador::verificar_atualizacao(*c_, false, servico_);
    controlador::verificar_atualizacao(*c_, true, servico_);
    controlador::baixar_atualizacao(*c_, servico_);
    EXPECT_EQ(c_->atualizador.atualizacao, estado);
  }
  // Read straight after the calls, when a worker they had started would most likely still be
  // counted.
  EXPECT_EQ(controlador::trabalhadores_atualizacao_vivos(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(c_->eventos.tentar_receber());
  EXPECT_EQ(srv().pedidos().size(), antes);
}

TEST_F(AtualizacaoControlador, SemAtualizacaoDisponivelBaixarVerifica) {
  // The manifest offers the same version the program sends in its user agent. The worker still
  // posts VerificacaoConcluida, so comparing versions is left to whoever handles the event.
  srv().definir_rotas({{"/manifesto.json", {{"corpo", R"({"versao":"3.0.7"})"}}}});
  for (const Valor& estado : {Valor(nullptr), Valor("atual"), Valor("erro")}) {
    SCOPED_TRACE(estado.dump());
    c_->atualizador.atualizacao = {{"estado", estado}};
    // With no update on offer there is nothing to download, so the call becomes a check, and one
    // marked manual as if the user had asked for it.
    controlador::baixar_atualizacao(*c_, servico_);
    EXPECT_EQ(json::compacto(c_->atualizador.atualizacao), R"({"estado":"verificando"})");
    auto e = proximo();
    ASSERT_TRUE(e);
    ASSERT_TRUE(std::holds_alternative<ev::VerificacaoConcluida>(*e));
    EXPECT_TRUE(std::get<ev::VerificacaoConcluida>(*e).manual);
  }
}

TEST_F(AtualizacaoControlador, DownloadPostaProgressoEFim) {
  const std::string instalador(600'000, 'p');
  const auto arquivo = srv().pasta() / "setup-controlador.exe";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the server reads it.
  std::ofstream(arquivo, std::ios::binary) << instalador;
  srv().definir_rotas({{"/setup.exe", {{"corpo_arquivo", arquivo.string()}}}});
  // The hash is computed from the same bytes the server will send, so the download can pass its
  // integrity check.
  c_->atualizador.atualizacao = {{"estado", "disponivel"},
                                 {"versao", "3.1.0"},
                                 {"url", srv().url("/setup.exe")},
                                 {"sha256", sha256(instalador)},
                                 {"notas", "n"}};
  controlador::baixar_atualizacao(*c_, servico_);
  // Set before the call returns. The version and other details stay in place, with a progress of 0
  // added.
  EXPECT_EQ(c_->atualizador.atualizacao["estado"], "baixando");
  EXPECT_EQ(c_->atualizador.atualizacao["progresso"], 0);
  EXPECT_EQ(c_->atualizador.atualizacao["versao"], "3.1.0");
  EXPECT_TRUE(c_->alterado);

  std::vector<uint32_t> progresso;
  std::optional<std::string> caminho;
  // How many progress events arrive depends on the transfer, so the loop collects them until the
  // path comes and only the last is checked for an exact value.
  while (!caminho) {
    auto e = proximo();
    ASSERT_TRUE(e);
    if (auto* p = std::get_if<ev::DownloadProgresso>(&*e))
      progresso.push_back(p->percentual);
    else if (auto* f = std::get_if<ev::DownloadConcluido>(&*e))
      caminho = f->caminho;
    else
      FAIL() << "evento inesperado " << e->index();
  }
  ASSERT_FALSE(progresso.empty());
  EXPECT_EQ(progresso.back(), 100u);
  // The name joins the manifest's version and a fourteen-digit date and time, which is predictable
  // here because the clock is simulated.
  EXPECT_EQ(*caminho,
            "C:\\Users\\usuario\\AppData\\Local\\Temp\\PRAVEX_atualizacao\\PRAVEX-Setup-3.1.0-20260307090502.exe");
  // The path is a Windows one, and the temporary machine finds the matching real file.
  EXPECT_EQ(maquina_.ler(*caminho).size(), instalador.size());

  // A refused installer ends in the failure event.
  c_->atualizador.atualizacao = {{"estado", "disponivel"}, {"url", srv().url("/setup.exe")}};
  // This state has no "sha256", and an installer that cannot be checked is refused.
  controlador::baixar_atualizacao(*c_, servico_);
  auto e = proximo();
  ASSERT_TRUE(e);
  ASSERT_TRUE(std::holds_alternative<ev::DownloadFalhou>(*e));
  EXPECT_EQ(std::get<ev::DownloadFalhou>(*e).erro,
            "Falha ao baixar a atualização: a atualização não traz um SHA-256 válido do instalador");
}

// The machine hive comes before the user hive, and within it the 64-bit view before the 32-bit
// one. The first value with text left after trimming wins.
TEST(PastaInstalacao, OrdemDasColmeiasEVisoes) {
  using plataforma::RaizRegistro;
  using plataforma::VisaoRegistro;
  const std::string chave =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{C4A7E1F2-5B3D-4E8A-9F60-2D7B1A3C9E54}_is1";
  // One InstallLocation value together with the hive and the registry view it is written in.
  struct Valor64 {
    RaizRegistro raiz;
    VisaoRegistro visao;
    std::string texto;
  };
  struct Caso {
    const char* nome;
    std::vector<Valor64> valores;
    // The flag in the result is true when the folder came from the machine hive and false when it
    // came from the user's.
    std::optional<controlador::PastaInstalacao> esperado;
  } casos[] = {
      {"nada", {}, std::nullopt},
      {"só do usuário",
       {{RaizRegistro::usuario_atual, VisaoRegistro::de64, "C:\\Users\\u\\PRAVEX\\"}},
       controlador::PastaInstalacao{"C:\\Users\\u\\PRAVEX", false}},
      {"máquina na visão de 32 bits",
       {{RaizRegistro::usuario_atual, VisaoRegistro::de64, "C:\\U"},
        {RaizRegistro::maquina_local, VisaoRegistro::de32, "C:\\Program Files (x86)\\PRAVEX\\\\"}},
       controlador::PastaInstalacao{"C:\\Program Files (x86)\\PRAVEX", true}},
      {"64 antes de 32",
       {{RaizRegistro::maquina_local, VisaoRegistro::de32, "C:\\32"},
        {RaizRegistro::maquina_local, VisaoRegistro::de64, "C:\\64"}},
       controlador::PastaInstalacao{"C:\\64", true}},
      {"vazios não contam",
       {{RaizRegistro::maquina_local, VisaoRegistro::de64, ""},
        {RaizRegistro::maquina_local, VisaoRegistro::de32, "\\"},
        {RaizRegistro::usuario_atual, VisaoRegistro::de32, "D:\\PRAVEX"}},
       controlador::PastaInstalacao{"D:\\PRAVEX", false}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    plataforma::simulada::RegistroSimulado r;
    // Trailing backslashes are cut, however many there are: a path ending in two loses both, and a
    // value that is just a backslash becomes empty and is skipped.
    for (const auto& v : c.valores) r.definir_texto(v.raiz, chave, "InstallLocation", v.texto, v.visao);
    EXPECT_EQ(controlador::pasta_instalacao(r), c.esperado);
  }
  // A value that is not a text is skipped.
  plataforma::simulada::RegistroSimulado r;
  // This sits in the hive that is searched first, so the user's folder can win only if the number
  // is passed over.
  r.definir(RaizRegistro::maquina_local, chave, {"InstallLocation", plataforma::reg_dword, {1, 0, 0, 0}});
  r.definir_texto(RaizRegistro::usuario_atual, chave, "InstallLocation", "E:\\P");
  EXPECT_EQ(controlador::pasta_instalacao(r), (controlador::PastaInstalacao{"E:\\P", false}));
}

}  // namespace
