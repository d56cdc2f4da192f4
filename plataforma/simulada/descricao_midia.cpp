/*
 * Turns JSON descriptions into simulated media sessions and into a tree of windows with their
 * automation elements, and builds a default media description. The member readers check types and
 * name the exact path of a wrong value in the error, and callers pass the first error straight up.
 * Both loaders clear the old contents before reading the entries and apply each one as it is read,
 * so an error midway leaves the earlier entries in place.
 */
#include "plataforma/simulada/descricao_midia.h"

#include <cmath>

#include "nucleo/comum/base64.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/imagem/codificar_jpeg.h"

namespace plataforma::simulada {
namespace {

using Json = nlohmann::json;
using Resultado = std::expected<void, std::string>;

constexpr double ticks_por_segundo = 10'000'000.0;

// Completes a sentence, so o_que must fit after "deve ser": "midia" and "um objeto" give "midia"
// deve ser um objeto.
Resultado erro(const std::string& onde, const std::string& o_que) {
  return std::unexpected("\"" + onde + "\" deve ser " + o_que + ".");
}

// Reads an optional member of the given kind into `destino`.
template <typename T>
Resultado membro(const Json& o, const char* chave, const std::string& onde, T& destino) {
  // A missing key is a success that leaves destino alone, so callers set the default beforehand.
  auto it = o.find(chave);
  if (it == o.end()) return {};
  const std::string nome = onde + "." + chave;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return erro(nome, "verdadeiro ou falso");
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) return erro(nome, "um texto");
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!it->is_number()) return erro(nome, "um número");
  } else {
    // Accepts signed and unsigned integers but no fractions; a narrower range is left to the
    // caller to check.
    if (!it->is_number_integer()) return erro(nome, "um inteiro");
  }
  destino = it->get<T>();
  return {};
}

template <typename T>
Resultado membro_opcional(const Json& o, const char* chave, const std::string& onde, std::optional<T>& destino) {
  auto it = o.find(chave);
  if (it == o.end()) return {};
  // Null clears the value, while a missing key keeps the default already in destino.
  if (it->is_null()) {
    destino.reset();
    return {};
  }
  // Read into a temporary so that a value of the wrong type leaves destino unchanged.
  T v{};
  if (auto r = membro(o, chave, onde, v); !r) return r;
  destino = v;
  return {};
}

// Rounds to the nearest tick instead of cutting off: 42.0 s becomes 420,000,000.
int64_t ticks(double segundos) { return numeros::saturar<int64_t>(std::round(segundos * ticks_por_segundo)); }

Resultado sessao(MidiaSimulada& midia, const Json& s, const std::string& onde) {
  if (!s.is_object()) return erro(onde, "um objeto");
  DadosSessaoSimulada d;
  // Each later read runs only while r holds success, so the first error is the one reported.
  Resultado r = membro_opcional(s, "app", onde, d.app);
  if (r) r = membro_opcional(s, "titulo", onde, d.titulo);
  if (r) r = membro_opcional(s, "artista", onde, d.artista);
  bool tocando = true;
  if (r) r = membro(s, "tocando", onde, tocando);
  // Derived from "tocando" first; an explicit "status" read next overrides it, and a null one
  // leaves the session without a status.
  d.status = tocando ? status_tocando : 5;
  if (r) r = membro_opcional(s, "status", onde, d.status);
  if (r) r = membro_opcional(s, "taxa", onde, d.taxa);
  double inicio = 0, duracao = 0, posicao = 0;
  if (r) r = membro(s, "inicio", onde, inicio);
  if (r) r = membro(s, "duracao", onde, duracao);
  if (r) r = membro(s, "posicao", onde, posicao);
  if (r) r = membro_opcional(s, "proxima", onde, d.pode_proxima);
  if (r) r = membro_opcional(s, "anterior", onde, d.pode_anterior);
  if (r) r = membro_opcional(s, "buscar", onde, d.pode_posicao);
  if (r) r = membro(s, "controles", onde, d.tem_controles);
  if (!r) return r;
  if (auto c = s.find("capa"); c != s.end() && !c->is_null()) {
    // A value that is not text and text that does not decode both end as nullopt and share one
    // error.
    auto bytes = c->is_string() ? base64::decodificar(c->get<std::string>()) : std::nullopt;
    if (!bytes) return erro(onde + ".capa", "os bytes da imagem em Base64");
    d.capa = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
  }
  d.inicio = ticks(inicio);
  // Duration and position in the description are relative to the start, but are stored as absolute
  // points. With inicio 10, duracao 215 and posicao 42, fim is 2,250,000,000 ticks and posicao
  // 520,000,000.
  d.fim = ticks(inicio + duracao);
  d.posicao = ticks(inicio + posicao);
  // The position was read just now, as a player reports it.
  d.atualizado_em = midia.agora();
  midia.adicionar(std::move(d));
  return {};
}

// Adds one window, then calls itself for its children; a mae of 0 makes it a top-level window.
Resultado janela(JanelasSimuladas& janelas, AutomacaoSimulada& automacao, const Json& j, const std::string& onde,
                 Janela mae) {
  if (!j.is_object()) return erro(onde, "um objeto");
  DadosJanela d;
  // Read in 64 bits so the range test sees the real number: a pid of 4294967296 is refused instead
  // of being cut to 0.
  int64_t id = 0, pid = 0;
  Resultado r = membro(j, "id", onde, id);
  if (r) r = membro(j, "titulo", onde, d.titulo);
  if (r) r = membro(j, "classe", onde, d.classe);
  if (r) r = membro(j, "visivel", onde, d.visivel);
  if (r) r = membro(j, "minimizada", onde, d.minimizada);
  if (r) r = membro(j, "pendurada", onde, d.pendurada);
  if (r) r = membro(j, "pid", onde, pid);
  if (r) r = membro_opcional(j, "exe", onde, d.exe);
  if (!r) return r;
  if (id < 0 || pid < 0 || pid > int64_t(UINT32_MAX)) return erro(onde, "ter \"id\" e \"pid\" positivos");
  d.pid = uint32_t(pid);
  if (auto a = j.find("area"); a != j.end()) {
    // The type test precedes get, which throws on values that are not numbers, and the limits are
    // tested before narrowing to 32 bits.
    if (!a->is_array() || a->size() != 4 || !std::all_of(a->begin(), a->end(), [](const Json& v) {
          return v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
        }))
      return erro(onde + ".area", "[esquerda, topo, direita, baixo]");
    d.area = {(*a)[0].get<int32_t>(), (*a)[1].get<int32_t>(), (*a)[2].get<int32_t>(), (*a)[3].get<int32_t>()};
  }
  // The window has to be added before its children and elements are read, because they are
  // attached to the handle returned here.
  const Janela h =
      mae ? janelas.adicionar_filha(mae, std::move(d), Janela(id)) : janelas.adicionar(std::move(d), Janela(id));
  if (auto f = j.find("filhas"); f != j.end()) {
    if (!f->is_array()) return erro(onde + ".filhas", "uma lista");
    for (size_t i = 0; i < f->size(); ++i)
      if (auto rf = janela(janelas, automacao, (*f)[i], onde + ".filhas[" + std::to_string(i) + "]", h); !rf) return rf;
  }
  if (auto e = j.find("elementos"); e != j.end()) {
    if (!e->is_array()) return erro(onde + ".elementos", "uma lista");
    std::vector<DadosElemento> elementos;
    for (size_t i = 0; i < e->size(); ++i) {
      const Json& el = (*e)[i];
      const std::string aqui = onde + ".elementos[" + std::to_string(i) + "]";
      if (!el.is_object()) return erro(aqui, "um objeto");
      DadosElemento de;
      // An element without "tipo" counts as a button.
      std::string tipo = "botao";
      Resultado re = membro(el, "tipo", aqui, tipo);
      if (re) re = membro_opcional(el, "nome", aqui, de.nome);
      if (re) re = membro(el, "invocavel", aqui, de.invocavel);
      if (!re) return re;
      if (tipo == "botao")
        de.tipo = TipoControle::botao;
      else if (tipo == "link")
        de.tipo = TipoControle::hiperlink;
      else
        return erro(aqui + ".tipo", "\"botao\" ou \"link\"");
      elementos.push_back(std::move(de));
    }
    automacao.definir_elementos(h, std::move(elementos));
  }
  return {};
}

}  // namespace

Resultado carregar_midia(MidiaSimulada& midia, const Json& d) {
  if (!d.is_object()) return erro("midia", "um objeto");
  bool disponivel = true;
  if (auto r = membro(d, "disponivel", "midia", disponivel); !r) return r;
  midia.definir_disponivel(disponivel);
  midia.limpar();
  if (auto s = d.find("sessoes"); s != d.end()) {
    if (!s->is_array()) return erro("midia.sessoes", "uma lista");
    for (size_t i = 0; i < s->size(); ++i)
      if (auto r = sessao(midia, (*s)[i], "midia.sessoes[" + std::to_string(i) + "]"); !r) return r;
  }
  if (auto a = d.find("atual"); a != d.end() && !a->is_null()) {
    // Taken after the sessions are added, since "atual" is an index into this list. With one
    // session only 0 is accepted; with none, any number is refused.
    const auto todas = midia.todas();
    if (!a->is_number_integer() || a->get<int64_t>() < 0 || a->get<uint64_t>() >= todas.size())
      return erro("midia.atual", "a posição de uma das sessões");
    midia.definir_atual(todas[a->get<size_t>()]);
  }
  return {};
}

Resultado carregar_janelas(JanelasSimuladas& janelas, AutomacaoSimulada& automacao, const Json& d) {
  if (!d.is_array()) return erro("janelas", "uma lista");
  janelas.limpar();
  // Elements are stored by window handle, so those of the old windows must go along with them.
  automacao.limpar();
  for (size_t i = 0; i < d.size(); ++i)
    if (auto r = janela(janelas, automacao, d[i], "janelas[" + std::to_string(i) + "]", 0); !r) return r;
  return {};
}

// The result has the shape that carregar_midia reads, with a single session chosen as the current
// one.
Json midia_padrao() {
  // A 160 x 160 cover: a diagonal gradient with a lighter disc in the middle.
  constexpr uint32_t lado = 160;
  std::vector<uint8_t> rgb(lado * lado * 3);
  for (uint32_t y = 0; y < lado; ++y)
    for (uint32_t x = 0; x < lado; ++x) {
      uint8_t* p = &rgb[(y * lado + x) * 3];
      // 79.5 is the midpoint of pixels 0 to 159, which centres the disc.
      const double dx = x - 79.5, dy = y - 79.5;
      const bool disco = dx * dx + dy * dy < 40.0 * 40.0;
      // The sums stay within a byte, so the casts do not wrap: the highest possible blue is 120 +
      // 99 + 30 = 249.
      p[0] = uint8_t(40 + (x + y) * 60 / (2 * lado) + (disco ? 120 : 0));
      p[1] = uint8_t(20 + y * 90 / lado + (disco ? 100 : 0));
      p[2] = uint8_t(120 + x * 100 / lado + (disco ? 30 : 0));
    }
  const auto jpeg = imagem::codificar_jpeg(rgb, lado, lado, 85);
  Json sessao = {{"app", "Spotify.exe"},
                 {"titulo", "Manhã de Domingo"},
                 {"artista", "Trio Simulado"},
                 {"tocando", true},
                 {"duracao", 215.0},
                 {"posicao", 42.0},
                 {"proxima", true},
                 {"anterior", true},
                 {"buscar", true}};
  // If encoding fails the key is left out, and the session loads without a cover.
  if (jpeg) sessao["capa"] = base64::codificar(*jpeg);
  return {{"disponivel", true}, {"sessoes", Json::array({sessao})}, {"atual", 0}};
}

}  // namespace plataforma::simulada
