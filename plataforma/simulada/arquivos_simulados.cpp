/*
 * Puts injected failures and a path mapping in front of ArquivosNativos. Each file operation first
 * asks falha_para whether a failure was set for its path and kind; when none was, it calls the
 * base method with the path as given, and local() says where that path lies on disk. The failure
 * table is guarded by a lock that is released before the real operation starts. The last two
 * methods choose between two file systems by drive letter.
 */
#include "plataforma/simulada/arquivos_simulados.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace plataforma::simulada {

namespace {
// Gives failures and lookups one spelling: "C:\a\" becomes "C:/a". A lone "/" is kept, since the
// loop stops at one character.
std::string normalizar(std::string c) {
  std::replace(c.begin(), c.end(), '\\', '/');
  while (c.size() > 1 && c.back() == '/') c.pop_back();
  return c;
}
const char* texto_erro(ErroArquivo e) {
  switch (e) {
    case ErroArquivo::nao_existe:
      return "O sistema não pode encontrar o arquivo especificado.";
    case ErroArquivo::sem_permissao:
      return "Acesso negado.";
    case ErroArquivo::somente_leitura:
      return "A mídia está protegida contra gravação.";
    case ErroArquivo::nao_comum:
      return "não é um arquivo comum";
    // With no default case a compiler can point out an enumerator left unhandled; outro takes the
    // general text below.
    case ErroArquivo::outro:
      break;
  }
  return "Falha de E/S.";
}
}  // namespace

ArquivosSimulados::ArquivosSimulados(fs::path raiz) : raiz_(std::move(raiz)) {
  // The error_code overload keeps a file system error here from throwing out of the constructor.
  std::error_code ec;
  fs::create_directories(raiz_, ec);
}

fs::path ArquivosSimulados::local(const std::string& caminho) const {
  const std::string c = normalizar(caminho);
  if (c.size() >= 2 && std::isalpha(static_cast<unsigned char>(c[0])) && c[1] == ':') {
    // "c:\dir\x" gives "dir/x" under <raiz>/C, "c:x" gives "x", and a bare "C:" gives the drive's
    // folder itself.
    const std::string resto = c.size() > 2 ? c.substr(c[2] == '/' ? 3 : 2) : std::string();
    return raiz_ / std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c[0])))) / resto;
  }
  // An absolute path is used as it stands, outside the root; "a/b" lands in <raiz>/relativo/a/b.
  if (!c.empty() && c[0] == '/') return fs::path(c);
  return raiz_ / "relativo" / c;
}

void ArquivosSimulados::falhar(const std::string& caminho, Operacao op, ErroArquivo erro) {
  std::lock_guard g(trava_);
  falhas_[{normalizar(caminho), op}] = erro;
}

void ArquivosSimulados::limpar_falhas() {
  std::lock_guard g(trava_);
  falhas_.clear();
}

std::optional<FalhaArquivo> ArquivosSimulados::falha_para(const std::string& caminho, Operacao op) const {
  std::lock_guard g(trava_);
  const auto c = normalizar(caminho);
  // The map is sorted by path, so when a folder and something below it both have a failure for
  // this operation, the outer folder's is returned.
  for (const auto& [chave, erro] : falhas_) {
    if (chave.second != op) continue;
    // The '/' after the prefix keeps a failure on "C:/a" from reaching "C:/ab", while "C:/a/b"
    // gets it.
    const auto& p = chave.first;
    if (c == p || (c.size() > p.size() && c.compare(0, p.size(), p) == 0 && c[p.size()] == '/'))
      return FalhaArquivo{erro, texto_erro(erro)};
  }
  return std::nullopt;
}

// The return leaves the method that uses the macro, so the native call after it is not reached.
#define PRAVEX_FALHA(caminho, op) \
  if (auto f = falha_para(caminho, op)) return std::unexpected(*f)

ResultadoArquivo<std::string> ArquivosSimulados::ler(const std::string& c) {
  PRAVEX_FALHA(c, Operacao::ler);
  return ArquivosNativos::ler(c);
}
// Shares Operacao::ler with the other reads, so one injected failure stops all three.
ResultadoArquivo<std::string> ArquivosSimulados::ler_fim(const std::string& c, uint64_t n) {
  PRAVEX_FALHA(c, Operacao::ler);
  return ArquivosNativos::ler_fim(c, n);
}
ResultadoArquivo<std::string> ArquivosSimulados::ler_documento(const std::string& c, uint64_t limite) {
  PRAVEX_FALHA(c, Operacao::ler);
  return ArquivosNativos::ler_documento(c, limite);
}
ResultadoArquivo<uint64_t> ArquivosSimulados::tamanho(const std::string& c) {
  PRAVEX_FALHA(c, Operacao::tamanho);
  return ArquivosNativos::tamanho(c);
}
ResultadoArquivo<void> ArquivosSimulados::escrever(const std::string& c, const std::string& x) {
  PRAVEX_FALHA(c, Operacao::escrever);
  return ArquivosNativos::escrever(c, x);
}
// Fails under Operacao::escrever, as there is no separate kind for replacing.
ResultadoArquivo<void> ArquivosSimulados::substituir(const std::string& c, const std::string& x) {
  PRAVEX_FALHA(c, Operacao::escrever);
  return ArquivosNativos::substituir(c, x);
}
ResultadoArquivo<void> ArquivosSimulados::anexar(const std::string& c, const std::string& x) {
  PRAVEX_FALHA(c, Operacao::anexar);
  return ArquivosNativos::anexar(c, x);
}
ResultadoArquivo<void> ArquivosSimulados::criar_pastas(const std::string& c) {
  PRAVEX_FALHA(c, Operacao::criar_pastas);
  return ArquivosNativos::criar_pastas(c);
}
ResultadoArquivo<void> ArquivosSimulados::criar_pasta_privada(const std::string& c) {
  PRAVEX_FALHA(c, Operacao::criar_pastas);
  return ArquivosNativos::criar_pasta_privada(c);
}
// Only the source path is looked up; a failure set on the destination has no effect here.
ResultadoArquivo<void> ArquivosSimulados::renomear(const std::string& de, const std::string& para) {
  PRAVEX_FALHA(de, Operacao::renomear);
  return ArquivosNativos::renomear(de, para);
}
ResultadoArquivo<void> ArquivosSimulados::remover(const std::string& c) {
  PRAVEX_FALHA(c, Operacao::remover);
  return ArquivosNativos::remover(c);
}
ResultadoArquivo<std::vector<std::string>> ArquivosSimulados::listar(const std::string& c) {
  PRAVEX_FALHA(c, Operacao::listar);
  return ArquivosNativos::listar(c);
}

#undef PRAVEX_FALHA

bool ArquivosRoteados::caminho_da_maquina(const std::string& caminho) {
  return caminho.size() >= 2 && std::isalpha(static_cast<unsigned char>(caminho[0])) && caminho[1] == ':';
}

// Both paths must lie on the same side: "C:\a" to "/tmp/a" is refused, "C:\a" to "D:\b" goes to
// maquina_. After that check, routing by the source alone is enough. The underscore in para_ keeps
// the parameter from hiding the method para().
ResultadoArquivo<void> ArquivosRoteados::renomear(const std::string& de, const std::string& para_) {
  if (caminho_da_maquina(de) != caminho_da_maquina(para_))
    return std::unexpected(
        FalhaArquivo{ErroArquivo::outro, "Não é possível mover o arquivo para outra unidade de disco."});
  return para(de).renomear(de, para_);
}

}  // namespace plataforma::simulada
