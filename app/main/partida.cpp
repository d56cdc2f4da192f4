/*
 * Turns start-up text into plain values: a page index, alerts, numbers, key and value pairs, and
 * pointer events. The delimited texts are cut by one splitter, and their numbers go through
 * lenient readers that answer 0 for unreadable text, so one bad number does not spoil its
 * neighbours. The functions keep no state and touch no window, so they can be called in any order.
 */
#include "app/main/partida.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "nucleo/json/valores.h"
#include "nucleo/ui/paginas.h"

namespace app::main {

namespace {

// Empty pieces are kept: "a,,b" gives three, and an empty text gives one empty piece. The pieces
// are views into the text behind `t`, which must outlive them.
std::vector<std::string_view> dividir(std::string_view t, char sep) {
  std::vector<std::string_view> partes;
  std::size_t i = 0;
  while (true) {
    const std::size_t f = t.find(sep, i);
    partes.push_back(t.substr(i, f == std::string_view::npos ? std::string_view::npos : f - i));
    if (f == std::string_view::npos) break;
    i = f + 1;
  }
  return partes;
}

std::string_view aparar(std::string_view s) {
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && branco(s.front())) s.remove_prefix(1);
  while (!s.empty() && branco(s.back())) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a decimal int: " +7 " gives 7, while "7x", an empty text and a
// value too large for int give 0.
int inteiro_ou_zero(std::string_view s) {
  s = aparar(s);
  // std::from_chars accepts a minus sign but not a plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return (ec == std::errc() && p == s.data() + s.size() && !s.empty()) ? v : 0;
}

// A floating-point number, or 0 when the text is not one.
double real_ou_zero(std::string_view s) {
  // strtod needs a terminated text, which a view does not promise, hence the copy.
  const std::string t(aparar(s));
  if (t.empty()) return 0;
  char* fim = nullptr;
  const double v = std::strtod(t.c_str(), &fim);
  // Leftover characters and non-finite results are refused, so "3px", "inf" and "nan" give 0.
  return (fim == t.c_str() + t.size() && std::isfinite(v)) ? v : 0;
}

// Without a comma there is no point, but an unreadable coordinate still counts as 0: "12,a" gives
// (12, 0).
std::optional<std::pair<double, double>> ponto(std::string_view s) {
  const auto virgula = s.find(',');
  if (virgula == std::string_view::npos) return std::nullopt;
  return std::pair{real_ou_zero(s.substr(0, virgula)), real_ou_zero(s.substr(virgula + 1))};
}

std::string texto_ou_vazio(const json::Valor& o, const char* chave) {
  const json::Valor* v = json::membro(o, chave);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::optional<std::string> texto_se_houver(const json::Valor& o, const char* chave) {
  const json::Valor* v = json::membro(o, chave);
  if (v && v->is_string()) return v->get<std::string>();
  return std::nullopt;
}

}  // namespace

std::optional<int> pagina_do_argumento(const std::vector<std::string>& argumentos) {
  constexpr std::string_view prefixo = "--pagina=";
  std::optional<std::string> valor;
  // A later argument replaces an earlier one before the key is looked up, so an unknown key in the
  // last gives nothing even if an earlier one was valid.
  for (const auto& a : argumentos)
    if (a.size() >= prefixo.size() && a.compare(0, prefixo.size(), prefixo) == 0) valor = a.substr(prefixo.size());
  if (!valor) return std::nullopt;
  const auto pagina = ui::pagina_da_chave(*valor);
  if (!pagina) return std::nullopt;
  return ui::numero(*pagina);
}

std::optional<std::vector<controlador::Alerta>> alertas_de_teste(std::string_view texto, double agora) {
  auto lido = json::ler(texto);
  if (!lido || !lido->is_array()) return std::nullopt;
  std::vector<controlador::Alerta> alertas;
  for (const auto& e : *lido) {
    controlador::Alerta a;
    a.id = texto_ou_vazio(e, "id");
    a.tipo = texto_ou_vazio(e, "tipo");
    a.titulo = texto_ou_vazio(e, "titulo");
    a.texto = texto_ou_vazio(e, "texto");
    a.acao = texto_se_houver(e, "acao");
    a.rotulo = texto_se_houver(e, "rotulo");
    const json::Valor* ha = json::membro(e, "ha");
    // With `agora` at 1000 and `ha` at 60 the alert's time is 940; a missing or non-numeric `ha`
    // dates it at `agora`.
    a.hora = agora - (ha && ha->is_number() ? ha->get<double>() : 0.0);
    alertas.push_back(std::move(a));
  }
  return alertas;
}

std::array<int, 3> numeros_abrir(std::string_view texto) {
  std::array<int, 3> n{};
  const auto partes = dividir(texto, ',');
  // Pieces past the third are ignored and absent ones keep their initial zero: "2,x" gives {2, 0,
  // 0}.
  for (std::size_t i = 0; i < n.size() && i < partes.size(); ++i) n[i] = inteiro_ou_zero(partes[i]);
  return n;
}

std::vector<std::pair<std::string, std::string>> acoes_teste(std::string_view texto) {
  std::vector<std::pair<std::string, std::string>> r;
  for (auto peca : dividir(texto, ';')) {
    // The first "=" divides, so "a=b=c" gives the key "a" and the value "b=c".
    const auto igual = peca.find('=');
    if (igual == std::string_view::npos) continue;
    r.emplace_back(std::string(peca.substr(0, igual)), std::string(peca.substr(igual + 1)));
  }
  return r;
}

// Pieces are separated by semicolons. "10,20?" just moves there; "10,20" moves, presses, moves to
// the same spot and releases; "10,20>30,40" presses at the first point and releases at the second;
// "10,20~30,40" does the same but leaves the button held.
std::vector<EventoPonteiro> eventos_clique(std::string_view texto) {
  using T = EventoPonteiro::Tipo;
  std::vector<EventoPonteiro> r;
  for (auto seg : dividir(texto, ';')) {
    if (!seg.empty() && seg.back() == '?') {
      if (auto p = ponto(seg.substr(0, seg.size() - 1))) r.push_back({T::mover, p->first, p->second});
      continue;
    }
    const auto corte = seg.find_first_of(">~");
    const auto inicio = ponto(corte == std::string_view::npos ? seg : seg.substr(0, corte));
    const auto fim = ponto(corte == std::string_view::npos ? seg : seg.substr(corte + 1));
    // Both points are checked before anything is added, so "10,20>x" adds no events instead of a
    // press without its end.
    if (!inicio || !fim) continue;
    r.push_back({T::mover, inicio->first, inicio->second});
    r.push_back({T::pressionar, inicio->first, inicio->second});
    r.push_back({T::mover, fim->first, fim->second});
    if (seg.find('~') == std::string_view::npos) r.push_back({T::soltar, fim->first, fim->second});
  }
  return r;
}

}  // namespace app::main
