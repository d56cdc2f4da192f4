// The host step: the widget's messages, the watchdog and restarts, and the
// media state, cover, track and lyrics sent to the widget.
#include <cmath>

#include "nucleo/ajustes/documentos.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/letra/busca.h"
#include "nucleo/letra/capa.h"
#include "nucleo/midia/estado.h"
#include "nucleo/midia/instantes.h"
#include "nucleo/widget/host.h"
#include "nucleo/widget/pipe.h"

namespace widget {

namespace {

using namespace std::chrono_literals;

// Counted from atraso_desde, and the comparison is strict: a delay of exactly 10 s is still
// tolerated.
constexpr auto prazo_travado = 10s;
constexpr uint32_t barras_pedidas = 60;
constexpr uint32_t cor_sem_capa = 0x6B9AFF;  // (255, 154, 107), red in the low byte
// Milliseconds. A missing, negative or non-integer "ms" gives 33; any other value is clamped, so 0
// becomes 4 and 5000 becomes 2000.
constexpr uint64_t intervalo_padrao = 33, intervalo_minimo = 4, intervalo_maximo = 2000;

// fator is the power of ten for the decimals kept: casas(12.3456, 100) rounds 1234.56 to 1235 and
// returns 12.35.
double casas(double x, double fator) { return std::round(x * fator) / fator; }

uint64_t ler_ritmo(const json::Valor& m) {
  const json::Valor* ms = json::membro(m, "ms");
  if (!ms) return intervalo_padrao;
  if (ms->is_number_unsigned()) return std::clamp(ms->get<uint64_t>(), intervalo_minimo, intervalo_maximo);
  // A non-negative number may still be stored as signed. The sign is tested before the cast,
  // otherwise -1 would wrap to a huge value and be clamped to 2000 instead of giving the default.
  if (ms->is_number_integer() && ms->get<int64_t>() >= 0)
    return std::clamp(static_cast<uint64_t>(ms->get<int64_t>()), intervalo_minimo, intervalo_maximo);
  return intervalo_padrao;
}

void limpar_processo(HostWidget& h) {
  if (h.processo) parar(*h.processo);
  h.processo.reset();
}

// Old falls are pruned before the new one is added, so the size counts this fall too: after the
// first and second the configuration is applied again, after the third the widget is left closed.
void reiniciar_apos_queda(HostWidget& h, controlador::Controlador& c) {
  limpar_processo(h);
  const auto agora = c.sistema.relogio->monotonico();
  podar_quedas(h.quedas, agora);
  h.quedas.push_back(agora);
  erros::anotar(c.sistema, "widget fechou sozinho (queda " + std::to_string(h.quedas.size()) + " no último minuto)");
  if (h.quedas.size() < 3) aplicar_config(h, c);
}

// Needs h.processo to be set. On true the process it saw is gone and h.processo may be empty, so
// the caller must not go on with the step.
bool reiniciar_se_travado(HostWidget& h, controlador::Controlador& c) {
  auto& p = *h.processo;
  const auto agora = c.sistema.relogio->monotonico();
  if (!p.atraso_desde ||
      midia::nanos_de(agora) - midia::nanos_de(*p.atraso_desde) <= std::chrono::nanoseconds(prazo_travado).count())
    return false;
  erros::anotar(c.sistema, "widget parou de responder: fechado para abrir de novo");
  // p refers to the object inside h.processo: the child is ended through it first, and p must not
  // be used once limpar_processo has run.
  if (p.filho) p.filho->terminar(1);
  limpar_processo(h);
  podar_quedas(h.quedas, agora);
  // Taken before this hang is added, so antes < 2 is the same limit as in reiniciar_apos_queda.
  // Both share h.quedas: one fall and two hangs close together also reach three.
  const std::size_t antes = h.quedas.size();
  h.quedas.push_back(agora);
  if (antes < 2) aplicar_config(h, c);
  return true;
}

FaixaWidget faixa_de(const midia::EstadoMidia& m) {
  return {m.titulo, m.artista, numeros::arredondar_para<int64_t>(m.duracao)};
}

// Read by position in the widget's ler_faixa, so the order is part of the protocol. The "faixa"
// and "letra" messages both use it, which lets the widget compare them.
json::Valor texto_faixa(const FaixaWidget& f) { return json::Valor::array({f.titulo, f.artista, f.duracao}); }

void iniciar_busca_letra(HostWidget& h, const FaixaWidget& faixa) {
  auto& p = *h.processo;
  p.pendentes->fetch_add(1);
  BuscarLetra buscar = h.opcoes.buscar_letra;
  // The default search swaps the arguments: BuscarLetra takes the title first, letra::buscar the
  // artist. Both are strings, so a mix-up would still compile.
  if (!buscar) {
    buscar = [](const std::string& titulo, const std::string& artista, double duracao) {
      return letra::buscar(artista, titulo, duracao);
    };
  }
  (void)lancar(p.sistema, "busca de letra do widget",
               [escritor = p.escritor, faixa, buscar] { buscar_letra(escritor, faixa, buscar); });
}

}  // namespace

// Runs inside the task started by iniciar_busca_letra and holds its own copies, not references to
// the host. The reply names the track it was searched for, so the widget can drop it if another
// has started. No lines found still sends an empty list.
void buscar_letra(comum::Emissor<std::string> escritor, FaixaWidget faixa, BuscarLetra buscar) {
  const auto linhas = buscar(faixa.titulo, faixa.artista, static_cast<double>(faixa.duracao));
  json::Valor lista = json::Valor::array();
  for (const auto& l : linhas) lista.push_back(json::Valor::array({l.tempo, l.texto}));
  (void)escritor.enviar(
      codificar_mensagem(json::Valor{{"t", "letra"}, {"faixa", texto_faixa(faixa)}, {"linhas", std::move(lista)}}));
}

// Returns 0 when no message asked for anything, 1 when a settings document was saved and 2 for
// "config"; if several messages set it, the last one decides. The order of the steps matters,
// since a restart in step 2 or 4 ends the call before any media is sent.
uint8_t passo_host(HostWidget& h, controlador::Controlador& c) {
  // 1. The launcher's answer.
  if (h.lancamento) {
    if (auto resposta = h.lancamento->tentar_receber()) {
      // The old process is stopped before the new one takes its place, and the configuration goes
      // out only then, so that the new process is the one that receives it.
      h.lancamento.reset();
      limpar_processo(h);
      h.processo = std::move(*resposta);
      enviar_config(h, c.sistema, ajustes::carregar_widget(c.sistema));
    }
  }

  // 2. The widget's messages, in arrival order.
  uint8_t resultado = 0;
  if (h.processo) {
    // Drained into a local list first: handling a message can restart the widget and so destroy
    // h.processo, together with the queue this loop reads.
    std::vector<json::Valor> mensagens;
    while (auto m = h.processo->entrada.tentar_receber()) mensagens.push_back(std::move(*m));
    for (const auto& m : mensagens) {
      const json::Valor* t = m.is_object() ? json::membro(m, "t") : nullptr;
      if (!t || !t->is_string()) continue;
      const auto& nome = t->get_ref<const std::string&>();
      if (nome == "ritmo") {
        h.intervalo_ms = ler_ritmo(m);
      } else if (nome == "mudar" || nome == "letra_ajustar") {
        const json::Valor* kw = json::membro(m, "kw");
        if (!kw || !kw->is_object()) continue;
        const bool widget = nome == "mudar";
        json::Valor doc = widget ? ajustes::carregar_widget(c.sistema) : ajustes::carregar_letra(c.sistema);
        if (!widget) {
          // The counter is advanced from the stored "v" and written after the merge, so a "v"
          // inside kw cannot override it. The lyric layer has v in its cache key, and a style
          // change that kept the old number could leave the old picture on screen.
          const json::Valor v = ajustes::proximo_contador(json::membro(doc, "v"));
          for (const auto& [k, valor] : kw->items()) doc[k] = valor;
          doc["v"] = v;
          ajustes::salvar_documento(c.sistema, ajustes::arquivo_letra, doc);
        } else {
          for (const auto& [k, valor] : kw->items()) doc[k] = valor;
          ajustes::salvar_documento(c.sistema, ajustes::arquivo_widget, doc);
        }
        aplicar_config(h, c);
        resultado = 1;
      } else if (nome == "pos") {
        json::Valor doc = ajustes::carregar_widget(c.sistema);
        // Unlike the merge in "mudar", a key missing from the message is stored as null and does
        // not keep its old value.
        for (const char* k : {"x", "y", "canto", "movido"}) {
          const json::Valor* v = json::membro(m, k);
          doc[k] = v ? *v : json::Valor(nullptr);
        }
        ajustes::salvar_documento(c.sistema, ajustes::arquivo_widget, doc);
        resultado = 1;
      } else if (nome == "erro") {
        const json::Valor* msg = json::membro(m, "msg");
        erros::anotar(c.sistema, "widget: " + json::compacto(msg ? *msg : json::Valor(nullptr)));
      } else if (nome == "config") {
        resultado = 2;
      } else if (nome == "morreu") {
        reiniciar_apos_queda(h, c);
        // The remaining messages came from the process that has just ended, so they are dropped
        // with it.
        return resultado;
      } else if (nome == "desligar") {
        json::Valor doc = ajustes::carregar_widget(c.sistema);
        doc["ligado"] = false;
        ajustes::salvar_documento(c.sistema, ajustes::arquivo_widget, doc);
        aplicar_config(h, c);
        return 1;
      }
    }
  }

  // 3, 4. Nothing more without a process; the hang test.
  if (!h.processo) return resultado;
  if (reiniciar_se_travado(h, c)) return resultado;
  auto& relogio = *c.sistema.relogio;

  // 5. The media snapshot.
  std::optional<midia::EstadoMidia> m;
  if (c.midia.midia) m = midia::estado_com_posicao(*c.midia.midia, relogio);
  if (!m) {
    // Fields left out here keep their defaults in the widget's ler_estado, so this short state
    // also clears the title, the artist and the playing flag.
    enviar_se_livre(*h.processo, json::Valor{{"t", "est"}, {"est", {{"barras", json::Valor::array()}, {"grave", 0}}}},
                    relogio);
    return resultado;
  }

  // 6. Spectrum while playing.
  std::vector<float> barras;
  float grave = 0;
  if (m->tocando && h.captura) {
    std::optional<std::string> exe = midia::exe_da_sessao(*m);
    if (exe) exe = utf::minusculas(*exe);
    if (auto r = vu::pedir_espectro(h.captura, barras_pedidas, exe)) {
      barras = std::move(r->first);
      grave = r->second;
    }
  }

  // 7. Cover.
  const bool tem_capa = m->capa && !m->capa->empty();
  // The top bit is cleared because the widget reads the id as a signed 64-bit integer. 0 means no
  // cover.
  const uint64_t capa_id = tem_capa ? (m->capa_id & ~(uint64_t{1} << 63)) : 0;
  if (capa_id != h.ultima_capa_id) {
    // Remembered before sending, so a cover is decoded and sent once per id and not at every step.
    h.ultima_capa_id = capa_id;
    uint32_t cor = cor_sem_capa;
    if (tem_capa) {
      const auto quadrada = letra::capa_quadrada(std::span<const uint8_t>(*m->capa));
      if (quadrada) cor = letra::cor_da_capa(quadrada);
    }
    (void)h.processo->assets.enviar(NovaCapa{tem_capa ? m->capa : nullptr});
    enviar(*h.processo, json::Valor{{"t", "capa"},
                                    {"id", capa_id},
                                    {"cor", json::Valor::array({cor & 0xff, (cor >> 8) & 0xff, (cor >> 16) & 0xff})}});
  }

  // 8. Track.
  const FaixaWidget faixa = faixa_de(*m);
  // Must come before the lyrics search: the widget discards lyrics whose track differs from the
  // last one it was told about.
  if (faixa != h.ultima_faixa) {
    h.ultima_faixa = faixa;
    enviar(*h.processo, json::Valor{{"t", "faixa"}, {"faixa", texto_faixa(faixa)}});
  }

  // 9. Lyrics, once per track, while they are switched on.
  if (faixa != h.ultima_letra && !faixa.titulo.empty()) {
    const json::Valor doc = ajustes::carregar_widget(c.sistema);
    const json::Valor* letra = json::membro(doc, "letra");
    // The track is marked as searched only when lyrics are on, so switching them on mid-song still
    // starts a search at the next step. With sem_internet it is marked too, and that track is not
    // tried again while it stays current.
    if (letra && *letra == true) {
      h.ultima_letra = faixa;
      if (!c.sem_internet) iniciar_busca_letra(h, faixa);
    }
  }

  // 10. State.
  json::Valor lista = json::Valor::array();
  for (float b : barras) lista.push_back(static_cast<double>(b));
  // Rounding dur to tenths keeps it identical from one state to the next; the widget compares it
  // exactly to tell whether the same track is still playing.
  json::Valor est{{"titulo", m->titulo},
                  {"artista", m->artista},
                  {"tocando", m->tocando},
                  {"pos", casas(m->posicao, 100)},
                  {"dur", casas(m->duracao, 10)},
                  {"barras", std::move(lista)},
                  {"grave", static_cast<double>(grave)},
                  {"capa_id", capa_id}};
  enviar_se_livre(*h.processo, json::Valor{{"t", "est"}, {"est", std::move(est)}}, relogio);
  return resultado;
}

}  // namespace widget
