#include "nucleo/http/http.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

#include "nucleo/comum/biblioteca.h"

namespace http {

namespace {

// libcurl, opened with the first request: linked, it and its TLS, IDN,
// Kerberos, LDAP, SSH and RTMP libraries (some twenty) were mapped and
// relocated before main on every start, while the program asks the network
// for something only seconds later, if at all.
struct FuncoesCurl {
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_strerror) multi_strerror = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_easy_pause) easy_pause = nullptr;
};

std::optional<FuncoesCurl> funcoes_curl;
std::string erro_carga_curl;

void iniciar_curl() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    auto b = comum::BibliotecaTardia::abrir("libcurl.so.4");
    if (!b) {
      erro_carga_curl = fmt::format("libcurl não carregou ({})", b.error());
      return;
    }
    FuncoesCurl f;
    b->carregar(f.multi_remove_handle, "curl_multi_remove_handle");
    b->carregar(f.easy_cleanup, "curl_easy_cleanup");
    b->carregar(f.multi_cleanup, "curl_multi_cleanup");
    b->carregar(f.slist_free_all, "curl_slist_free_all");
    b->carregar(f.url_cleanup, "curl_url_cleanup");
    b->carregar(f.global_init, "curl_global_init");
    b->carregar(f.easy_strerror, "curl_easy_strerror");
    b->carregar(f.easy_getinfo, "curl_easy_getinfo");
    b->carregar(f.multi_perform, "curl_multi_perform");
    b->carregar(f.multi_strerror, "curl_multi_strerror");
    b->carregar(f.multi_info_read, "curl_multi_info_read");
    b->carregar(f.multi_poll, "curl_multi_poll");
    b->carregar(f.easy_setopt, "curl_easy_setopt");
    b->carregar(f.multi_init, "curl_multi_init");
    b->carregar(f.easy_init, "curl_easy_init");
    b->carregar(f.url_set, "curl_url_set");
    b->carregar(f.url, "curl_url");
    b->carregar(f.slist_append, "curl_slist_append");
    b->carregar(f.multi_add_handle, "curl_multi_add_handle");
    b->carregar(f.easy_pause, "curl_easy_pause");
    if (!b->completa()) {
      erro_carga_curl = "libcurl sem as funções esperadas";
      return;
    }
    f.global_init(CURL_GLOBAL_DEFAULT);
    funcoes_curl = f;  // the library stays loaded for the rest of the run
  });
}

// Only after iniciar_curl succeeded: every handle comes from it.
const FuncoesCurl& curl() { return *funcoes_curl; }

}  // namespace

namespace detalhe {

using Clock = std::chrono::steady_clock;

// One request: libcurl's multi handle drives a single easy handle from the
// caller's thread, so the caller can stop after the headers and pull the body
// piece by piece. The write callback buffers what arrives and pauses the
// transfer when the caller falls behind.
struct Transferencia {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  CURLU* url = nullptr;
  curl_slist* lista = nullptr;
  std::string host;
  std::string ca_extra;
  std::chrono::milliseconds tempo{0};
  char erro_curl[CURL_ERROR_SIZE] = {};

  std::string pendente;  // received, not yet handed out: pendente[lido..]
  std::size_t lido = 0;
  bool cabecalhos_prontos = false;
  bool tem_location = false;
  bool conectado = false;
  bool pausado = false;
  bool terminado = false;
  CURLcode resultado = CURLE_OK;
  std::optional<std::string> erro;  // a failure of our own (time-out), sticky
  Clock::time_point atividade{};
  std::optional<Clock::time_point> fim_total;  // Opcoes::prazo_total_ms from the request

  std::size_t disponivel() const { return pendente.size() - lido; }
};

void Fechar::operator()(Transferencia* t) const noexcept {
  if (!t) return;
  if (t->multi && t->easy) curl().multi_remove_handle(t->multi, t->easy);
  if (t->easy) curl().easy_cleanup(t->easy);
  if (t->multi) curl().multi_cleanup(t->multi);
  if (t->lista) curl().slist_free_all(t->lista);
  if (t->url) curl().url_cleanup(t->url);
  delete t;
}

}  // namespace detalhe

namespace {

using detalhe::Clock;
using detalhe::Transferencia;

// Received bytes kept before the transfer is paused until the caller reads.
constexpr std::size_t limite_pendente = 1u << 20;
// Beyond the caller's time-out, how long the connect phase may run before we
// give up ourselves (libcurl's own connect time-out should end it first).
constexpr auto folga_conexao = std::chrono::milliseconds(1000);
constexpr long max_redirecionamentos = 10;
constexpr std::size_t buffer_corpo = 65536;

bool digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Host names, IPv4 and bracketed IPv6 literals; bytes above 0x7F are left to
// IDN. Anything else ('@', '?', blanks…) would change what libcurl connects to.
bool host_valido(std::string_view h) {
  if (h.empty()) return false;
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return false;
    return std::all_of(h.begin() + 1, h.end() - 1,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
  }
  return std::all_of(h.begin(), h.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '-' || c == '.' || c == '_';
  });
}

// Blanks, control characters and non-ASCII bytes cannot stand in a request
// line; everything else (percent escapes included) is sent as given.
std::string codificar(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F)
      r += fmt::format("%{:02X}", u);
    else
      r.push_back(c);
  }
  return r;
}

bool token_valido(std::string_view nome) {
  return !nome.empty() && std::all_of(nome.begin(), nome.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c);
  });
}

bool sem_quebra(std::string_view v) {
  return v.find_first_of("\r\n") == std::string_view::npos && v.find('\0') == std::string_view::npos;
}

std::string texto_curl(CURLcode c, const Transferencia& t) {
  std::string_view m;
  switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return fmt::format("não consegui conectar em {}", t.host);
    case CURLE_COULDNT_RESOLVE_PROXY:
      m = "O nome do servidor proxy não pôde ser resolvido";
      break;
    case CURLE_OPERATION_TIMEDOUT:
      m = "A operação excedeu o tempo limite";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      m = "O certificado do servidor não é válido ou não é confiável";
      break;
    case CURLE_SSL_CONNECT_ERROR:
      m = "Ocorreu um erro na conexão segura com o servidor";
      break;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      m = "Não foi possível carregar os certificados confiáveis";
      break;
    case CURLE_SEND_ERROR:
      m = "Não foi possível enviar o pedido ao servidor";
      break;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      m = "A conexão com o servidor foi encerrada de forma anormal";
      break;
    case CURLE_PARTIAL_FILE:
      m = "A conexão terminou antes do fim da resposta";
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      m = "O limite de redirecionamentos foi excedido";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      m = "O servidor redirecionou para um endereço não permitido";
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      m = "O servidor deu uma resposta inválida";
      break;
    case CURLE_OUT_OF_MEMORY:
      m = "Memória insuficiente";
      break;
    default:
      m = t.erro_curl[0] ? std::string_view(t.erro_curl) : std::string_view(curl().easy_strerror(c));
  }
  return fmt::format("{} (curl {})", m, static_cast<int>(c));
}

std::string texto_tempo_esgotado() {
  return fmt::format("A operação excedeu o tempo limite (curl {})", static_cast<int>(CURLE_OPERATION_TIMEDOUT));
}

bool comeca_sem_caixa(std::string_view s, std::string_view prefixo) {
  if (s.size() < prefixo.size()) return false;
  for (std::size_t i = 0; i < prefixo.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefixo[i]) return false;
  return true;
}

// The final response's headers are in at its blank line, unless it is an
// interim (1xx) answer or a redirect that libcurl is about to follow.
size_t ao_cabecalho(char* dados, size_t, size_t n, void* ud) {
  auto& t = *static_cast<Transferencia*>(ud);
  t.atividade = Clock::now();
  const std::string_view linha(dados, n);
  if (linha.starts_with("HTTP/")) {
    t.tem_location = false;
  } else if (comeca_sem_caixa(linha, "location:")) {
    t.tem_location = true;
  } else if (linha == "\r\n" || linha == "\n") {
    long codigo = 0;
    curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &codigo);
    const bool interina = codigo >= 100 && codigo < 200;
    const bool seguindo = codigo >= 300 && codigo < 400 && t.tem_location;
    if (!interina && !seguindo) t.cabecalhos_prontos = true;
  }
  return n;
}

size_t ao_corpo(char* dados, size_t, size_t n, void* ud) {
  auto& t = *static_cast<Transferencia*>(ud);
  t.atividade = Clock::now();
  t.cabecalhos_prontos = true;
  if (t.disponivel() >= limite_pendente) {
    t.pausado = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (t.lido == t.pendente.size()) {
    t.pendente.clear();
    t.lido = 0;
  }
  t.pendente.append(dados, n);
  return n;
}

int ao_conectar(void* ud, char*, char*, int, int) {
  auto& t = *static_cast<Transferencia*>(ud);
  t.conectado = true;
  t.atividade = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// Adds the caller's authorities to the store libcurl has already filled with
// the system's, so verification stays on and nothing is replaced.
CURLcode ao_criar_tls(CURL*, void* ctx, void* ud) {
  auto& t = *static_cast<Transferencia*>(ud);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ctx));
  if (!store || X509_STORE_load_file(store, t.ca_extra.c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

// Runs the transfer until `pronto` holds or it ends. Each wait is bounded by
// the time-out counted from the last byte that moved (or from the start of
// this wait), as a receive time-out is.
template <typename Pronto>
std::expected<void, std::string> conduzir(Transferencia& t, Pronto pronto) {
  const auto inicio = Clock::now();
  while (!pronto() && !t.terminado) {
    int ativos = 0;
    const CURLMcode mc = curl().multi_perform(t.multi, &ativos);
    if (mc != CURLM_OK) return std::unexpected(std::string(curl().multi_strerror(mc)));
    int restam = 0;
    while (CURLMsg* m = curl().multi_info_read(t.multi, &restam)) {
      if (m->msg == CURLMSG_DONE) {
        t.terminado = true;
        t.resultado = m->data.result;
      }
    }
    if (pronto() || t.terminado) break;
    const auto agora = Clock::now();
    auto limite = t.conectado ? std::max(inicio, t.atividade) + t.tempo : inicio + t.tempo + folga_conexao;
    if (t.fim_total) limite = std::min(limite, *t.fim_total);
    if (agora >= limite) return std::unexpected(texto_tempo_esgotado());
    const auto espera = std::min<Clock::duration>(limite - agora, std::chrono::milliseconds(250));
    const int ms = std::max(1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(espera).count()));
    if (curl().multi_poll(t.multi, nullptr, 0, ms, nullptr) != CURLM_OK)
      return std::unexpected(std::string("falha ao esperar a resposta"));
  }
  return {};
}

template <typename T>
bool opcao(CURL* e, CURLoption o, T v) {
  return curl().easy_setopt(e, o, v) == CURLE_OK;
}

}  // namespace

std::expected<PartesUrl, std::string> dividir_url(const std::string& url) {
  PartesUrl p;
  std::string_view resto;
  if (url.starts_with("https://")) {
    p.seguro = true;
    p.porta = 443;
    resto = std::string_view(url).substr(8);
  } else if (url.starts_with("http://")) {
    p.porta = 80;
    resto = std::string_view(url).substr(7);
  } else {
    return std::unexpected(fmt::format("endereço inválido: {}", url));
  }
  const auto barra = resto.find('/');
  const auto parte_host = resto.substr(0, barra);
  p.caminho = barra == std::string_view::npos ? std::string("/") : std::string(resto.substr(barra));
  const auto dois_pontos = parte_host.rfind(':');
  const auto texto_porta =
      dois_pontos == std::string_view::npos ? std::string_view() : parte_host.substr(dois_pontos + 1);
  if (digitos(texto_porta)) {
    uint64_t n = 0;
    for (char c : texto_porta) {
      n = n * 10 + static_cast<uint64_t>(c - '0');
      if (n > 65535) return std::unexpected(std::string("porta inválida"));
    }
    // Port 0 stands for the scheme's default, as the system's HTTP API reads it.
    if (n != 0) p.porta = static_cast<uint16_t>(n);
    p.host = std::string(parte_host.substr(0, dois_pontos));
  } else {
    p.host = std::string(parte_host);
  }
  return p;
}

std::expected<RespostaHttp, std::string> requisitar(const std::string& url, const std::vector<Cabecalho>& cabecalhos,
                                                    uint32_t tempo_ms, const Opcoes& opcoes) {
  auto partes = dividir_url(url);
  if (!partes) return std::unexpected(partes.error());
  iniciar_curl();
  if (!funcoes_curl) return std::unexpected(erro_carga_curl);

  RespostaHttp r;
  r.pedido.reset(new (std::nothrow) Transferencia);
  if (!r.pedido) return std::unexpected(std::string("WinHttpOpen falhou"));
  auto& t = *r.pedido;
  t.host = partes->host;
  t.ca_extra = opcoes.ca_extra;
  t.tempo = std::chrono::milliseconds(tempo_ms);
  if (opcoes.prazo_total_ms > 0) t.fim_total = Clock::now() + std::chrono::milliseconds(opcoes.prazo_total_ms);
  t.multi = curl().multi_init();
  t.easy = curl().easy_init();
  if (!t.multi || !t.easy) return std::unexpected(std::string("WinHttpOpen falhou"));

  if (!host_valido(t.host)) return std::unexpected(fmt::format("não consegui conectar em {}", t.host));
  t.url = curl().url();
  std::string_view caminho = partes->caminho;
  caminho = caminho.substr(0, caminho.find('#'));  // fragments never go on the wire
  const auto interrogacao = caminho.find('?');
  const bool endereco_ok =
      t.url && curl().url_set(t.url, CURLUPART_SCHEME, partes->seguro ? "https" : "http", 0) == CURLUE_OK &&
      curl().url_set(t.url, CURLUPART_HOST, t.host.c_str(), 0) == CURLUE_OK &&
      curl().url_set(t.url, CURLUPART_PORT, std::to_string(partes->porta).c_str(), 0) == CURLUE_OK &&
      curl().url_set(t.url, CURLUPART_PATH, codificar(caminho.substr(0, interrogacao)).c_str(), 0) == CURLUE_OK &&
      (interrogacao == std::string_view::npos ||
       curl().url_set(t.url, CURLUPART_QUERY, codificar(caminho.substr(interrogacao + 1)).c_str(), 0) == CURLUE_OK);
  if (!endereco_ok) return std::unexpected(fmt::format("não consegui conectar em {}", t.host));

  // https never follows a redirect to plain http; plain http may go secure.
  const char* protocolos = partes->seguro ? "https" : "http,https";
  auto* e = t.easy;
  const bool pedido_ok =
      opcao(e, CURLOPT_CURLU, t.url) && opcao(e, CURLOPT_HTTPGET, 1L) && opcao(e, CURLOPT_NOSIGNAL, 1L) &&
      opcao(e, CURLOPT_USERAGENT, "PRAVEX") && opcao(e, CURLOPT_PROTOCOLS_STR, protocolos) &&
      opcao(e, CURLOPT_REDIR_PROTOCOLS_STR, protocolos) && opcao(e, CURLOPT_FOLLOWLOCATION, 1L) &&
      opcao(e, CURLOPT_MAXREDIRS, max_redirecionamentos) && opcao(e, CURLOPT_SSL_VERIFYPEER, 1L) &&
      opcao(e, CURLOPT_SSL_VERIFYHOST, 2L) && opcao(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) &&
      opcao(e, CURLOPT_ERRORBUFFER, t.erro_curl) && opcao(e, CURLOPT_HEADERFUNCTION, ao_cabecalho) &&
      opcao(e, CURLOPT_HEADERDATA, &t) && opcao(e, CURLOPT_WRITEFUNCTION, ao_corpo) &&
      opcao(e, CURLOPT_WRITEDATA, &t) && opcao(e, CURLOPT_PREREQFUNCTION, ao_conectar) &&
      opcao(e, CURLOPT_PREREQDATA, &t) && opcao(e, CURLOPT_BUFFERSIZE, static_cast<long>(buffer_corpo)) &&
      opcao(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<uint32_t>(tempo_ms, 1)));
  if (!pedido_ok) return std::unexpected(std::string("WinHttpOpenRequest falhou"));
  if (!t.ca_extra.empty()) {
    // The callback edits the store, so it must not be a cached, shared one.
    if (!opcao(e, CURLOPT_SSL_CTX_FUNCTION, ao_criar_tls) || !opcao(e, CURLOPT_SSL_CTX_DATA, &t) ||
        !opcao(e, CURLOPT_CA_CACHE_TIMEOUT, 0L))
      return std::unexpected(std::string("WinHttpOpenRequest falhou"));
  }

  // A header that cannot be sent as given is skipped, as a failed add is.
  for (const auto& [nome, valor] : cabecalhos) {
    if (!token_valido(nome) || !sem_quebra(valor)) continue;
    // "Name;" is libcurl's spelling of a header with an empty value.
    const auto linha = valor.empty() ? nome + ";" : fmt::format("{}: {}", nome, valor);
    if (auto* l = curl().slist_append(t.lista, linha.c_str())) t.lista = l;
  }
  if (t.lista && !opcao(e, CURLOPT_HTTPHEADER, t.lista))
    return std::unexpected(std::string("WinHttpOpenRequest falhou"));

  if (curl().multi_add_handle(t.multi, t.easy) != CURLM_OK)
    return std::unexpected(std::string("WinHttpOpenRequest falhou"));
  if (auto ok = conduzir(t, [&] { return t.cabecalhos_prontos; }); !ok) return std::unexpected(ok.error());
  if (!t.cabecalhos_prontos && t.resultado != CURLE_OK) return std::unexpected(texto_curl(t.resultado, t));

  long status = 0;
  if (curl().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0 || status > 999)
    return std::unexpected(std::string("O servidor não informou o status da resposta"));
  r.status = static_cast<uint32_t>(status);
  curl_off_t tamanho = -1;
  if (curl().easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho) == CURLE_OK && tamanho > 0)
    r.tamanho = static_cast<uint64_t>(tamanho);
  return r;
}

std::expected<std::size_t, std::string> ler_dados(RespostaHttp& resposta, std::span<char> destino) {
  if (!resposta.pedido) return std::unexpected(std::string("a resposta já foi fechada"));
  auto& t = *resposta.pedido;
  if (t.erro) return std::unexpected(*t.erro);
  if (destino.empty()) return 0;
  if (t.fim_total && Clock::now() >= *t.fim_total) {
    t.erro = texto_tempo_esgotado();
    return std::unexpected(*t.erro);
  }
  if (t.disponivel() == 0 && !t.terminado) {
    if (t.pausado) {
      t.pausado = false;
      curl().easy_pause(t.easy, CURLPAUSE_CONT);
    }
    if (auto ok = conduzir(t, [&] { return t.disponivel() > 0; }); !ok) {
      t.erro = ok.error();
      return std::unexpected(ok.error());
    }
  }
  if (t.disponivel() > 0) {
    const auto n = std::min(destino.size(), t.disponivel());
    std::memcpy(destino.data(), t.pendente.data() + t.lido, n);
    t.lido += n;
    return n;
  }
  if (t.resultado != CURLE_OK) return std::unexpected(texto_curl(t.resultado, t));
  return 0;
}

std::expected<std::string, std::string> ler_corpo(RespostaHttp resposta, uint64_t limite) {
  const auto grande = [&] { return std::unexpected(fmt::format("resposta grande demais (mais de {} bytes)", limite)); };
  if (resposta.tamanho > limite) return grande();
  std::string corpo;
  std::string buffer(buffer_corpo, '\0');
  for (;;) {
    auto n = ler_dados(resposta, buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    if (corpo.size() + *n > limite) return grande();
    corpo.append(buffer.data(), *n);
  }
  return corpo;
}

void fechar(RespostaHttp& resposta) { resposta.pedido.reset(); }

}  // namespace http
