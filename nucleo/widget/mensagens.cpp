// What each message from the host changes in the widget process.
#include <fmt/format.h>

#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/widget/processo.h"

namespace widget::janela {

namespace {

double segundos(const plataforma::Instante& i) { return static_cast<double>(i.segundos) + i.nanos / 1e9; }

std::string texto_solto(const json::Valor& o, const char* chave) {
  const auto it = o.find(chave);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t inteiro_solto(const json::Valor& v) {
  auto n = modelo::numero_inteiro(v);
  return n ? *n : 0;
}

int64_t inteiro_solto(const json::Valor& o, const char* chave) {
  const auto it = o.find(chave);
  return it != o.end() ? inteiro_solto(*it) : 0;
}

bool bool_solto(const json::Valor& o, const char* chave) {
  const auto it = o.find(chave);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Strict: each field of its own kind, or the whole record fails.
std::optional<motor::EstadoWidget> ler_estado(const json::Valor& v) {
  // The order is shared with the switch below and is also the order of a record sent as an array,
  // so a new field needs its place here and its own case.
  constexpr std::array chaves{"titulo", "artista", "app", "tocando", "pos", "dur", "capa_id", "barras", "grave"};
  if (!v.is_object() && !v.is_array()) return std::nullopt;
  // A shorter array is accepted and the fields it lacks keep their defaults; a longer one is
  // rejected.
  if (v.is_array() && v.size() > chaves.size()) return std::nullopt;
  motor::EstadoWidget e;
  for (size_t i = 0; i < chaves.size(); ++i) {
    const json::Valor* campo = nullptr;
    if (v.is_array()) {
      if (i < v.size()) campo = &v[i];
    } else if (const auto it = v.find(chaves[i]); it != v.end()) {
      campo = &*it;
    }
    // Absent is allowed, a wrong kind is not: a state with only "barras" and "grave" is valid,
    // while a "pos" given as text discards the whole record.
    if (!campo) continue;
    const auto& c = *campo;
    switch (i) {
      case 0:
      case 1:
      case 2:
        if (!c.is_string()) return std::nullopt;
        (i == 0 ? e.titulo : i == 1 ? e.artista : e.app) = c.get<std::string>();
        break;
      case 3:
        if (!c.is_boolean()) return std::nullopt;
        e.tocando = c.get<bool>();
        break;
      case 4:
      case 5:
      case 8:
        if (!c.is_number()) return std::nullopt;
        (i == 4 ? e.pos : i == 5 ? e.dur : e.grave) = c.get<double>();
        break;
      case 6: {
        auto n = modelo::numero_inteiro(c);
        if (!n) return std::nullopt;
        e.capa_id = static_cast<uint64_t>(*n);
        break;
      }
      case 7:
        if (!c.is_array()) return std::nullopt;
        for (const auto& b : c) {
          if (!b.is_number()) return std::nullopt;
          e.barras.push_back(b.get<double>());
        }
        break;
    }
  }
  return e;
}

// Reads what the host's texto_faixa writes. Parts that are missing or of the wrong kind become
// empty or 0, the same way for "faixa" and "letra", so the two results can be compared.
motor::FaixaLetra ler_faixa(const json::Valor& o) {
  motor::FaixaLetra f;
  const auto it = o.find("faixa");
  if (it == o.end() || !it->is_array()) return f;
  const auto& a = *it;
  if (a.size() > 0 && a[0].is_string()) f.titulo = a[0].get<std::string>();
  if (a.size() > 1 && a[1].is_string()) f.artista = a[1].get<std::string>();
  if (a.size() > 2) f.duracao = inteiro_solto(a[2]);
  return f;
}

// Each of the three parts is optional, and one that is absent leaves the current value alone.
// Whatever was derived from the old settings is then dropped, even if no part was present.
void tratar_cfg(JanelaWidget& j, const json::Valor& m) {
  if (const auto op = m.find("op"); op != m.end() && op->is_object()) {
    auto nova = modelo::ler_config_widget_tolerante(*op);
    // During a drag the window's own position is newer than the one in the message; taking the
    // sent one would make the window jump back under the pointer.
    if (j.arrastando) {
      nova.x = j.config.x;
      nova.y = j.config.y;
      nova.canto = j.config.canto;
      nova.movido = j.config.movido;
    }
    j.config = std::move(nova);
  }
  if (const auto texto = m.find("texto"); texto != m.end() && texto->is_object())
    j.estilo = modelo::ler_estilo_letra_tolerante(*texto);
  if (const auto fontes = m.find("fontes"); fontes != m.end())
    if (auto lista = modelo::ler_fontes(*fontes)) j.fontes = std::move(*lista);
  // Only x is tested, but both are set: on a 1920 by 1080 screen the widget starts at 1536, 378.
  if (!j.config.x && j.plataforma) {
    const auto tela = j.plataforma->tamanho_tela();
    j.config.x = numeros::saturar<int64_t>(0.8 * tela.x);
    j.config.y = numeros::saturar<int64_t>(0.35 * tela.y);
  }
  if (j.plataforma) j.plataforma->deixar_passar_cliques(j.config.travado);
  motor::invalidar_cache(j.motor);
  // The layout and the last presented frame were computed from the previous settings, so both are
  // dropped along with the render cache.
  j.layout.reset();
  j.quadro_apresentado.reset();
  j.encoberto = false;
  j.ultimo_ajuste = 0;
  j.dono_aplicado = false;
  fixar_dono(j);
  j.configurado = true;
}

void tratar_est(JanelaWidget& j, const json::Valor& m) {
  const auto it = m.find("est");
  if (it == m.end()) return;
  auto novo = ler_estado(*it);
  // A rejected state changes nothing, not even ultimo_est, so the gap goes on growing until a
  // valid one arrives.
  if (!novo) return;
  const auto agora = j.relogio->monotonico();
  const double lacuna = segundos(agora) - segundos(j.ultimo_est);
  if (j.est.tocando && !j.encoberto && lacuna > 0.6)
    registrar(j, fmt::format("PRAVEX ficou {:.1f}s sem mandar a música", lacuna));
  // Smooths the position while the same track plays. From 10.0 with a gap of 0.1 s, 10.1 is
  // expected; a reported 10.3 becomes 10.1 + 0.4 * 0.2 = 10.18. A difference of 0.6 s or more is
  // taken as it is, so a seek shows at once. The gap counts for at most 10 s.
  if (novo->titulo == j.est.titulo && novo->dur == j.est.dur && novo->tocando) {
    const double previsto = j.est.pos + (j.est.tocando ? std::min(lacuna, 10.0) : 0);
    if (std::abs(novo->pos - previsto) < 0.6) novo->pos = previsto + 0.4 * (novo->pos - previsto);
  }
  // Stored together with its arrival time, since the next prediction adds the time elapsed since
  // ultimo_est to this position.
  j.est = std::move(*novo);
  j.ultimo_est = agora;
}

void tratar_capa(JanelaWidget& j, const json::Valor& m) {
  const int64_t id = inteiro_solto(m, "id");
  // Starts from the default accent, so a channel that is missing, negative or not an integer keeps
  // its default value.
  motor::Cor cor = motor::cor_destaque_padrao;
  if (const auto c = m.find("cor"); c != m.end() && c->is_array())
    for (size_t i = 0; i < 3 && i < c->size(); ++i)
      if (auto n = modelo::numero_inteiro((*c)[i]); n && *n >= 0) cor[i] = static_cast<uint8_t>(*n % 256);
  motor::definir_capa(j.motor, static_cast<uint64_t>(id), cor);
  j.quadro_apresentado.reset();
}

void tratar_asset(JanelaWidget& j, const json::Valor& m, std::string_view payload) {
  const auto chave = texto_solto(m, "chave");
  const auto tipo = texto_solto(m, "tipo");
  const auto it = m.find("h");
  const json::Valor h = it != m.end() ? *it : json::Valor(nullptr);
  // Failures go back to the host as "erro" messages, which it writes to its log; the picture is
  // simply left without that asset.
  if (h.is_object() && h.contains("erro")) {
    j.enviar(json::Valor{{"t", "erro"}, {"msg", "asset " + tipo + ": " + json::compacto(h["erro"])}});
    return;
  }
  if (auto ok = motor::receber_asset(j.motor, chave, tipo, h, payload); !ok)
    j.enviar(json::Valor{{"t", "erro"}, {"msg", ok.error()}});
}

void tratar_mouse_teste(JanelaWidget& j, const json::Valor& m) {
  // Simulated input is ignored unless modo_teste is set and answers true at that moment.
  if (!j.modo_teste || !j.modo_teste()) return;
  if (const auto fim = m.find("fim"); fim != m.end() && fim->is_boolean() && fim->get<bool>()) {
    // teste_esq has three values: 0 released, 1 pressed and 2 when the simulated input ends.
    j.teste_esq = 2;
    return;
  }
  // Keeps the low 32 bits, so a negative coordinate sent as unsigned also works: 4294967295
  // becomes -1.
  j.teste_ponto = {static_cast<int32_t>(static_cast<uint32_t>(inteiro_solto(m, "x"))),
                   static_cast<int32_t>(static_cast<uint32_t>(inteiro_solto(m, "y")))};
  j.teste_esq = bool_solto(m, "esq") ? 1 : 0;
  j.teste_dir = bool_solto(m, "dir");
}

}  // namespace

JanelaWidget nova_janela(std::shared_ptr<plataforma::Relogio> relogio, comum::Receptor<ItemFila> fila) {
  JanelaWidget j;
  j.fila_app = std::move(fila);
  // The clock is read before the next line moves it away. Starting ultimo_est at the present time
  // keeps the first gap measured from the window's creation.
  j.inicio = j.ultimo_est = relogio->monotonico();
  j.relogio = std::move(relogio);
  return j;
}

std::string linha_registro(int64_t ticks, std::string_view texto) {
  constexpr int64_t ticks_dia = 864'000'000'000;
  // Ticks are 100 ns. The second modulo brings negative values into the day as well: -1 gives
  // 23:59:59.
  const int64_t s = ((ticks % ticks_dia + ticks_dia) % ticks_dia) / 10'000'000;
  return fmt::format("{:02}:{:02}:{:02}Z {}\n", s / 3600, s / 60 % 60, s % 60, texto);
}

void registrar(JanelaWidget& j, std::string_view texto) {
  if (j.escrever_erro) j.escrever_erro(linha_registro(j.relogio->ticks_desde_1601(), texto));
}

// A message with an unknown or missing "t" is ignored. payload is used by "asset" alone.
void tratar_mensagem(JanelaWidget& j, const json::Valor& m, std::string_view payload) {
  const auto t = texto_solto(m, "t");
  if (t == "cfg") {
    tratar_cfg(j, m);
  } else if (t == "est") {
    tratar_est(j, m);
  } else if (t == "capa") {
    tratar_capa(j, m);
  } else if (t == "faixa") {
    j.motor.faixa_letra = ler_faixa(m);
    // The old lines go as soon as the track changes, so they are not shown over the new song while
    // its lyrics are being searched.
    j.motor.linhas.clear();
    motor::invalidar_texto(j.motor);
    j.quadro_apresentado.reset();
  } else if (t == "letra") {
    // Drops lyrics that arrive late for an earlier track, or before any track is known. Title,
    // artist and rounded duration must all match.
    if (!j.motor.faixa_letra || *j.motor.faixa_letra != ler_faixa(m)) return;
    j.motor.linhas.clear();
    if (const auto linhas = m.find("linhas"); linhas != m.end() && linhas->is_array())
      for (auto& [inicio, texto] : linhas_letra(*linhas)) j.motor.linhas.push_back({inicio, std::move(texto)});
    motor::invalidar_texto(j.motor);
  } else if (t == "asset") {
    tratar_asset(j, m, payload);
  } else if (t == "mouse_teste") {
    tratar_mouse_teste(j, m);
  }
}

// Returns true when the window must close. "sair" still lets the messages queued behind it be
// handled, while the end of the input returns at once and leaves the rest unread.
bool drenar_fila(JanelaWidget& j) {
  bool sair = false;
  while (auto item = j.fila_app.tentar_receber()) {
    if (std::holds_alternative<FimEntrada>(*item)) return true;
    const auto& msg = std::get<widget::MensagemWidget>(*item);
    if (!msg.json.is_object()) continue;
    const auto t = msg.json.find("t");
    if (t == msg.json.end() || !t->is_string()) continue;
    if (t->get<std::string>() == "sair")
      sair = true;
    else
      tratar_mensagem(j, msg.json, msg.payload);
  }
  return sair;
}

}  // namespace widget::janela
