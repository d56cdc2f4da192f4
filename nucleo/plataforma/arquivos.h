#pragma once
// The file system, with the failures the program tells apart. Paths are UTF-8
// texts; "/" and "\" both separate folders.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace plataforma {

// `nao_comum`: the path names something other than a regular file (a
// folder, a pipe, a device, a socket, a loop of links).
enum class ErroArquivo { nao_existe, sem_permissao, somente_leitura, nao_comum, outro };

struct FalhaArquivo {
  ErroArquivo tipo = ErroArquivo::outro;
  std::string texto;  // the system's own message
};

template <typename T>
using ResultadoArquivo = std::expected<T, FalhaArquivo>;

class Arquivos {
 public:
  virtual ~Arquivos() = default;
  virtual ResultadoArquivo<std::string> ler(const std::string& caminho) = 0;
  // The last `n` bytes (the whole file when it is shorter).
  virtual ResultadoArquivo<std::string> ler_fim(const std::string& caminho, uint64_t n) = 0;
  // A settings document's bytes: a regular file only (a link to one is
  // followed) of at most `limite` bytes. Anything else is never read, so a
  // pipe cannot stall the caller nor a device fill its memory: it fails with
  // `nao_comum` and a Portuguese text saying what is there; a larger file
  // fails with `outro` and a text naming the limit.
  virtual ResultadoArquivo<std::string> ler_documento(const std::string& caminho, uint64_t limite) = 0;
  virtual ResultadoArquivo<uint64_t> tamanho(const std::string& caminho) = 0;
  // Create or truncate, then write.
  virtual ResultadoArquivo<void> escrever(const std::string& caminho, const std::string& conteudo) = 0;
  // Written whole to a temporary file in the same folder, flushed, then
  // renamed over the old one: a crash never leaves half a document.
  virtual ResultadoArquivo<void> substituir(const std::string& caminho, const std::string& conteudo) = 0;
  virtual ResultadoArquivo<void> anexar(const std::string& caminho, const std::string& conteudo) = 0;
  virtual ResultadoArquivo<void> criar_pastas(const std::string& caminho) = 0;
  // As criar_pastas, but the last folder, when made here, is open to its
  // owner only (the data folder holds trusted phones).
  virtual ResultadoArquivo<void> criar_pasta_privada(const std::string& caminho) { return criar_pastas(caminho); }
  virtual ResultadoArquivo<void> renomear(const std::string& de, const std::string& para) = 0;
  virtual ResultadoArquivo<void> remover(const std::string& caminho) = 0;
  virtual bool existe(const std::string& caminho) = 0;
  virtual bool eh_pasta(const std::string& caminho) = 0;
  // Names (not paths) of the folder's entries, sorted.
  virtual ResultadoArquivo<std::vector<std::string>> listar(const std::string& pasta) = 0;
};

}  // namespace plataforma
