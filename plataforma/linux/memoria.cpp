/*
 * Parses the kernel's smaps text into address ranges and gives the pages behind them back. The
 * scan takes the text line by line: a header line opens a mapping, the field lines after it fill
 * in its counts, and the next header or the end of the text decides whether it is kept. The
 * helpers work on views into the caller's text and copy nothing, so that text must outlive them.
 */
#include "plataforma/linux/memoria.h"

#include <malloc.h>
#include <sys/mman.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace plataforma::nativo {

namespace {

// Consumes the line and its newline from `texto`. A last line without a newline takes all that is
// left, so a loop over non-empty text always advances.
std::string_view proxima_linha(std::string_view& texto) {
  const auto fim = texto.find('\n');
  const std::string_view linha = texto.substr(0, fim);
  texto.remove_prefix(fim == std::string_view::npos ? texto.size() : fim + 1);
  return linha;
}

// Leaves the separating space in `linha`; the next call skips it, along with any padding. Returns
// empty once only spaces are left.
std::string_view palavra(std::string_view& linha) {
  const auto inicio = linha.find_first_not_of(' ');
  if (inicio == std::string_view::npos) {
    linha = {};
    return {};
  }
  linha.remove_prefix(inicio);
  const auto fim = linha.find(' ');
  const std::string_view p = linha.substr(0, fim);
  linha.remove_prefix(fim == std::string_view::npos ? linha.size() : fim);
  return p;
}

template <typename T>
std::optional<T> numero(std::string_view s, int base) {
  T v{};
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole of `s` must be digits of the base: empty text, trailing characters and overflow all
  // give none.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// "start-end perms offset dev inode   path"; the path may hold spaces.
struct Cabecalho {
  FaixaMemoria faixa;
  bool candidata = false;
};

std::optional<Cabecalho> cabecalho(std::string_view linha) {
  const std::string_view faixa = palavra(linha);
  const auto traco = faixa.find('-');
  if (traco == std::string_view::npos) return std::nullopt;
  const auto inicio = numero<uintptr_t>(faixa.substr(0, traco), 16);
  const auto fim = numero<uintptr_t>(faixa.substr(traco + 1), 16);
  // The end is exclusive, so "1000-3000" is 0x2000 bytes; an empty or reversed range is refused.
  if (!inicio || !fim || *fim <= *inicio) return std::nullopt;
  const std::string_view permissoes = palavra(linha);
  if (permissoes.size() != 4) return std::nullopt;
  for (int i = 0; i < 3; ++i) palavra(linha);  // offset, device, inode
  const auto p = linha.find_first_not_of(' ');
  const std::string_view caminho = p == std::string_view::npos ? std::string_view{} : linha.substr(p);
  Cabecalho c;
  c.faixa = {*inicio, *fim};
  // In "r-xp", index 1 is the write flag and index 3 tells private (p) from shared (s).
  c.candidata = permissoes[1] != 'w' && permissoes[3] == 'p' && caminho.starts_with('/') &&
                !caminho.starts_with("/memfd:") && !caminho.starts_with("/dev/") && !caminho.ends_with(" (deleted)");
  return c;
}

// A "Name:   123 kB" line's value, when the line is that field.
std::optional<uint64_t> campo_kb(std::string_view linha, std::string_view nome) {
  if (!linha.starts_with(nome)) return std::nullopt;
  linha.remove_prefix(nome.size());
  return numero<uint64_t>(palavra(linha), 10);
}

}  // namespace

std::vector<FaixaMemoria> faixas_descartaveis(std::string_view smaps) {
  std::vector<FaixaMemoria> r;
  std::optional<Cabecalho> atual;
  uint64_t rss = 0, anonimo = 0;
  // A mapping whose Anonymous line is missing is never taken for clean.
  bool leu_anonimo = false;
  const auto fechar = [&] {
    // Anonymous pages exist only in memory, so dropping them would lose their contents: Rss 120
    // with Anonymous 0 is kept, with Anonymous 4 it is not.
    if (atual && atual->candidata && rss > 0 && leu_anonimo && anonimo == 0) r.push_back(atual->faixa);
    atual.reset();
    rss = anonimo = 0;
    leu_anonimo = false;
  };
  while (!smaps.empty()) {
    const std::string_view linha = proxima_linha(smaps);
    if (linha.empty()) continue;
    // A field line's first word ends in ':'; a header's is the address range.
    std::string_view resto = linha;
    if (!palavra(resto).ends_with(':')) {
      fechar();
      // A malformed header leaves none here, so the fields below it are ignored.
      atual = cabecalho(linha);
    } else if (atual) {
      if (auto v = campo_kb(linha, "Rss:")) rss = *v;
      if (auto v = campo_kb(linha, "Anonymous:")) {
        anonimo = *v;
        leu_anonimo = true;
      }
    }
  }
  // The last mapping has no header after it to close it.
  fechar();
  return r;
}

void aparar_memoria_processo() {
  {
    std::ifstream f("/proc/self/smaps", std::ios::binary);
    // Read to the end before the first page is dropped; if the open fails, the text is empty and
    // only the trim runs.
    const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (const auto& faixa : faixas_descartaveis(texto))
      (void)::madvise(reinterpret_cast<void*>(faixa.inicio), faixa.fim - faixa.inicio, MADV_DONTNEED);
  }
  // Last, so that the text read above goes back too.
  (void)::malloc_trim(0);
}

}  // namespace plataforma::nativo
