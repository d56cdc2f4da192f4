/*
 * Animates the settings page's widget preview. quadro_previa measures time since its first frame,
 * takes the cached settings or reads them from disk, builds a made-up audio state around the
 * session's titles, and hands it all to a drawing callable whose result goes to the window. The
 * clock, settings and render cache live in tela.previa between frames, the decoded cover beside it
 * in tela. Tables of key, type and default supply both the defaults and the checks for the two
 * documents.
 */
#include "app/main/previa_widget.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "app/main/roda.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/comum/pasta_dados.h"
#include "nucleo/comum/utf.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/erros/registro.h"
#include "nucleo/imagem/decodificar.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/estado.h"
#include "nucleo/widget/perf.h"

namespace app::main {

namespace {

enum class Tipo { logico, texto, numero, inteiro, inteiro_ou_nulo };

struct Campo {
  std::string_view chave;
  Tipo tipo;
  json::Valor padrao;
};

// In the records' field order, which the array form follows.
const std::vector<Campo>& campos_widget() {
  // Add new rows at the end: one put in the middle shifts the later ones, and an array saved
  // earlier would load under the wrong keys. Index 2 is `pos`, so [true, false, "dir"] sets `pos`
  // to "dir".
  static const std::vector<Campo> c = {
      {"ligado", Tipo::logico, false},
      {"letra", Tipo::logico, false},
      {"pos", Tipo::texto, "esq"},
      {"tam", Tipo::numero, 100},
      {"travado", Tipo::logico, false},
      {"x", Tipo::inteiro_ou_nulo, nullptr},
      {"y", Tipo::inteiro_ou_nulo, nullptr},
      {"canto", Tipo::texto, "livre"},
      {"opac", Tipo::numero, 100},
      {"estilo", Tipo::texto, "barras"},
      {"cor", Tipo::texto, "#c77bff"},
      {"qtd", Tipo::numero, 120},
      {"esp", Tipo::numero, 100},
      {"alt", Tipo::numero, 100},
      {"giro", Tipo::numero, 30},
      {"brilho", Tipo::numero, 60},
      {"ondas", Tipo::logico, true},
      {"capa", Tipo::logico, true},
      {"forma", Tipo::texto, "redonda"},
      {"gira", Tipo::logico, false},
      {"sombra", Tipo::numero, 70},
      {"titulo", Tipo::logico, false},
      {"pausa", Tipo::texto, "vu"},
      {"fps", Tipo::numero, 45},
      {"coberto", Tipo::logico, true},
      {"movido", Tipo::logico, false},
      {"em_cima", Tipo::logico, false},
  };
  return c;
}

const std::vector<Campo>& campos_letra() {
  static const std::vector<Campo> c = {
      {"fonte", Tipo::texto, "Inter"}, {"tam", Tipo::numero, 100},   {"caixa", Tipo::logico, false},
      {"cor", Tipo::texto, "#ffffff"}, {"sombra", Tipo::numero, 50}, {"anim", Tipo::texto, "palavra"},
      {"adiantar", Tipo::numero, 100}, {"v", Tipo::inteiro, 0},
  };
  return c;
}

json::Valor padroes(const std::vector<Campo>& campos) {
  json::Valor r = json::Valor::object();
  for (const auto& c : campos) r[std::string(c.chave)] = c.padrao;
  return r;
}

bool do_tipo(const json::Valor& v, Tipo t) {
  switch (t) {
    case Tipo::logico:
      return v.is_boolean();
    case Tipo::texto:
      return v.is_string();
    case Tipo::numero:
      return v.is_number();
    case Tipo::inteiro:
      return v.is_number_integer();
    case Tipo::inteiro_ou_nulo:
      return v.is_null() || v.is_number_integer();
  }
  return false;
}

// Whether the top-level object repeats a key (the parsed value keeps only one).
bool chave_repetida(const std::string& texto) {
  std::set<std::string> vistas;
  bool repetida = false;
  const json::Valor lido = json::Valor::parse(
      texto,
      [&](int profundidade, json::Valor::parse_event_t ev, json::Valor& v) {
        // Keys of the root object arrive at depth 1, and a failed insert means a repeat.
        // {"x":1,"x":2} gives true; {"a":{"x":1},"x":2} gives false, as the inner x is at depth 2.
        if (ev == json::Valor::parse_event_t::key && profundidade == 1 && !vistas.insert(v.get<std::string>()).second)
          repetida = true;
        return true;
      },
      false);
  (void)lido;
  return repetida;
}

json::Valor ler_documento(const plataforma::Sistema& s, std::string_view nome, const std::vector<Campo>& campos) {
  json::Valor r = padroes(campos);
  const auto texto = s.arquivos->ler(caminho::juntar(comum::pasta_dados(*s.ambiente), nome));
  if (!texto) return r;
  const auto lido = json::ler(*texto);
  if (!lido) return r;
  // Values go into a copy, so a bad field found halfway returns r with its defaults intact, not a
  // mix.
  json::Valor novo = r;
  if (lido->is_object()) {
    if (chave_repetida(*texto)) return r;
    for (const auto& c : campos) {
      const auto it = lido->find(std::string(c.chave));
      if (it == lido->end()) continue;
      if (!do_tipo(*it, c.tipo)) return r;
      novo[std::string(c.chave)] = *it;
    }
    return novo;
  }
  if (lido->is_array()) {
    // Must precede the loop, which indexes campos by array position. A shorter array is accepted
    // and its missing tail keeps the defaults.
    if (lido->size() > campos.size()) return r;
    for (std::size_t i = 0; i < lido->size(); ++i) {
      if (!do_tipo((*lido)[i], campos[i].tipo)) return r;
      novo[std::string(campos[i].chave)] = (*lido)[i];
    }
    return novo;
  }
  return r;
}

constexpr int barras_amostra = 60;
constexpr double limite_quadro_ms = 300;

double segundos(plataforma::Instante a) { return static_cast<double>(a.segundos) + static_cast<double>(a.nanos) / 1e9; }

}  // namespace

AjustesPrevia padrao_ajustes_previa() { return {padroes(campos_widget()), padroes(campos_letra())}; }

AjustesPrevia ler_ajustes_widget_letra(const plataforma::Sistema& s) {
  return {ler_documento(s, "widget.json", campos_widget()), ler_documento(s, "letra.json", campos_letra())};
}

AmostraWidget amostra_widget(double t, const std::string& titulo, const std::string& artista, uint64_t capa_id) {
  AmostraWidget a;
  a.titulo = titulo.empty() ? "Nome da música" : titulo;
  a.artista = artista.empty() ? "Artista" : artista;
  a.tocando = true;
  a.barras.resize(barras_amostra);
  // The waves add at most 0.5 either way to the 0.35 base, so bars stay between 0 and 0.85; a sum
  // down to -0.15 is cut to 0.
  for (int j = 0; j < barras_amostra; ++j)
    a.barras[j] = std::max(0.0, 0.35 + 0.3 * std::sin(0.22 * j + 4 * t) + 0.2 * std::sin(0.09 * j - 2.3 * t));
  a.grave = std::fmod(t, 0.9) < 0.1 ? 0.7 : 0.05;  // one beat every 0.9 s
  // A four-second song that loops: t = 9.5 gives pos 1.5.
  a.pos = std::fmod(t, 4);
  a.dur = 4;
  a.capa_id = capa_id;
  return a;
}

std::string linha_titulo_previa(const AmostraWidget& a) { return a.titulo + " · " + a.artista; }

std::string linha_letra_previa(const json::Valor& letra) {
  const std::string amostra = "Letra da música aparecendo aqui ♪";
  const auto* caixa = json::membro(letra, "caixa");
  // The type is checked before get, which throws on a value that is not a boolean.
  return caixa && caixa->is_boolean() && caixa->get<bool>() ? utf::maiusculas(amostra) : amostra;
}

void quadro_previa(vinculo::EstadoTela& tela, const plataforma::Sistema& sistema, const midia::AcessoMidia& acesso,
                   const DesenharPrevia& desenhar, double largura_disponivel) {
  // The flag stays set here. When a setting change empties the cached settings, one frame passes
  // and stores them again, and later calls stop here once more.
  if (previa_travada().load() && tela.previa && tela.previa->ajustes) return;
  plataforma::Relogio& relogio = *sistema.relogio;
  const plataforma::Instante comeco = relogio.monotonico();
  if (!tela.previa) {
    tela.previa.emplace();
    tela.previa->inicio = comeco;
    tela.previa->cache_render = std::make_shared<::widget::motor::EstadoRender>(::widget::perf::novo_estado_render());
  }
  EstadoPrevia& p = *tela.previa;
  const double t = segundos(comeco) - segundos(p.inicio);
  // Caps the step after a pause: ten seconds without a frame give dt = 0.2, while t still jumps by
  // ten.
  const double dt = std::clamp(t - p.anterior, 0.0, 0.2);
  p.anterior = t;
  AjustesPrevia ajustes = p.ajustes ? std::move(*p.ajustes) : ler_ajustes_widget_letra(sistema);
  // A moved-from optional still counts as filled, so it is emptied by hand. If drawing throws, it
  // stays empty and the next frame reads the files again.
  p.ajustes.reset();

  std::string titulo, artista;
  bool capa_nova = false;
  if (acesso.midia) {
    const auto e = midia::estado_atual(*acesso.midia, relogio);
    if (e) {
      titulo = e->titulo;
      artista = e->artista;
    }
    // No session counts as id 0, so losing one also drops its cover. Decoding runs once per id
    // change, and capa_nova is raised even when no picture results.
    const uint64_t id = e ? e->capa_id : 0;
    if (id != tela.id_capa_previa) {
      tela.id_capa_previa = id;
      tela.capa_previa.reset();
      if (e && e->capa && !e->capa->empty()) tela.capa_previa = imagem::decodificar(*e->capa, imagem::pixels_capa);
      capa_nova = true;
    }
  }
  const AmostraWidget amostra = amostra_widget(t, titulo, artista, tela.id_capa_previa);
  if (desenhar && tela.raiz) {
    const ImagemRgba* capa = tela.capa_previa ? &*tela.capa_previa : nullptr;
    // Refers to locals of this call, so the callable must not keep it after returning.
    const QuadroPrevia q{p, ajustes, amostra, dt, t, largura_disponivel, capa, capa_nova};
    if (auto valor = desenhar(q); valor && *valor != tela.raiz->previa_widget())
      tela.raiz->definir_previa_widget(*valor);
  }

  const plataforma::Instante fim = relogio.monotonico();
  const double ms = (segundos(fim) - segundos(comeco)) * 1000.0;
  // exchange returns the former value, so a slow frame logs only if the flag was still clear. The
  // time includes reading settings and decoding the cover.
  if (ms > limite_quadro_ms && !previa_travada().exchange(true))
    erros::anotar(sistema, fmt::format("amostra do widget lenta ({} ms): animação parada", std::lround(ms)));
  p.ajustes = std::move(ajustes);
}

}  // namespace app::main
