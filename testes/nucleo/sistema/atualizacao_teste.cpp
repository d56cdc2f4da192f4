/*
 * Runs the update check and the installer download against a local HTTPS server and a simulated
 * machine. The server and a 700,000-byte installer are made once for the suite, while each fixture
 * test gets its own machine, files and clock. Such a test sets the server's routes, calls a
 * fixture helper, and compares the outcome with the recorded requests, the download folder and the
 * simulated time that passed. The request log outlives a test, so tests look at the last request
 * or at a difference in counts. Plain tests at the end cover names taken from URLs and the choice
 * of folder.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

#include "nucleo/sistema/atualizacao.h"
#include "plataforma/simulada/maquina.h"
#include "testes/apoio/servidor_https.h"
#include "testes/apoio/sha256.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Windows time counts 100 ns ticks from 1601; this is how many of them had passed at the Unix
// epoch. Ten thousand ticks make one millisecond.
constexpr int64_t ticks_1601_a_1970 = 116'444'736'000'000'000;
const std::string pasta_baixar = "C:\\Users\\usuario\\AppData\\Local\\Temp\\PRAVEX_atualizacao";
const std::string prefixo_verificar = "Não foi possível verificar (sem internet?). [";
const std::string prefixo_baixar = "Falha ao baixar a atualização: ";

using apoio::sha256;

// std::toupper is undefined for negative values other than EOF, and char may be signed, hence the
// cast to unsigned char first.
std::string maiusculas(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class Atualizacao : public ::testing::Test {
 protected:
  // If the server can't be opened, servidor_ stays null and erro_servidor_ keeps the reason.
  // SetUp() then fails each test with that text, so no test body reaches srv() and its
  // dereference.
  static void SetUpTestSuite() {
    servidor_ = apoio::abrir_servidor(erro_servidor_);
    if (!servidor_) return;
    instalador_ = std::string(700'000, '\0');
    // The multiplication binds before the shift, so the bytes run 0, 4, 8, 12, 16 and so on,
    // keeping the low eight bits; the pattern repeats after 8192 bytes.
    for (std::size_t i = 0; i < instalador_.size(); ++i) instalador_[i] = static_cast<char>(i * 131u >> 5);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before a test asks for it.
    std::ofstream(srv().pasta() / "setup.exe", std::ios::binary) << instalador_;
  }
  static void TearDownTestSuite() { servidor_.reset(); }
  static apoio::ServidorHttps& srv() { return *servidor_; }

  void SetUp() override {
    ASSERT_TRUE(servidor_) << erro_servidor_;
    // The random suffix gives each test its own folder, which TearDown() deletes with its
    // contents.
    raiz_ = fs::temp_directory_path() / ("pravex-att-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<plataforma::simulada::Maquina>(raiz_);
    ASSERT_TRUE(maquina_->carregar(plataforma::simulada::Maquina::descricao_padrao()));
    contexto_ = {
        maquina_->sistema(), "3.0.7 beta", srv().url("/manifesto.json"), {apoio::autoridade_teste().ca.string()}};
  }
  void TearDown() override { fs::remove_all(raiz_); }

  // Returns the outcome of one check. The callback writes to a local vector, so it has to run
  // before verificar_atualizacao() returns, and exactly once. With no call at all the helper gives
  // the error "nada" instead of reading an empty vector.
  sistema::ResultadoVerificacao verificar() {
    std::vector<sistema::ResultadoVerificacao> avisos;
    sistema::verificar_atualizacao(contexto_, [&](sistema::ResultadoVerificacao r) { avisos.push_back(std::move(r)); });
    EXPECT_EQ(avisos.size(), 1u);
    return avisos.empty() ? std::unexpected(std::string("nada")) : avisos.front();
  }

  struct Baixado {
    std::vector<uint32_t> progresso;
    std::optional<std::string> caminho;
    std::optional<std::string> erro;
  };
  // Sorts the notices of one download into progress, path and error. A download must end in
  // exactly one final notice, ready or failed, and progress may not follow it.
  Baixado baixar(const json& estado) {
    Baixado b;
    int finais = 0;
    sistema::baixar_atualizacao(contexto_, estado, [&](sistema::AvisoDownload a) {
      if (auto* p = std::get_if<sistema::ProgressoDownload>(&a)) {
        EXPECT_EQ(finais, 0) << "progress after the end";
        b.progresso.push_back(p->porcento);
      } else if (auto* f = std::get_if<sistema::DownloadPronto>(&a)) {
        ++finais;
        b.caminho = f->caminho;
      } else {
        // Whatever is neither progress nor ready has to be a failure; std::get throws for any
        // other alternative.
        ++finais;
        b.erro = std::get<sistema::FalhaDownload>(a).erro;
      }
    });
    EXPECT_EQ(finais, 1);
    return b;
  }
  json estado(const std::string& sha, const std::string& caminho = "/setup.exe") {
    return {{"estado", "disponivel"}, {"versao", "3.1.0"}, {"url", srv().url(caminho)}, {"sha256", sha}};
  }
  // A listing that fails counts as empty, so an empty result doesn't prove that the folder exists.
  std::vector<std::string> na_pasta() {
    return maquina_->arquivos().listar(pasta_baixar).value_or(std::vector<std::string>{});
  }
  // Simulated time in Unix milliseconds. Tests compare it with a timestamp sent earlier, which
  // works as long as the simulated clock stands still in between.
  int64_t ms_agora() { return (maquina_->relogio().ticks_desde_1601() - ticks_1601_a_1970) / 10'000; }
  // Compares only the start because a recorded path also carries its query, such as
  // /setup.exe?t=1. Each match adds one to the count.
  std::size_t pedidos_de(const std::string& prefixo) {
    std::size_t n = 0;
    for (const auto& p : srv().pedidos()) n += p["caminho"].get<std::string>().starts_with(prefixo);
    return n;
  }

  static inline std::unique_ptr<apoio::ServidorHttps> servidor_;
  static inline std::string erro_servidor_;
  static inline std::string instalador_;
  fs::path raiz_;
  std::unique_ptr<plataforma::simulada::Maquina> maquina_;
  sistema::ContextoAtualizacao contexto_;
};

TEST_F(Atualizacao, ManifestoPedidoComTempoECabecalhos) {
  const json manifesto = {{"versao", "3.1.0"}, {"url", "https://x/s.exe"}, {"notas", "Novidades"}};
  // The line break after the JSON belongs to the reply, so white space after the value has to be
  // accepted.
  srv().definir_rotas({{"/manifesto.json", {{"corpo", manifesto.dump() + "\r\n"}}}});
  const auto r = verificar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, manifesto);
  const auto p = srv().pedidos().back();
  EXPECT_EQ(p["caminho"], fmt::format("/manifesto.json?t={}", ms_agora()));
  EXPECT_EQ(p["cabecalhos"]["user-agent"], "PRAVEX/3.0.7 beta");
  EXPECT_EQ(p["cabecalhos"]["cache-control"], "no-cache");
  EXPECT_EQ(p["cabecalhos"]["pragma"], "no-cache");
}

TEST_F(Atualizacao, ManifestosRecusados) {
  // Column 20 in the third case is the l of lixo: the object fills columns 1 to 18 and the space
  // is 19. The 300 nested arrays and the object behind 2,000,000 spaces are valid JSON, so it is
  // their depth and size that get them refused.
  struct Caso {
    json rota;
    std::string detalhe;  // the start of the text inside the brackets
  } casos[] = {
      {{{"status", 404}, {"corpo", "{}"}}, "HTTP 404"},
      {{{"status", 500}, {"corpo", "{}"}}, "HTTP 500"},
      {{{"corpo", R"({"versao":"3.1.0"} lixo)"}}, "JSON inválido: parse error at line 1, column 20"},
      {{{"corpo", R"({"versao":"3.1.0"}{})"}}, "JSON inválido: "},
      {{{"corpo", ""}}, "JSON inválido: "},
      {{{"corpo", std::string(300, '[') + std::string(300, ']')}}, "JSON inválido: aninhado demais"},
      {{{"corpo", std::string(2'000'000, ' ') + "{}"}}, "resposta grande demais"},
  };
  for (const auto& c : casos) {
    // Cut to 80 characters because one route holds a body of two million spaces.
    SCOPED_TRACE(c.rota.dump().substr(0, 80));
    srv().definir_rotas({{"/manifesto.json", c.rota}});
    const auto r = verificar();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(prefixo_verificar + c.detalhe)) << r.error();
    EXPECT_TRUE(r.error().ends_with("]")) << r.error();
  }
  // The manifest is only ever asked for over https.
  const auto antes = srv().pedidos().size();
  contexto_.endereco_manifesto = "http://127.0.0.1:" + std::to_string(srv().porta()) + "/manifesto.json";
  EXPECT_EQ(verificar().error(),
            prefixo_verificar + "o endereço do manifesto não usa https: " + contexto_.endereco_manifesto + "]");
  EXPECT_EQ(srv().pedidos().size(), antes);
  EXPECT_TRUE(sistema::endereco_manifesto_padrao().starts_with("https://"));
}

// Each byte comes well within the per-wait time-out; the check still ends
// at its one overall deadline.
TEST_F(Atualizacao, ManifestoGotejadoTerminaEm10s) {
  // The JSON is 42 bytes long, so at 400 ms a byte the full reply would take about 16.8 s, well
  // past the deadline.
  const json manifesto = {{"versao", "3.1.0"}, {"url", "https://x/s.exe"}};
  srv().definir_rotas({{"/manifesto.json", {{"corpo", manifesto.dump()}, {"gotejar_ms", 400}}}});
  // Measured in real time, not on the simulated clock, because the slow reply comes over a real
  // connection.
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = verificar();
  const auto passou = std::chrono::steady_clock::now() - inicio;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), prefixo_verificar + "A operação excedeu o tempo limite (curl 28)]");
  EXPECT_GE(passou, std::chrono::milliseconds(9500));
  EXPECT_LT(passou, std::chrono::milliseconds(11500));
}

TEST_F(Atualizacao, DownloadVerificadoComProgresso) {
  srv().definir_rotas({{"/setup.exe", {{"corpo_arquivo", (srv().pasta() / "setup.exe").string()}}}});
  // Left over from an earlier download: cleared first.
  ASSERT_TRUE(maquina_->arquivos().criar_pastas(pasta_baixar));
  ASSERT_TRUE(maquina_->arquivos().escrever(pasta_baixar + "\\PRAVEX-Setup-3.0.9-20250101000000.exe", "velho"));
  // The hash is in upper case, so the comparison must ignore case. The address already has a
  // query, so the timestamp has to be joined with & and not with ?.
  auto e = estado(maiusculas(sha256(instalador_)), "/setup.exe?canal=beta");
  const auto b = baixar(e);
  ASSERT_TRUE(b.caminho) << b.erro.value_or("");
  EXPECT_EQ(*b.caminho, pasta_baixar + "\\PRAVEX-Setup-3.1.0-20260307090502.exe");
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two 700,000-byte strings.
  EXPECT_TRUE(maquina_->arquivos().ler(*b.caminho).value() == instalador_);
  EXPECT_EQ(na_pasta(), std::vector<std::string>{"PRAVEX-Setup-3.1.0-20260307090502.exe"});
  // 700000 bytes in pieces of at most 256 KiB: a few distinct steps, rising, ending at 100.
  ASSERT_FALSE(b.progresso.empty());
  EXPECT_EQ(b.progresso.back(), 100u);
  // Sorted and without equal neighbours means strictly rising: no percentage is announced twice.
  EXPECT_TRUE(std::is_sorted(b.progresso.begin(), b.progresso.end()));
  EXPECT_EQ(std::adjacent_find(b.progresso.begin(), b.progresso.end()), b.progresso.end());
  const auto p = srv().pedidos().back();
  // The installer's timestamp is in seconds, while the manifest's is in milliseconds.
  EXPECT_EQ(p["caminho"], fmt::format("/setup.exe?canal=beta&t={}", ms_agora() / 1000));
  EXPECT_EQ(p["cabecalhos"]["user-agent"], "PRAVEX/3.0.7 beta");
  EXPECT_EQ(p["cabecalhos"]["cache-control"], "no-cache");
  EXPECT_FALSE(p["cabecalhos"].contains("pragma"));
}

// Without a declared length there is no total to take a percentage of, so the download succeeds
// without any progress notice.
TEST_F(Atualizacao, SemTamanhoNaoHaProgresso) {
  srv().definir_rotas(
      {{"/setup.exe", {{"corpo_arquivo", (srv().pasta() / "setup.exe").string()}, {"sem_tamanho", true}}}});
  const auto b = baixar(estado(sha256(instalador_)));
  ASSERT_TRUE(b.caminho) << b.erro.value_or("");
  EXPECT_TRUE(b.progresso.empty());
  EXPECT_EQ(srv().pedidos().back()["caminho"], fmt::format("/setup.exe?t={}", ms_agora() / 1000));
}

// A wrong hash is taken to mean that the release is still being uploaded. The file is fetched
// three times, with a wait after the first and second try and none after the last.
TEST_F(Atualizacao, HashQueNaoConfereTresVezes) {
  srv().definir_rotas({{"/setup.exe", {{"corpo", "instalador pela metade"}}}});
  const auto antes = pedidos_de("/setup.exe");
  // The waits pass on the simulated clock, so the test doesn't really take ten seconds.
  const auto inicio = maquina_->relogio().nanos();
  const auto b = baixar(estado(sha256(instalador_)));
  EXPECT_EQ(b.erro,
            prefixo_baixar + "o servidor ainda está publicando a nova versão. Tente de novo em alguns minutos.");
  EXPECT_EQ(maquina_->relogio().nanos() - inicio, 10'000'000'000);  // two waits of 5 s
  EXPECT_EQ(pedidos_de("/setup.exe") - antes, 3u);
  EXPECT_TRUE(na_pasta().empty());  // neither installer nor partial file
}

TEST_F(Atualizacao, HashConfereNaSegundaTentativa) {
  // An array holds one reply per request, in order: the first body has the wrong hash, the second
  // is the real installer.
  srv().definir_rotas({{"/setup.exe", json::array({{{"corpo", "ainda publicando"}},
                                                   {{"corpo_arquivo", (srv().pasta() / "setup.exe").string()}}})}});
  const auto inicio = maquina_->relogio().nanos();
  const auto b = baixar(estado(sha256(instalador_)));
  ASSERT_TRUE(b.caminho) << b.erro.value_or("");
  // New names for the second attempt, from the clock 5 s later.
  EXPECT_EQ(*b.caminho, pasta_baixar + "\\PRAVEX-Setup-3.1.0-20260307090507.exe");
  EXPECT_EQ(maquina_->relogio().nanos() - inicio, 5'000'000'000);
  EXPECT_EQ(na_pasta(), std::vector<std::string>{"PRAVEX-Setup-3.1.0-20260307090507.exe"});
}

// Nothing is fetched for an installer that could not be verified or is not
// served over https.
TEST_F(Atualizacao, InstaladorRecusadoAntesDeBaixar) {
  const auto sem_sha = "a atualização não traz um SHA-256 válido do instalador";
  // A valid hash of 64 digits. Without its first digit it is too short, and adding g restores the
  // length with a character that isn't hexadecimal. The address cases carry the full hash, so only
  // the address can get them refused.
  const auto bom = sha256("x");
  struct Caso {
    json estado;
    std::string erro;
  } casos[] = {
      {{{"url", srv().url("/setup.exe")}}, sem_sha},
      {{{"url", srv().url("/setup.exe")}, {"sha256", ""}}, sem_sha},
      {{{"url", srv().url("/setup.exe")}, {"sha256", bom.substr(1)}}, sem_sha},
      {{{"url", srv().url("/setup.exe")}, {"sha256", bom.substr(1) + "g"}}, sem_sha},
      {{{"url", srv().url("/setup.exe")}, {"sha256", 12}}, sem_sha},
      {{{"sha256", bom}}, "sem endereço"},
      {{{"url", 5}, {"sha256", bom}}, "sem endereço"},
      {{{"url", "http://127.0.0.1:" + std::to_string(srv().porta()) + "/setup.exe"}, {"sha256", bom}},
       "o endereço do instalador não usa https"},
  };
  const auto antes = srv().pedidos().size();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estado.dump());
    const auto b = baixar(c.estado);
    EXPECT_EQ(b.erro, prefixo_baixar + c.erro);
  }
  EXPECT_EQ(srv().pedidos().size(), antes);
}

TEST_F(Atualizacao, FalhasDoServidor) {
  // The reply declares 50 bytes but sends 10, so progress stops at 10 * 100 / 50 = 20. The hash
  // passed for it matches those ten bytes, which leaves the early end as the only cause of
  // failure.
  srv().definir_rotas({{"/curto", {{"corpo", "0123456789"}, {"tamanho", 50}}}});
  auto b = baixar(estado(sha256("x"), "/nao-existe"));
  EXPECT_EQ(b.erro, prefixo_baixar + "HTTP 404");
  b = baixar(estado(sha256("0123456789"), "/curto"));
  EXPECT_EQ(b.erro, prefixo_baixar + "A conexão terminou antes do fim da resposta (curl 18)");
  EXPECT_EQ(b.progresso, std::vector<uint32_t>{20});
  // The partial file stays for the next download to clear; no installer appears.
  ASSERT_EQ(na_pasta().size(), 1u);
  EXPECT_TRUE(na_pasta()[0].ends_with(".exe.parcial"));
}

TEST_F(Atualizacao, VersaoNoNomeDoArquivo) {
  srv().definir_rotas({{"/setup.exe", {{"corpo", "pequeno"}}}});
  // Thirty-two characters pass and 33 don't. Separators, spaces and values that aren't strings
  // also turn into 0, so a version from the manifest can't lead the file out of the download
  // folder.
  const std::pair<json, std::string> casos[] = {
      {"3.1.0-rc_2", "3.1.0-rc_2"},
      {std::string(32, '9'), std::string(32, '9')},
      {std::string(33, '9'), "0"},
      {"..\\..\\Windows\\x", "0"},
      {"../x", "0"},
      {"3.1 beta", "0"},
      {"", "0"},
      {3.1, "0"},
      {nullptr, "0"},
  };
  for (const auto& [versao, nome] : casos) {
    SCOPED_TRACE(versao.dump());
    auto e = estado(sha256("pequeno"));
    e["versao"] = versao;
    const auto b = baixar(e);
    ASSERT_TRUE(b.caminho) << b.erro.value_or("");
    EXPECT_EQ(*b.caminho, pasta_baixar + "\\PRAVEX-Setup-" + nome + "-20260307090502.exe");
    // Each download clears the file of the case before it, so one file is left however many cases
    // have run.
    EXPECT_EQ(na_pasta().size(), 1u);
  }
}

TEST_F(Atualizacao, FalhasDeArquivo) {
  using plataforma::ErroArquivo;
  using plataforma::simulada::Operacao;
  srv().definir_rotas({{"/setup.exe", {{"corpo", "pequeno"}}}});
  auto& arquivos = maquina_->arquivos();

  // A failure set on the folder also reaches the files in it, here when data is appended to the
  // partial file.
  arquivos.falhar(pasta_baixar, Operacao::anexar, ErroArquivo::sem_permissao);
  auto b = baixar(estado(sha256("pequeno")));
  EXPECT_EQ(b.erro, prefixo_baixar + "Acesso negado.");
  // Without this the append failure would still be in place and the rename below would not be
  // reached.
  arquivos.limpar_falhas();

  // The rename is tried ten times, half a second apart, then gives up.
  arquivos.falhar(pasta_baixar, Operacao::renomear, ErroArquivo::outro);
  const auto inicio = maquina_->relogio().nanos();
  b = baixar(estado(sha256("pequeno")));
  EXPECT_EQ(b.erro, prefixo_baixar + "Falha de E/S.");
  // Ten tries have nine waits between them: 9 * 0.5 s = 4.5 s.
  EXPECT_EQ(maquina_->relogio().nanos() - inicio, 4'500'000'000);
  EXPECT_EQ(na_pasta().size(), 1u);
  EXPECT_TRUE(na_pasta()[0].ends_with(".parcial"));
  arquivos.limpar_falhas();

  arquivos.falhar(pasta_baixar, Operacao::criar_pastas, ErroArquivo::somente_leitura);
  b = baixar(estado(sha256("pequeno")));
  EXPECT_EQ(b.erro, prefixo_baixar + "A mídia está protegida contra gravação.");
}

// A shell whose downloads are the system's own programs or documents.
class ShellSemInstaladorWindows final : public plataforma::Shell {
 public:
  int64_t executar(const std::string&, const std::string&, const std::optional<std::string>&,
                   const std::optional<std::string>&, int) override {
    return 0;
  }
  bool iniciar_processo(const std::string&, const std::vector<std::string>&) override { return false; }
  // This answer makes the download keep the name from the address instead of building a
  // PRAVEX-Setup name with version and time.
  bool instalador_windows() const override { return false; }
};

TEST_F(Atualizacao, SemInstaladorWindowsOArquivoGuardaONomeDoEndereco) {
  srv().definir_rotas({{"/v3/pravex-3.1.0.AppImage", {{"corpo", "pequeno"}}}});
  contexto_.sistema.shell = std::make_shared<ShellSemInstaladorWindows>();
  const auto b = baixar(estado(sha256("pequeno"), "/v3/pravex-3.1.0.AppImage?canal=beta"));
  ASSERT_TRUE(b.caminho) << b.erro.value_or("");
  EXPECT_EQ(*b.caminho, pasta_baixar + "\\pravex-3.1.0.AppImage");
  EXPECT_EQ(maquina_->arquivos().ler(*b.caminho).value_or(""), "pequeno");
  EXPECT_EQ(na_pasta(), std::vector<std::string>{"pravex-3.1.0.AppImage"});
}

TEST(NomeDoEndereco, SoONomeDoArquivoSemCaminhoNemPontosNoInicio) {
  // Query and fragment don't count, and the last path segment is decoded. Decoded separators and
  // control characters are dropped: a%5Cb%00c%0A gives abc, and ..%2F..%2F.bashrc becomes five
  // dots and bashrc, then loses the dots. In the long name the cut falls before the two-byte ç, so
  // no half character is left. An address without a usable name gets the fixed one.
  const std::pair<std::string, std::string> casos[] = {
      {"https://x.example/d/pravex_3.1.0_amd64.deb", "pravex_3.1.0_amd64.deb"},
      {"https://x.example/d/pravex.AppImage?t=1#f", "pravex.AppImage"},
      {"https://x.example/d/PRAVEX%203.1.AppImage", "PRAVEX 3.1.AppImage"},
      {"https://x.example/d/a%zz", "a%zz"},  // not an escape
      {"https://x.example/d/..%2F..%2F.bashrc", "bashrc"},
      {"https://x.example/d/a%5Cb%00c%0A", "abc"},
      {"https://x.example/d/.oculto", "oculto"},
      {"https://x.example/d/..", "PRAVEX-atualizacao"},
      {"https://x.example/d/", "PRAVEX-atualizacao"},
      {"https://x.example", "PRAVEX-atualizacao"},
      {"https://x.example?f=a.sh", "PRAVEX-atualizacao"},
      {"", "PRAVEX-atualizacao"},
      {"https://x.example/" + std::string(199, 'a') + "ção", std::string(199, 'a')},
  };
  for (const auto& [url, nome] : casos) EXPECT_EQ(sistema::nome_do_endereco(url), nome) << url;
}

// Variables are added one by one and none is removed, so each step shows the new one winning over
// those before it: TMP over TEMP over TMPDIR, with /tmp when none is set. The separator follows
// the style of the path, and a trailing one isn't doubled.
TEST(PastaDownload, PastaTemporariaDoSistema) {
  plataforma::simulada::AmbienteSimulado a;
  EXPECT_EQ(sistema::pasta_download(a), "/tmp/PRAVEX_atualizacao");
  a.definir("TMPDIR", "/var/tmp");
  EXPECT_EQ(sistema::pasta_download(a), "/var/tmp/PRAVEX_atualizacao");
  a.definir("TEMP", "C:\\Temp");
  EXPECT_EQ(sistema::pasta_download(a), "C:\\Temp\\PRAVEX_atualizacao");
  a.definir("TMP", "D:\\T\\");
  EXPECT_EQ(sistema::pasta_download(a), "D:\\T\\PRAVEX_atualizacao");
}

}  // namespace
