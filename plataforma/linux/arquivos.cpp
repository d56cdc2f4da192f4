/*
 * Reads, writes, lists and replaces files through POSIX calls and std::filesystem, handing system
 * failures back as values. The public methods pass the caller's path through local() first, then
 * work on it themselves or through shared helpers: ler_trecho for whole or tail reads, gravar for
 * writes in place, escrever_fd for the byte loop that gravar and substituir share. Failed calls go
 * through falha, which sorts errno into the kinds callers can tell apart. ler_documento is the
 * stricter read, with a size limit and regular files only.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/comum/ids.h"
#include "plataforma/linux/nativo.h"

namespace fs = std::filesystem;

namespace plataforma::nativo {

namespace {
// Takes errno as an argument, so it must be read before another call can change it. Codes not
// listed, ENOSPC for one, stay `outro` and keep the system's text.
FalhaArquivo falha(int erro) {
  ErroArquivo t = ErroArquivo::outro;
  // ENOTDIR means that a parent in the path is a file, so nothing can exist below it.
  if (erro == ENOENT || erro == ENOTDIR)
    t = ErroArquivo::nao_existe;
  else if (erro == EACCES || erro == EPERM)
    t = ErroArquivo::sem_permissao;
  else if (erro == EROFS)
    t = ErroArquivo::somente_leitura;
  return {t, std::strerror(erro)};
}
FalhaArquivo falha(const std::error_code& ec) { return falha(ec.value()); }

// write may accept fewer bytes than asked, so the loop resumes at `feito`: if 4096 of 10000 bytes
// go in, the next call starts at 4096 with 5904 left. Empty content succeeds without a call.
ResultadoArquivo<void> escrever_fd(int fd, const std::string& conteudo) {
  std::size_t feito = 0;
  while (feito < conteudo.size()) {
    const auto n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(falha(errno));
    }
    feito += static_cast<std::size_t>(n);
  }
  return {};
}

// `flags` chooses between truncating and appending. The mode 0600 applies only when the file is
// created; an existing one keeps its own.
ResultadoArquivo<void> gravar(const fs::path& p, const std::string& conteudo, int flags) {
  const int fd = ::open(p.c_str(), flags | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(falha(errno));
  auto r = escrever_fd(fd, conteudo);
  // close can report a write error that was held back. It runs whatever `r` holds, but an earlier
  // error is kept over its own.
  if (::close(fd) != 0 && r) r = std::unexpected(falha(errno));
  return r;
}

// The file's bytes, or its last `n` bytes. Plain system calls rather than a
// stream: a stream throws on a read error (a folder under a document's name
// is one), and no read of the program may throw.
ResultadoArquivo<std::string> ler_trecho(const fs::path& p, std::optional<uint64_t> n) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(falha(errno));
  struct Fechar {
    int fd;
    ~Fechar() { ::close(fd); }
  } fechar{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(falha(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(falha(EISDIR));
  // With 1000 bytes and n = 100, reading starts at 900. A shorter file is read from its start, and
  // bytes added meanwhile are trimmed after the loop.
  if (n && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > *n &&
      ::lseek(fd, static_cast<off_t>(static_cast<uint64_t>(st.st_size) - *n), SEEK_SET) < 0)
    return std::unexpected(falha(errno));
  std::string s;
  char buffer[65536];
  // Reads until read returns 0 instead of relying on st_size, which is 0 for many files under
  // /proc.
  for (;;) {
    const auto lidos = ::read(fd, buffer, sizeof buffer);
    if (lidos < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(falha(errno));
    }
    if (lidos == 0) break;
    s.append(buffer, static_cast<std::size_t>(lidos));
  }
  // A file that is not a regular one (a pipe, say) is kept to its last bytes too.
  if (n && s.size() > *n) s.erase(0, s.size() - *n);
  return s;
}
// What a path names when it is no regular file, for the reader: "uma
// pasta", "um dispositivo"…
std::string_view que_e(mode_t modo) {
  if (S_ISDIR(modo)) return "uma pasta";
  if (S_ISFIFO(modo)) return "um pipe (FIFO)";
  if (S_ISCHR(modo) || S_ISBLK(modo)) return "um dispositivo";
  if (S_ISSOCK(modo)) return "um socket";
  return "algo que não é um arquivo";
}

// `modo` comes from stat or fstat and so describes a link's target, while read_symlink succeeds
// only if the path itself is a link. The text then names both.
FalhaArquivo nao_comum(const fs::path& p, mode_t modo) {
  std::string texto;
  std::error_code ec;
  if (const auto destino = fs::read_symlink(p, ec); !ec)
    texto = "é um link para " + destino.string() + ", que é " + std::string(que_e(modo));
  else
    texto = "é " + std::string(que_e(modo));
  if (!S_ISDIR(modo)) texto += ", não um arquivo comum";
  return {ErroArquivo::nao_comum, texto};
}

// Uses the largest unit that divides the limit exactly: 1048576 gives "1 MiB", 1572864 gives "1536
// KiB", and 1500 stays "1500 bytes".
std::string texto_limite(uint64_t limite) {
  constexpr uint64_t kib = 1024, mib = kib * kib;
  if (limite >= mib && limite % mib == 0) return std::to_string(limite / mib) + " MiB";
  if (limite >= kib && limite % kib == 0) return std::to_string(limite / kib) + " KiB";
  return std::to_string(limite) + " bytes";
}

}  // namespace

ArquivosNativos::ArquivosNativos() {
  static std::once_flag uma_vez;
  // By default SIGXFSZ kills the process when a write passes its file size limit. Ignored, the
  // write fails with EFBIG and escrever_fd returns that. The setting holds for the whole process.
  std::call_once(uma_vez, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

fs::path ArquivosNativos::local(const std::string& caminho) const {
  std::string c = caminho;
  std::replace(c.begin(), c.end(), '\\', '/');
  return fs::path(c);
}

ResultadoArquivo<std::string> ArquivosNativos::ler(const std::string& caminho) {
  return ler_trecho(local(caminho), std::nullopt);
}

ResultadoArquivo<std::string> ArquivosNativos::ler_fim(const std::string& caminho, uint64_t n) {
  return ler_trecho(local(caminho), n);
}

// A document over the limit is refused, not cut; one of exactly `limite` bytes is accepted. Links
// are followed.
ResultadoArquivo<std::string> ArquivosNativos::ler_documento(const std::string& caminho, uint64_t limite) {
  const auto p = local(caminho);
  // The kind first, by the path: a pipe or a device is never opened (a pipe
  // waits for a writer, /dev/zero never ends, a tty could become ours).
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    if (errno == ELOOP) return std::unexpected(FalhaArquivo{ErroArquivo::nao_comum, "é um laço de links simbólicos"});
    return std::unexpected(falha(errno));
  }
  if (!S_ISREG(st.st_mode)) return std::unexpected(nao_comum(p, st.st_mode));
  const auto grande = [&] {
    return std::unexpected(FalhaArquivo{ErroArquivo::outro, "o arquivo passa de " + texto_limite(limite)});
  };
  if (static_cast<uint64_t>(st.st_size) > limite) return grande();
  // Non-blocking and without a controlling terminal, and checked again on
  // the open file, should something else take the name in between.
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(falha(errno));
  struct Fechar {
    int fd;
    ~Fechar() { ::close(fd); }
  } fechar{fd};
  if (::fstat(fd, &st) != 0) return std::unexpected(falha(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(nao_comum(p, st.st_mode));
  // At most one byte past the limit: a file that grows meanwhile is still
  // refused, never read to its end.
  std::string s;
  char buffer[65536];
  while (s.size() <= limite) {
    const uint64_t resta = limite - s.size();
    // With limit 100 and nothing read, this asks for 101 bytes, and getting them all proves the
    // file too big. The loop condition keeps `resta` from wrapping below zero, and `quer` is at
    // least 1, so a read of 0 can only mean the end.
    const std::size_t quer = resta >= sizeof buffer ? sizeof buffer : static_cast<std::size_t>(resta) + 1;
    const auto lidos = ::read(fd, buffer, quer);
    if (lidos < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(falha(errno));
    }
    if (lidos == 0) break;
    s.append(buffer, static_cast<std::size_t>(lidos));
  }
  if (s.size() > limite) return grande();
  return s;
}

ResultadoArquivo<uint64_t> ArquivosNativos::tamanho(const std::string& caminho) {
  std::error_code ec;
  const auto t = fs::file_size(local(caminho), ec);
  if (ec) return std::unexpected(falha(ec));
  return static_cast<uint64_t>(t);
}

ResultadoArquivo<void> ArquivosNativos::escrever(const std::string& caminho, const std::string& conteudo) {
  return gravar(local(caminho), conteudo, O_CREAT | O_TRUNC);
}

// The new content goes to a file beside the destination, because rename cannot cross file systems.
// Until the rename, readers still find the old content. The result has the temporary file's mode,
// and a destination that is a link is itself replaced.
ResultadoArquivo<void> ArquivosNativos::substituir(const std::string& caminho, const std::string& conteudo) {
  const auto destino = local(caminho);
  auto temporario = destino;
  temporario += ".tmp-" + ids::hex_aleatorio(4);
  // O_EXCL fails if the name is already taken, so a file made by someone else is neither
  // overwritten nor removed.
  const int fd = ::open(temporario.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(falha(errno));
  // From here on the temporary file is ours: any failure removes it, so a
  // full disk does not collect half-written copies.
  auto r = escrever_fd(fd, conteudo);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (r && ::fsync(fd) != 0) r = std::unexpected(falha(errno));
  if (::close(fd) != 0 && r) r = std::unexpected(falha(errno));
  if (r && ::rename(temporario.c_str(), destino.c_str()) != 0) r = std::unexpected(falha(errno));
  if (!r) ::unlink(temporario.c_str());
  return r;
}

ResultadoArquivo<void> ArquivosNativos::anexar(const std::string& caminho, const std::string& conteudo) {
  return gravar(local(caminho), conteudo, O_CREAT | O_APPEND);
}

ResultadoArquivo<void> ArquivosNativos::criar_pastas(const std::string& caminho) {
  std::error_code ec;
  fs::create_directories(local(caminho), ec);
  if (ec) return std::unexpected(falha(ec));
  return {};
}

// Only the last folder is made with 0700; missing parents get the default mode. A folder that
// already exists is accepted with its mode unchanged.
ResultadoArquivo<void> ArquivosNativos::criar_pasta_privada(const std::string& caminho) {
  auto p = local(caminho);
  while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();  // "a/b/" names "a/b"
  std::error_code ec;
  if (const auto pai = p.parent_path(); !pai.empty()) {
    fs::create_directories(pai, ec);
    if (ec) return std::unexpected(falha(ec));
  }
  if (::mkdir(p.c_str(), 0700) == 0) return {};
  // Saved because is_directory may change errno. EEXIST also comes when a plain file holds the
  // name, hence the check that follows.
  const int e = errno;
  if (e == EEXIST && fs::is_directory(p, ec)) return {};
  return std::unexpected(falha(e));
}

ResultadoArquivo<void> ArquivosNativos::renomear(const std::string& de, const std::string& para) {
  std::error_code ec;
  fs::rename(local(de), local(para), ec);
  if (ec) return std::unexpected(falha(ec));
  return {};
}

ResultadoArquivo<void> ArquivosNativos::remover(const std::string& caminho) {
  std::error_code ec;
  // fs::remove returns false without an error when nothing was there; callers get that as
  // `nao_existe`.
  if (!fs::remove(local(caminho), ec) && !ec) return std::unexpected(falha(ENOENT));
  if (ec) return std::unexpected(falha(ec));
  return {};
}

bool ArquivosNativos::existe(const std::string& caminho) {
  std::error_code ec;
  return fs::exists(local(caminho), ec);
}

bool ArquivosNativos::eh_pasta(const std::string& caminho) {
  std::error_code ec;
  return fs::is_directory(local(caminho), ec);
}

// Returns bare names, sorted because directory order is unspecified. An error midway discards the
// names gathered so far.
ResultadoArquivo<std::vector<std::string>> ArquivosNativos::listar(const std::string& pasta) {
  std::error_code ec;
  std::vector<std::string> nomes;
  for (fs::directory_iterator it(local(pasta), ec), fim; !ec && it != fim; it.increment(ec))
    nomes.push_back(it->path().filename().string());
  if (ec) return std::unexpected(falha(ec));
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

}  // namespace plataforma::nativo
