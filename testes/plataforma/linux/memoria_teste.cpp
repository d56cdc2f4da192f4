/*
 * Checks which memory mappings may be dropped from the resident set, first on made-up smaps text
 * and then on this very process. The first test builds entries from a table and compares the
 * ranges the parser picks with the rows marked as discardable. The second maps one temporary file
 * twice, writes to one of the mappings, trims, and reads the resident sizes back from
 * /proc/self/smaps. Sizes must be read before contents there, because reading a dropped page
 * brings it back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/sistema/memoria.h"
#include "plataforma/linux/memoria.h"
#include "plataforma/linux/processos_linux.h"

namespace {

using plataforma::nativo::FaixaMemoria;
using plataforma::nativo::faixas_descartaveis;

struct Mapeamento {
  const char* cabecalho;  // as /proc/PID/smaps writes it, without the range
  const char* rss;
  const char* anonimo;  // nullptr: no Anonymous line
  bool descartavel;
};

// One smaps entry with every field the kernel writes, so that only Rss and
// Anonymous tell the entries apart.
std::string entrada(uintptr_t inicio, const Mapeamento& m) {
  char faixa[64];
  // Every entry spans 0x4000 bytes, which agrees with the 16 kB written in its Size line.
  std::snprintf(faixa, sizeof faixa, "%012lx-%012lx ", static_cast<unsigned long>(inicio),
                static_cast<unsigned long>(inicio + 0x4000));
  std::string s = std::string(faixa) + m.cabecalho + "\n";
  s += "Size:                 16 kB\nKernelPageSize:        4 kB\nMMUPageSize:           4 kB\n";
  s += std::string("Rss:                  ") + m.rss + " kB\n";
  s += "Pss:                   4 kB\nShared_Clean:          0 kB\nPrivate_Dirty:         4 kB\nReferenced:            "
       "4 kB\n";
  // Leaving the line out differs from writing 0: without it nothing shows that the pages are
  // unmodified, and the range must be left alone.
  if (m.anonimo) s += std::string("Anonymous:             ") + m.anonimo + " kB\n";
  s += "LazyFree:              0 kB\nAnonHugePages:         0 kB\nSwap:                  0 kB\nLocked:                "
       "0 kB\n";
  s += "THPeligible:           0\nVmFlags: rd ex mr mw me \n";
  return s;
}

// Just two rows qualify: private, not writable, backed by an existing ordinary file, with resident
// pages and Anonymous at 0. The other rows each break at least one of these conditions, and the
// second accepted path has a space in it.
TEST(AparoMemoria, SoMapeamentosLimposDeArquivoPrivadosESemEscrita) {
  const Mapeamento casos[] = {
      {"r-xp 00001000 fe:00 1201 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2", "12", "0", true},
      {"rw-p 00300000 fe:00 1201 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2", "8", "0", false},
      // RELRO: relocated by the loader, then made read-only.
      {"r--p 002f0000 fe:00 1201 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2", "8", "8", false},
      {"r--p 00000000 00:01 77 /memfd:pulseaudio", "4", "0", false},
      {"r-xp 00000000 fe:00 3 /tmp/antigo.so (deleted)", "4", "0", false},
      {"r--p 00000000 00:05 9 /dev/dri/renderD128", "4", "0", false},
      {"rw-p 00000000 00:00 0                          [heap]", "16", "16", false},
      {"r-xp 00000000 00:00 0                          [vdso]", "8", "0", false},
      {"r--s 00000000 fe:00 44 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "16", "0", false},
      {"r--p 00000000 00:00 0 ", "4", "0", false},  // anonymous read-only
      {"r--p 00000000 fe:00 45 /opt/Meu Programa/dados.bin", "4", "0", true},
      {"r--p 00010000 fe:00 45 /opt/Meu Programa/dados.bin", "0", "0", false},  // nothing resident
      {"r--p 00020000 fe:00 45 /opt/Meu Programa/dados.bin", "4", nullptr, false},
  };
  std::string smaps;
  std::vector<FaixaMemoria> esperadas;
  uintptr_t inicio = 0x7f0000000000;
  for (const auto& c : casos) {
    smaps += entrada(inicio, c);
    if (c.descartavel) esperadas.push_back({inicio, inicio + 0x4000});
    // The step is larger than an entry, so neighbouring ranges never touch. The eleventh row
    // starts at 0x7f00000a0000 and is expected as 0x7f00000a0000 to 0x7f00000a4000.
    inicio += 0x10000;
  }
  EXPECT_EQ(faixas_descartaveis(smaps), esperadas);
  EXPECT_TRUE(faixas_descartaveis("").empty());
  EXPECT_TRUE(faixas_descartaveis("lixo\nRss: 4 kB\n- r-xp\n").empty());
}

// The resident size of the mapping that starts at `inicio`, from smaps.
std::optional<uint64_t> rss_kb(const void* inicio) {
  std::ifstream f("/proc/self/smaps");
  std::string linha;
  bool achou = false;
  while (std::getline(f, linha)) {
    if (!achou) {
      uintptr_t a = 0;
      const auto [p, ec] = std::from_chars(linha.data(), linha.data() + linha.size(), a, 16);
      // A header is a hexadecimal number followed at once by a dash. A field line such as
      // "Anonymous:" also starts with a hex digit, but its number stops at "n" and is rejected.
      achou = ec == std::errc() && *p == '-' && a == reinterpret_cast<uintptr_t>(inicio);
    } else if (linha.starts_with("Rss:")) {
      // The first Rss line after the matching header belongs to that mapping; stoull skips the
      // padding and stops before " kB".
      return std::stoull(linha.substr(4));
    }
  }
  // No mapping starts at that address; an empty optional equals no number, so the comparisons in
  // the test fail.
  return std::nullopt;
}

// A clean read-only mapping leaves the process's resident pages and reads
// back the same; one whose pages were written and then made read-only (as
// the loader leaves a relocated segment) keeps what was written.
TEST(AparoMemoria, ProcessoReal) {
  constexpr std::size_t paginas = 16;
  const std::size_t tamanho = paginas * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::string conteudo(tamanho, '\0');
  // The pattern repeats every 251 bytes, which does not divide the page size, so pages differ:
  // with 4096-byte pages the second starts with 58, not 0. A page restored from the wrong offset
  // would show.
  for (std::size_t i = 0; i < tamanho; ++i) conteudo[i] = static_cast<char>(i * 7 % 251);
  const auto caminho = std::filesystem::temp_directory_path() / ("pravex-aparo-" + std::to_string(::getpid()));
  std::ofstream(caminho, std::ios::binary) << conteudo;
  // Removed only at the end: a deleted file's mapping is left alone.
  const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> apagar(
      &caminho, [](const std::filesystem::path* c) { std::filesystem::remove(*c); });
  const int fd = ::open(caminho.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  auto* limpo = static_cast<const char*>(::mmap(nullptr, tamanho, PROT_READ, MAP_PRIVATE, fd, 0));
  auto* escrito = static_cast<char*>(::mmap(nullptr, tamanho, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
  ::close(fd);
  ASSERT_NE(limpo, MAP_FAILED);
  ASSERT_NE(escrito, MAP_FAILED);
  const std::string alterado(tamanho, 'x');
  // Writing to a private mapping gives it its own anonymous copies of the pages; the file and the
  // other mapping keep the original bytes.
  std::memcpy(escrito, alterado.data(), tamanho);
  // Both mappings are now private and read-only over the same file, so permissions and path no
  // longer tell them apart, only the anonymous pages do.
  ASSERT_EQ(::mprotect(escrito, tamanho, PROT_READ), 0);
  EXPECT_EQ(std::string(limpo, tamanho), conteudo);  // touches every page
  // All 16 pages must be resident first, 64 kB with 4096-byte pages, or the zero expected after
  // trimming would prove nothing.
  ASSERT_EQ(rss_kb(limpo), tamanho / 1024);

  plataforma::Sistema s;
  s.processos = std::make_shared<plataforma::nativo::ProcessosLinux>();
  sistema::aparar_memoria(s);

  EXPECT_EQ(rss_kb(limpo), 0u);
  EXPECT_EQ(rss_kb(escrito), tamanho / 1024);
  EXPECT_EQ(std::string(limpo, tamanho), conteudo);
  // Had these pages been dropped, the mapping would read the file's pattern again instead of the x
  // bytes.
  EXPECT_EQ(std::string(escrito, tamanho), alterado);
  ::munmap(const_cast<char*>(limpo), tamanho);
  ::munmap(escrito, tamanho);
}

}  // namespace
