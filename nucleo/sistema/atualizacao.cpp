/*
 * Checks for a program update and downloads its installer, reporting the outcome through callbacks
 * on the calling thread. The check fetches a small JSON manifest over https and hands the parsed
 * value to the caller, who passes it back as the state for the download. The download streams the
 * installer into a partial file while hashing it, and renames it to its final name only when the
 * SHA-256 equals the one in that state. Failures travel as text in std::expected, and a wrapper
 * turns exceptions into the same failure callbacks.
 */
#include "nucleo/sistema/atualizacao.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "nucleo/comum/caminho.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"

#ifndef PRAVEX_ENDERECO_MANIFESTO
#error "PRAVEX_ENDERECO_MANIFESTO comes from the build (nucleo/CMakeLists.txt)"
#endif

namespace sistema {

namespace {

constexpr uint32_t tempo_manifesto_ms = 10000;
constexpr uint32_t tempo_instalador_ms = 30000;
constexpr uint64_t limite_manifesto = 1u << 20;
// No installer of this program comes near this; a bigger announcement or
// stream is refused instead of filling the disk.
constexpr uint64_t limite_instalador = 1ull << 30;
constexpr std::size_t pedaco = 262144;
constexpr int tentativas_hash = 3;
constexpr auto espera_hash = std::chrono::seconds(5);
constexpr int tentativas_renomear = 10;
constexpr auto espera_renomear = std::chrono::milliseconds(500);
constexpr std::size_t max_versao_nome = 32;
// 134,774 days lie between the two epochs: 11,644,473,600 seconds of 10,000,000 ticks each.
constexpr int64_t ticks_1601_a_1970 = 116'444'736'000'000'000;

int64_t ms_desde_1970(plataforma::Relogio& r) {
  // 10,000 ticks make one millisecond; a clock set before 1970 gives 0 rather than a negative
  // number.
  return std::max<int64_t>(0, (r.ticks_desde_1601() - ticks_1601_a_1970) / 10'000);
}

bool https(std::string_view url) { return url.starts_with("https://"); }

// Collects the parser's message for text that json::ler refused.
struct SoErro {
  std::string erro;
  // Each ordinary event returns true to keep the parser going, since the values themselves are not
  // wanted.
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::Valor::number_integer_t) { return true; }
  bool number_unsigned(json::Valor::number_unsigned_t) { return true; }
  bool number_float(json::Valor::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(json::Valor::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string_view m = e.what();
    // Cuts the library's own prefix, so "[json.exception.parse_error.101] parse error at..."
    // becomes "parse error at...".
    if (const auto p = m.find("] "); m.starts_with("[json.exception") && p != std::string_view::npos)
      m.remove_prefix(p + 2);
    erro = m;
    return false;
  }
};

std::expected<json::Valor, std::string> buscar_manifesto(const ContextoAtualizacao& c) {
  if (!https(c.endereco_manifesto))
    return std::unexpected(fmt::format("o endereço do manifesto não usa https: {}", c.endereco_manifesto));
  // The time in milliseconds changes the address from one check to the next, so a cache keyed by
  // address does not answer with an old manifest.
  const auto url = fmt::format("{}?t={}", c.endereco_manifesto, ms_desde_1970(*c.sistema.relogio));
  // The manifest is small: a server that drips it cannot hold the check
  // past one overall deadline.
  auto opcoes = c.http;
  opcoes.prazo_total_ms = tempo_manifesto_ms;
  auto r = http::requisitar(
      url, {{"User-Agent", "PRAVEX/" + c.versao}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}},
      tempo_manifesto_ms, opcoes);
  if (!r) return std::unexpected(r.error());
  if (r->status != 200) return std::unexpected(fmt::format("HTTP {}", r->status));  // closed as r goes
  auto corpo = http::ler_corpo(std::move(*r), limite_manifesto);
  if (!corpo) return std::unexpected(corpo.error());
  return ler_manifesto(*corpo);
}

bool hex64(std::string_view s) {
  // The cast to unsigned char is required: isxdigit has undefined behaviour for negative char
  // values.
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

std::string minusculas(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The version goes into a file name: only a short run of safe characters.
std::string versao_para_nome(const json::Valor& estado) {
  const auto* v = json::membro(estado, "versao");
  if (!v || !v->is_string()) return "0";
  const auto& s = v->get_ref<const std::string&>();
  const bool seguro = !s.empty() && s.size() <= max_versao_nome && std::all_of(s.begin(), s.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '_';
  });
  // An unsuitable version does not stop the update: "1.2/3" or a text of 33 characters just puts
  // "0" in the file name.
  return seguro ? s : "0";
}

struct LiberarEvp {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// A running SHA-256 whose failures stick: once a step fails, ok_ stays false and hex() returns
// nothing instead of the hash of partial data. hex() finalises the context, so it is called once,
// after the last somar().
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1; }
  void somar(const char* d, std::size_t n) { ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), d, n) == 1; }
  std::optional<std::string> hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), md, &n) != 1) return std::nullopt;
    std::string r;
    for (unsigned i = 0; i < n; ++i) r += fmt::format("{:02x}", md[i]);
    return r;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, LiberarEvp> ctx_;
  bool ok_ = false;
};

// One download into `parcial`; the SHA-256 of what was written.
std::expected<std::string, std::string> baixar_uma_vez(const ContextoAtualizacao& c, const std::string& url,
                                                       const std::string& parcial,
                                                       const std::function<void(AvisoDownload)>& avisar) {
  auto& arquivos = *c.sistema.arquivos;
  const auto segundos = ms_desde_1970(*c.sistema.relogio) / 1000;
  // An address that already has a query gets "&t=", and a plain one "?t=", so existing parameters
  // survive.
  const auto endereco = fmt::format("{}{}t={}", url, url.find('?') == std::string::npos ? '?' : '&', segundos);
  auto r = http::requisitar(endereco, {{"User-Agent", "PRAVEX/" + c.versao}, {"Cache-Control", "no-cache"}},
                            tempo_instalador_ms, c.http);
  if (!r) return std::unexpected(r.error());
  if (r->status != 200) return std::unexpected(fmt::format("HTTP {}", r->status));
  // A size of 0 is treated as not announced: the comparison with the announced size and the
  // progress notices are then skipped, and only the fixed limit applies.
  const uint64_t tamanho = r->tamanho;
  if (tamanho > limite_instalador) return std::unexpected(std::string("o instalador anunciado é grande demais"));
  // The partial file is written empty first because the loop below only appends to it.
  if (auto ok = arquivos.escrever(parcial, ""); !ok) return std::unexpected(ok.error().texto);

  Sha256 hash;
  std::string buffer(pedaco, '\0');
  uint64_t total = 0;
  std::optional<uint32_t> ultimo;
  for (;;) {
    auto n = http::ler_dados(*r, buffer);
    if (!n) return std::unexpected(n.error());
    // A stream that ends before the announced size is not refused here; its hash then differs from
    // the expected one in baixar.
    if (*n == 0) break;
    total += *n;
    if (tamanho > 0 && total > tamanho)
      return std::unexpected(std::string("o servidor mandou mais dados do que anunciou"));
    if (total > limite_instalador) return std::unexpected(std::string("o instalador é grande demais"));
    if (auto ok = arquivos.anexar(parcial, buffer.substr(0, *n)); !ok) return std::unexpected(ok.error().texto);
    hash.somar(buffer.data(), *n);
    if (tamanho > 0) {
      // Whole percent, rounded down: 99 of 200 bytes gives 49. The check above keeps total within
      // tamanho, so the result cannot pass 100.
      const auto p = static_cast<uint32_t>(total * 100 / tamanho);
      // An empty ultimo differs from every number, so the first block is reported even at 0;
      // later, only a changed percentage is.
      if (p != ultimo) {
        avisar(ProgressoDownload{p});
        ultimo = p;
      }
    }
  }
  http::fechar(*r);
  auto h = hash.hex();
  if (!h) return std::unexpected(std::string("falha ao calcular o SHA-256"));
  return *h;
}

std::expected<std::string, std::string> baixar(const ContextoAtualizacao& c, const json::Valor& estado,
                                               const std::function<void(AvisoDownload)>& avisar) {
  auto& arquivos = *c.sistema.arquivos;
  auto& relogio = *c.sistema.relogio;
  const auto pasta = pasta_download(*c.sistema.ambiente);
  if (auto ok = arquivos.criar_pastas(pasta); !ok) return std::unexpected(ok.error().texto);
  // Clears the files left by earlier downloads, partial ones included, before a new one starts.
  // Subfolders stay, and a file that cannot be removed is passed over.
  if (auto nomes = arquivos.listar(pasta)) {
    for (const auto& nome : *nomes) {
      const auto p = caminho::juntar(pasta, nome);
      if (!arquivos.eh_pasta(p)) (void)arquivos.remover(p);
    }
  }

  const auto* url = json::membro(estado, "url");
  if (!url || !url->is_string()) return std::unexpected(std::string("sem endereço"));
  const auto& endereco = url->get_ref<const std::string&>();
  if (!https(endereco)) return std::unexpected(std::string("o endereço do instalador não usa https"));
  // An installer is never started unverified: no valid hash, no download.
  const auto* sha = json::membro(estado, "sha256");
  if (!sha || !sha->is_string() || !hex64(sha->get_ref<const std::string&>()))
    return std::unexpected(std::string("a atualização não traz um SHA-256 válido do instalador"));
  // Sha256::hex writes lower-case digits and the comparison is exact, so an upper-case hash in the
  // state must be lowered first.
  const auto esperado = minusculas(sha->get<std::string>());
  const auto versao = versao_para_nome(estado);
  // A Windows installer gets the installer's name; elsewhere the file keeps
  // its own, which tells the desktop what it is.
  const bool nome_windows = !c.sistema.shell || c.sistema.shell->instalador_windows();

  // Only a hash mismatch leads to another download; a transfer error returns at once. Three
  // attempts have two pauses of 5 s between them, and the third mismatch ends with the message.
  for (int tentativa = 1;; ++tentativa) {
    auto carimbo = erros::carimbo_hora(relogio);
    // Colons cannot appear in Windows file names, so the time stamp loses its separators.
    std::erase_if(carimbo, [](char ch) { return ch == '-' || ch == ':' || ch == 'T'; });
    const auto final = caminho::juntar(
        pasta, nome_windows ? fmt::format("PRAVEX-Setup-{}-{}.exe", versao, carimbo) : nome_do_endereco(endereco));
    // The suffix marks content not yet verified: the final name appears only through the rename
    // after the hash has matched.
    const auto parcial = final + ".parcial";
    auto h = baixar_uma_vez(c, endereco, parcial, avisar);
    if (!h) return std::unexpected(h.error());
    if (*h != esperado) {
      (void)arquivos.remover(parcial);
      if (tentativa == tentativas_hash)
        return std::unexpected(
            std::string("o servidor ainda está publicando a nova versão. Tente de novo em alguns minutos."));
      relogio.dormir(espera_hash);
      continue;
    }
    // A rename can fail briefly, for instance while another program holds the file open. Ten tries
    // with nine pauses of 500 ms allow about 4.5 s; after that the partial file stays until the
    // next download clears the folder.
    for (int vez = 1;; ++vez) {
      auto ok = arquivos.renomear(parcial, final);
      if (ok) return final;
      if (vez == tentativas_renomear) return std::unexpected(ok.error().texto);
      relogio.dormir(espera_renomear);
    }
  }
}

// Runs corpo and turns an exception into a log entry and a call to falhou. The callers notify from
// inside corpo, so an exception thrown by their callback is also reported, by calling that
// callback again with a failure. An exception from falhou itself is not caught here.
template <typename F>
void sem_excecao(const ContextoAtualizacao& c, F&& corpo, const std::function<void(std::string)>& falhou) {
  try {
    corpo();
  } catch (const std::exception& e) {
    erros::anotar(c.sistema, fmt::format("falha: {}", e.what()));
    falhou(e.what());
  } catch (...) {
    erros::anotar(c.sistema, "falha: exceção desconhecida");
    falhou("exceção desconhecida");
  }
}

}  // namespace

std::expected<json::Valor, std::string> ler_manifesto(const std::string& texto) {
  if (auto v = json::ler(texto)) return std::move(*v);
  SoErro sax;
  // The second parse exists only to obtain the error text; when it finds no syntax error, the
  // refusal is put down to nesting depth.
  json::Valor::sax_parse(texto, &sax, nlohmann::detail::input_format_t::json, /*strict=*/true);
  if (sax.erro.empty()) return std::unexpected(std::string("JSON inválido: aninhado demais"));
  return std::unexpected("JSON inválido: " + sax.erro);
}

std::string nome_do_endereco(std::string_view url) {
  if (const auto fim = url.find_first_of("?#"); fim != std::string_view::npos) url = url.substr(0, fim);
  if (const auto esquema = url.find("://"); esquema != std::string_view::npos) {
    url = url.substr(esquema + 3);
    // The host alone is no file name.
    url = url.find('/') == std::string_view::npos ? std::string_view() : url.substr(url.find('/'));
  }
  url = url.substr(url.find_last_of('/') == std::string_view::npos ? 0 : url.find_last_of('/') + 1);
  const auto hex = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  std::string nome;
  for (std::size_t i = 0; i < url.size(); ++i) {
    char ch = url[i];
    // Both digits must exist and be hexadecimal; otherwise the percent sign is kept as it stands,
    // as in "50%" or "%zz".
    if (ch == '%' && i + 2 < url.size() && hex(url[i + 1]) >= 0 && hex(url[i + 2]) >= 0) {
      ch = static_cast<char>(hex(url[i + 1]) * 16 + hex(url[i + 2]));
      i += 2;
    }
    // A decoded separator could climb out of the folder; what remains of
    // the name is kept.
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F) continue;
    nome += ch;
  }
  // Leading dots go, so ".." cannot remain as a name; when there are only dots, the search returns
  // npos and erase empties the string.
  nome.erase(0, nome.find_first_not_of('.'));
  if (nome.size() > 200) {
    // Cut before the character the limit falls in, never inside it.
    nome.resize(200);
    while (!nome.empty() && (static_cast<unsigned char>(nome.back()) & 0xC0) == 0x80) nome.pop_back();
    // The loop above removed continuation bytes, and this removes their lead byte. With 199 ASCII
    // bytes before a two-byte character, 199 bytes remain; a multi-byte character ending exactly
    // at byte 200 is dropped as well.
    if (!nome.empty() && static_cast<unsigned char>(nome.back()) >= 0xC0) nome.pop_back();
  }
  return nome.empty() ? std::string("PRAVEX-atualizacao") : nome;
}

std::string endereco_manifesto_padrao() { return PRAVEX_ENDERECO_MANIFESTO; }

std::string pasta_download(const plataforma::Ambiente& ambiente) {
  // The system's order for its temporary folder, then the Linux one.
  for (const char* nome : {"TMP", "TEMP", "USERPROFILE", "TMPDIR"}) {
    // A variable that is set but empty counts as absent, otherwise the folder would be created
    // relative to the current one.
    if (auto v = ambiente.obter(nome); v && !v->empty()) return caminho::juntar(*v, "PRAVEX_atualizacao");
  }
  return "/tmp/PRAVEX_atualizacao";
}

// Calls avisar with the parsed manifest or with one failure text that carries the detail in
// brackets. Comparing versions is left to the caller.
void verificar_atualizacao(const ContextoAtualizacao& contexto,
                           const std::function<void(ResultadoVerificacao)>& avisar) {
  const auto falha = [&](const std::string& d) {
    avisar(std::unexpected(fmt::format("Não foi possível verificar (sem internet?). [{}]", d)));
  };
  sem_excecao(
      contexto,
      [&] {
        auto m = buscar_manifesto(contexto);
        if (m)
          avisar(std::move(*m));
        else
          falha(m.error());
      },
      falha);
}

// avisar may receive several ProgressoDownload notices, and the percentage can fall back when a
// hash mismatch starts a new attempt. DownloadPronto, carrying the path of the verified file, or
// FalhaDownload comes last. The call blocks through the transfers and the pauses between attempts.
void baixar_atualizacao(const ContextoAtualizacao& contexto, const json::Valor& estado,
                        const std::function<void(AvisoDownload)>& avisar) {
  const auto falha = [&](const std::string& d) {
    avisar(FalhaDownload{fmt::format("Falha ao baixar a atualização: {}", d)});
  };
  sem_excecao(
      contexto,
      [&] {
        auto r = baixar(contexto, estado, avisar);
        if (r)
          avisar(DownloadPronto{std::move(*r)});
        else
          falha(r.error());
      },
      falha);
}

}  // namespace sistema
