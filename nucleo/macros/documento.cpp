/*
 * Reads macros.json and rebuilds each entry in one canonical shape. `carregar` parses the file and
 * passes every entry to `macro_canonica`, which checks its actions through `validar_acao_ref`,
 * `validar_acao` and `params_da_acao`, fills in defaults and makes missing ids. Failures travel
 * back as texts for the user: a bad action rejects its macro, and a bad macro is reported while
 * the others load. Results are built from known keys, so unknown ones are dropped except inside
 * `config`. The only lasting state is the pair of per-thread keys in `gerar_id`.
 */
#include "nucleo/macros/documento.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>

#include "nucleo/canais/alvo.h"
#include "nucleo/comum/aparar.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/siphash.h"
#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"

namespace macros {

namespace {

using json::Valor;

// A macros.json larger than this is not a hand-made list of 50 macros.
constexpr uint64_t max_bytes_arquivo = 8 * 1024 * 1024;
constexpr std::size_t max_nome = 40;
constexpr std::size_t max_descricao = 120;
// Lengths of generated ids, in hexadecimal digits. An id already present in the entry keeps its
// own length.
constexpr std::size_t tamanho_id_macro = 12;
constexpr std::size_t tamanho_id_acao = 10;

// Used when the icon is missing, is not a text or is not in the list below.
constexpr std::string_view icone_padrao = "\uE945";
constexpr std::array<std::string_view, 8> icones = {"\uE945", "\uE768", "\uE767", "\uE720",
                                                    "\uE7F3", "\uE8D6", "\uE7FC", "\uE734"};
// `params_da_acao` tests for all of these but the last and treats what remains as "ativar_janela".
// A type added here without a branch there would be checked as a window action.
constexpr std::array<std::string_view, 10> tipos = {"teclas",      "segurar", "soltar",  "midia",     "volume",
                                                    "dispositivo", "esperar", "repetir", "abrir_app", "ativar_janela"};
constexpr std::array<std::string_view, 8> comandos_midia = {"tocar_pausar", "tocar",       "pausar",       "proxima",
                                                            "anterior",     "volume_mais", "volume_menos", "mudo"};
constexpr std::array<std::string_view, 6> acoes_volume = {"definir", "aumentar", "diminuir",
                                                          "mutar",   "desmutar", "alternar_mudo"};
// Shift, Ctrl, Alt, both Windows keys, and the left/right Shift, Ctrl, Alt.
constexpr std::array<int64_t, 11> vks_modificadores = {16, 17, 18, 91, 92, 160, 161, 162, 163, 164, 165};

template <std::size_t N>
bool um_de(const std::array<std::string_view, N>& lista, std::string_view s) {
  return std::find(lista.begin(), lista.end(), s) != lista.end();
}

// The member when `obj` is a non-empty object, so that an empty or missing
// `params` gives every parameter its default.
const Valor* param(const Valor& params, std::string_view chave) { return json::membro(params, chave); }

// The result may point at `padrao`, which must outlive it; callers therefore keep the default in a
// named local. Only a null pointer is replaced, so a value of the wrong type still reaches the
// check that refuses it.
const Valor* ou(const Valor* v, const Valor& padrao) { return v ? v : &padrao; }

// Does not convert: a number or a boolean gives none, not its text.
std::optional<std::string> texto_exato(const Valor* v) {
  if (v && v->is_string()) return v->get<std::string>();
  return std::nullopt;
}

bool termina_com(std::string_view s, std::string_view fim) {
  return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

// The four channels are accepted by their exact names, whatever the table says of their type.
bool alvo_volume_valido(std::string_view alvo) {
  if (canais::dados_tipo(canais::ler_alvo(alvo).tipo).em_macro) return true;
  return alvo == "canal:1" || alvo == "canal:2" || alvo == "canal:3" || alvo == "canal:4";
}

std::expected<Valor, std::string> params_tecla(const Valor& p) {
  const Valor* vk = param(p, "vk");
  // A missing or zero `vk` means that no key was chosen, and gets this request instead of the
  // range message below.
  if (!json::verdadeiro(vk)) return std::unexpected("clique na caixa e aperte a tecla ou a combinação");
  auto n = numero_no_intervalo(vk, 1, 254, "tecla");
  if (!n) return std::unexpected(n.error());
  // These codes lie within 1..254 but cannot be the main key; they belong in `mods`.
  if (std::find(vks_modificadores.begin(), vks_modificadores.end(), *n) != vks_modificadores.end())
    return std::unexpected("escolha uma tecla além de Ctrl/Alt/Shift/Win");
  // Here `mods` must be a list of names. A number gives an empty list, unlike in
  // `atalho_canonico`, which also accepts a bit mask.
  return Valor{{"vk", *n}, {"mods", canonizar_mods(param(p, "mods"))}};
}

// Expects `tipo` to be one of `tipos` already, as `validar_acao` ensures. `shell` may be null, and
// then only .exe and .lnk programs pass. The result holds just the parameters its type uses.
std::expected<Valor, std::string> params_da_acao(std::string_view tipo, const Valor& p, plataforma::Shell* shell) {
  if (tipo == "teclas" || tipo == "segurar" || tipo == "soltar") return params_tecla(p);
  if (tipo == "midia") {
    auto c = texto_exato(param(p, "comando"));
    if (!c || !um_de(comandos_midia, *c)) return std::unexpected("escolha um comando de mídia");
    return Valor{{"comando", *c}};
  }
  if (tipo == "volume") {
    const auto alvo = json::texto_se_verdadeiro(param(p, "alvo"));
    if (!alvo_volume_valido(alvo)) return std::unexpected("escolha o que vai ter o volume alterado");
    auto acao = texto_exato(param(p, "acao"));
    if (!acao || !um_de(acoes_volume, *acao)) return std::unexpected("escolha o que fazer com o volume");
    Valor r{{"alvo", alvo}, {"acao", *acao}};
    // Only these three need an amount, 10 when absent. For muting and unmuting a `valor` in the
    // input is dropped.
    if (*acao == "definir" || *acao == "aumentar" || *acao == "diminuir") {
      const Valor dez = 10;
      auto v = numero_no_intervalo(ou(param(p, "valor"), dez), 0, 100, "volume (%)");
      if (!v) return std::unexpected(v.error());
      r["valor"] = *v;
    }
    return r;
  }
  if (tipo == "dispositivo") {
    auto fluxo = texto_exato(param(p, "fluxo"));
    const Valor* id = param(p, "id");
    // The id is required but not looked up, so a device that is absent now does not reject the
    // macro.
    if (!fluxo || (*fluxo != "saida" && *fluxo != "entrada") || !json::verdadeiro(id))
      return std::unexpected("escolha o dispositivo de áudio");
    return Valor{
        {"fluxo", *fluxo}, {"id", json::texto_valor(id)}, {"nome", json::texto_se_verdadeiro(param(p, "nome"))}};
  }
  if (tipo == "esperar") {
    const Valor padrao = 500;
    auto ms = numero_no_intervalo(ou(param(p, "ms"), padrao), 1, 60000, "espera (ms)");
    if (!ms) return std::unexpected(ms.error());
    return Valor{{"ms", *ms}};
  }
  if (tipo == "repetir") {
    const Valor um = 1, dois = 2;
    // Only the range is checked here. Whether that many actions come before this one depends on
    // its place in the list, which `macro_canonica` checks.
    auto quantas = numero_no_intervalo(ou(param(p, "quantas"), um), 1, 200, "quantas ações");
    if (!quantas) return std::unexpected(quantas.error());
    auto vezes = numero_no_intervalo(ou(param(p, "vezes"), dois), 1, 100, "repetições");
    if (!vezes) return std::unexpected(vezes.error());
    return Valor{{"quantas", *quantas}, {"vezes", *vezes}};
  }
  if (tipo == "abrir_app") {
    const auto caminho = json::texto_se_verdadeiro(param(p, "caminho"));
    // The lower-case copy serves the suffix test alone; the path is stored as it was written.
    const auto minusculo = utf::minusculas(caminho);
    // Where the system starts programs by other names too (a command, a
    // desktop entry), it says which it knows.
    if (!termina_com(minusculo, ".exe") && !termina_com(minusculo, ".lnk") &&
        !(shell && !caminho.empty() && shell->programa_disponivel(caminho)))
      return std::unexpected("escolha um programa (.exe) ou atalho (.lnk)");
    return Valor{{"caminho", caminho}};
  }
  // ativar_janela
  const auto exe = utf::minusculas(json::texto_se_verdadeiro(param(p, "exe")));
  if (exe.empty()) return std::unexpected("escolha o aplicativo");
  auto nome = json::texto_se_verdadeiro(param(p, "nome"));
  // Without a display name the lower-case executable name is shown.
  return Valor{{"exe", exe}, {"nome", nome.empty() ? exe : nome}};
}

// A text field of the macro: trimmed and cut to `max` characters.
std::string texto_aparado(const Valor& entrada, std::string_view chave, std::size_t max) {
  return utf::prefixo_caracteres(comum::aparar(json::texto_se_verdadeiro(json::membro(entrada, chave))), max);
}

// An unusable shortcut becomes null and does not reject the macro.
Valor atalho_canonico(const Valor* a) {
  if (!a) return nullptr;
  if (!json::verdadeiro(a)) return *a;  // false, 0, "", [], {} stay as they are
  if (!a->is_object()) return nullptr;
  const Valor* vk = json::membro(*a, "vk");
  auto n = vk ? inteiro_de_valor(*vk) : std::nullopt;
  // `vk` only has to be a non-zero integer here; the range and the modifier list of `params_tecla`
  // are not applied.
  if (!n || *n == 0) return nullptr;
  return Valor{{"vk", *n},
               {"mods", canonizar_mods(json::membro(*a, "mods"), true)},
               {"texto", json::texto_se_verdadeiro(json::membro(*a, "texto"))}};
}

// 0 to 4 are kept and anything else gives 0: a 7 or a text that is no number does not reject the
// macro.
int64_t botao_canonico(const Valor* b) {
  if (!json::verdadeiro(b)) return 0;
  auto n = inteiro_de_valor(*b);
  return n && *n >= 0 && *n <= 4 ? *n : 0;
}

std::expected<Valor, std::string> macro_canonica(const Valor& e, const std::string& agora, plataforma::Relogio& relogio,
                                                 plataforma::Shell* shell) {
  if (!e.is_object()) return std::unexpected("macro inválida");
  auto nome = texto_aparado(e, "nome", max_nome);
  // The name is trimmed first, so one made only of spaces is refused as well.
  if (nome.empty()) return std::unexpected("dê um nome para a macro");

  const Valor* lista = json::membro(e, "acoes");
  Valor acoes = Valor::array();
  // A missing `acoes`, or one that is not a list, gives a macro without actions and no error.
  if (json::verdadeiro(lista) && lista->is_array()) {
    // Tested on the input list, before any action is validated.
    if (lista->size() > max_acoes) return std::unexpected(fmt::format("no máximo {} ações por macro", max_acoes));
    for (const auto& a : *lista)
      if (auto r = validar_acao_ref(acoes, a, relogio, shell); !r) return std::unexpected(r.error());
  }
  // Runs after every action was validated, so each "repetir" is sure to have an integer `quantas`.
  for (std::size_t p = 0; p < acoes.size(); ++p) {
    const auto& a = acoes[p];
    if (a["tipo"] != "repetir") continue;
    const auto quantas = a["params"]["quantas"].get<int64_t>();
    // `p` is also the number of actions before this one. The third action has p = 2, so it may
    // repeat 1 or 2 actions and a 3 is refused. The message counts from 1.
    if (quantas > static_cast<int64_t>(p))
      return std::unexpected(fmt::format("ação {}: não há {} ações antes dela para repetir", p + 1, quantas));
  }

  const Valor* cfg_entrada = json::membro(e, "config");
  // The whole object is copied, so keys not known here survive; only `repeticoes` and `habilitada`
  // are normalised.
  Valor cfg = cfg_entrada && cfg_entrada->is_object() && !cfg_entrada->empty() ? *cfg_entrada : Valor::object();
  const Valor um = 1;
  auto repeticoes = numero_no_intervalo(ou(json::membro(cfg, "repeticoes"), um), 1, 100, "repetir a macro");
  if (!repeticoes) return std::unexpected(repeticoes.error());
  cfg["repeticoes"] = *repeticoes;
  const Valor* habilitada = json::membro(cfg, "habilitada");
  // A macro is enabled unless the file says otherwise: absence gives true, while false or 0 turns
  // it off.
  cfg["habilitada"] = habilitada ? json::verdadeiro(habilitada) : true;

  const Valor* icone_entrada = json::membro(e, "icone");
  std::string icone(icone_padrao);
  if (auto t = texto_exato(icone_entrada); t && um_de(icones, *t)) icone = *t;

  const Valor* id = json::membro(e, "id");
  const Valor* criada = json::membro(e, "criada");
  const Valor* alterada = json::membro(e, "alterada");
  // An id from the file is kept as text. Nothing writes the file back, so one generated here lasts
  // only until the next load.
  return Valor{{"id", json::verdadeiro(id) ? json::texto_valor(id) : gerar_id(relogio, tamanho_id_macro)},
               {"nome", nome},
               {"descricao", texto_aparado(e, "descricao", max_descricao)},
               {"icone", icone},
               {"acoes", std::move(acoes)},
               {"config", std::move(cfg)},
               {"atalho", atalho_canonico(json::membro(e, "atalho"))},
               {"botao", botao_canonico(json::membro(e, "botao"))},
               {"criada", json::verdadeiro(criada) ? json::texto_valor(criada) : agora},
               {"alterada", json::verdadeiro(alterada) ? json::texto_valor(alterada) : agora}};
}

// Collects where and why the parser stopped, without building a tree.
struct SaxErro : nlohmann::json_sax<Valor> {
  // Stays empty as long as the parser reports no error.
  std::optional<std::size_t> posicao;
  int id = 0;
  // Returning true from these callbacks tells the parser to go on; the values themselves are
  // ignored.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t posicao_erro, const std::string&, const nlohmann::detail::exception& ex) override {
    posicao = posicao_erro;
    id = ex.id;
    return false;
  }
};

// The parser's own messages are English: the user reads where and what, in
// Portuguese.
std::string erro_do_parser(std::string_view texto) {
  // This second parse happens only for a text that `json::ler` has refused, so files that load do
  // not pay for it.
  SaxErro sax;
  if (Valor::sax_parse(texto, &sax, nlohmann::json::input_format_t::json, false) || !sax.posicao)
    return "JSON aninhado demais";
  const std::size_t ate = std::min(*sax.posicao > 0 ? *sax.posicao - 1 : 0, texto.size());
  std::size_t linha = 1, inicio_linha = 0;
  for (std::size_t i = 0; i < ate; ++i)
    if (texto[i] == '\n') ++linha, inicio_linha = i + 1;
  constexpr int numero_grande_demais = 406;
  return fmt::format("{} na linha {}, coluna {}",
                     sax.id == numero_grande_demais ? "número grande demais" : "JSON inválido", linha,
                     ate - inicio_linha + 1);
}

Carregamento problema_do_arquivo(std::string texto) {
  Carregamento r;
  r.problemas.push_back("não foi possível ler as macros: " + texto);
  return r;
}

}  // namespace

// The one conversion behind every number of the file, so 5, "5" and true are all integers here.
// JSON numbers out of range are clamped to the nearest limit, while a text out of range gives
// none.
std::optional<int64_t> inteiro_de_valor(const Valor& v) {
  constexpr auto maior = std::numeric_limits<int64_t>::max();
  switch (v.type()) {
    case Valor::value_t::number_integer:
      return v.get<int64_t>();
    case Valor::value_t::number_unsigned: {
      const auto u = v.get<uint64_t>();
      return u > static_cast<uint64_t>(maior) ? maior : static_cast<int64_t>(u);
    }
    case Valor::value_t::number_float:
      return numeros::saturar<int64_t>(v.get<double>());
    case Valor::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    case Valor::value_t::string:
      break;
    default:
      return std::nullopt;
  }
  std::string s = comum::aparar(v.get_ref<const std::string&>());
  // Underscores are removed wherever they stand, so "1_000" is 1000.
  std::erase(s, '_');
  std::string_view d = s;
  bool negativo = false;
  if (!d.empty() && (d[0] == '+' || d[0] == '-')) {
    negativo = d[0] == '-';
    d.remove_prefix(1);
  }
  // Catches an empty text and a lone sign, which would otherwise pass the loop and count as 0.
  if (d.empty()) return std::nullopt;
  // Accumulated as a negative number, whose range is one larger.
  int64_t n = 0;
  constexpr auto menor = std::numeric_limits<int64_t>::min();
  for (char ch : d) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const int digito = ch - '0';
    // Tests before multiplying, as signed overflow is undefined. With n at -922337203685477580 a
    // digit 8 still fits and reaches the minimum; for a 9 the bound is -922337203685477579, and
    // the text is refused.
    if (n < (menor + digito) / 10) return std::nullopt;
    n = n * 10 - digito;
  }
  if (negativo) return n;
  // The minimum has no positive counterpart, so "9223372036854775808" without a minus is refused
  // instead of negated.
  if (n == menor) return std::nullopt;
  return -n;
}

// Both limits are allowed. A null `v` and a value that is no number give the same message, with
// `campo` naming the field for the user.
std::expected<int64_t, std::string> numero_no_intervalo(const Valor* v, int64_t minimo, int64_t maximo,
                                                        std::string_view campo) {
  auto n = v ? inteiro_de_valor(*v) : std::nullopt;
  if (!n) return std::unexpected(fmt::format("{}: precisa ser um número", campo));
  if (*n < minimo || *n > maximo)
    return std::unexpected(fmt::format("{}: use um valor entre {} e {}", campo, minimo, maximo));
  return *n;
}

// "canal:2" gives "2"; a target without the prefix comes back unchanged.
std::string sem_prefixo_canal(std::string_view alvo) {
  constexpr std::string_view prefixo = "canal:";
  return std::string(alvo.starts_with(prefixo) ? alvo.substr(prefixo.size()) : alvo);
}

// Walks the table of modifiers, not the input, so the result follows the table's order, holds each
// name once and leaves out unknown names. Two lists with the same keys in another order come out
// equal.
json::Valor canonizar_mods(const Valor* mods, bool aceitar_bits) {
  Valor r = Valor::array();
  if (mods && mods->is_array()) {
    for (const auto& m : modificadores)
      if (std::any_of(mods->begin(), mods->end(), [&](const Valor& x) { return x.is_string() && x == m.nome; }))
        r.push_back(m.nome);
  } else if (aceitar_bits && mods) {
    const auto n = inteiro_de_valor(*mods);
    // Zero and negative masks give an empty list, and bits outside the table are ignored.
    if (n && *n > 0)
      for (const auto& m : modificadores)
        if ((static_cast<uint64_t>(*n) & m.bit) != 0) r.push_back(m.nome);
  }
  return r;
}

// Bits are joined with OR, so a repeated name changes nothing; entries that are not texts or not
// in the table add nothing.
uint32_t bits_mods(const Valor& mods) {
  uint32_t bits = 0;
  if (!mods.is_array()) return 0;
  for (const auto& x : mods)
    for (const auto& m : modificadores)
      if (x.is_string() && x == m.nome) bits |= m.bit;
  return bits;
}

std::string gerar_id(plataforma::Relogio& relogio, std::size_t n) {
  // A randomly keyed hash of the wall clock: keys random per thread, the
  // first one advancing with every hasher, so two ids of one instant differ.
  thread_local std::array<uint64_t, 2> chaves = [] {
    std::random_device rd;
    auto palavra = [&] { return (static_cast<uint64_t>(rd()) << 32) | rd(); };
    return std::array<uint64_t, 2>{palavra(), palavra()};
  }();
  constexpr int64_t ticks_1601_a_1970 = 116'444'736'000'000'000;
  // Moves the clock from the 1601 epoch to 1970 in units of 100 nanoseconds. A clock set before
  // 1970 counts as 0, which keeps the unsigned conversions below meaningful.
  const int64_t ticks = std::max<int64_t>(0, relogio.ticks_desde_1601() - ticks_1601_a_1970);
  const uint64_t segundos = static_cast<uint64_t>(ticks / 10'000'000);
  // The rest is below ten million ticks, so the nanoseconds stay under 10^9 and fit 32 bits.
  const uint32_t nanos = static_cast<uint32_t>(ticks % 10'000'000) * 100;
  std::string r;
  while (r.size() < n) {
    comum::SipHash h(1, 3, chaves[0], chaves[1]);
    // Advanced on every round, so an id longer than 16 digits does not repeat the same block.
    ++chaves[0];
    std::array<uint8_t, 12> bytes{};
    // Seconds and nanoseconds are laid out lowest byte first, independent of the machine's byte
    // order.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(segundos >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(nanos >> (8 * i));
    h.escrever(bytes);
    // Padding with zeros makes each round exactly 16 digits. An id of 12 takes one round and is
    // cut afterwards.
    r += fmt::format("{:016x}", h.terminar());
  }
  r.resize(n);
  return r;
}

std::expected<json::Valor, std::string> validar_acao(const Valor& acao, plataforma::Relogio& relogio,
                                                     plataforma::Shell* shell) {
  if (!acao.is_object()) return std::unexpected("ação inválida");
  const Valor* tipo = json::membro(acao, "tipo");
  auto t = texto_exato(tipo);
  if (!t || !um_de(tipos, *t)) return std::unexpected("tipo de ação desconhecido: " + json::texto_valor(tipo));
  const Valor* p = json::membro(acao, "params");
  const Valor vazio = Valor::object();
  // Missing, empty and non-object `params` are treated alike, and the type decides what follows:
  // "esperar" becomes a wait of 500 ms, while "teclas" fails for want of a key.
  auto params = params_da_acao(*t, p && p->is_object() && !p->empty() ? *p : vazio, shell);
  if (!params) return std::unexpected(params.error());
  const Valor* id = json::membro(acao, "id");
  return Valor{{"id", json::verdadeiro(id) ? json::texto_valor(id) : gerar_id(relogio, tamanho_id_acao)},
               {"tipo", *t},
               {"params", *params}};
}

// Appends only after the action passed, so `destino` is unchanged on failure.
std::expected<void, std::string> validar_acao_ref(Valor& destino, const Valor& acao, plataforma::Relogio& relogio,
                                                  plataforma::Shell* shell) {
  auto a = validar_acao(acao, relogio, shell);
  if (!a) return std::unexpected(a.error());
  destino.push_back(std::move(*a));
  return {};
}

Carregamento carregar(plataforma::Arquivos& arquivos, plataforma::Relogio& relogio, const std::string& caminho,
                      plataforma::Shell* shell) {
  // Nothing writes macros.json: a file that cannot be read stays as it is,
  // and every start says why until the user mends it.
  auto bytes = arquivos.ler_documento(caminho, max_bytes_arquivo);
  // A missing file is the normal case of a user without macros, so it is told apart from other
  // read errors and reports no problem.
  if (!bytes && bytes.error().tipo == plataforma::ErroArquivo::nao_existe) return {};
  if (!bytes) return problema_do_arquivo(bytes.error().texto);
  std::string_view texto = *bytes;
  // Byte order marks are removed before parsing, so columns in an error message do not count them.
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  while (texto.starts_with(bom)) texto.remove_prefix(bom.size());
  auto doc = json::ler(texto);
  if (!doc) return problema_do_arquivo(erro_do_parser(texto));

  // The file may be the list itself or an object holding it under "macros". Valid JSON without
  // such a list gives no macros and no problem.
  const Valor* lista = doc->is_array() ? &*doc : json::membro(*doc, "macros");
  Carregamento r;
  if (!lista || !lista->is_array()) return r;
  // Taken once, so all macros of a load that lack dates get the same time.
  const auto agora = erros::carimbo_hora(relogio);
  // Counts entries, not accepted macros: a rejected one still uses up a place, and entries past
  // the limit are not examined.
  const std::size_t n = std::min(lista->size(), max_macros);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = (*lista)[i];
    auto m = macro_canonica(e, agora, relogio, shell);
    if (m) {
      r.macros.push_back(std::move(*m));
      continue;
    }
    const Valor* nome = json::membro(e, "nome");
    // The name is taken raw from the entry, because a rejected macro has no canonical form to read
    // it from.
    r.problemas.push_back(fmt::format("macro \"{}\" ignorada: {}", nome ? json::texto_valor(nome) : "?", m.error()));
  }
  return r;
}

}  // namespace macros
