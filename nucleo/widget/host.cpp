/*
 * Starts, feeds and stops a child process that talks in frames over its standard streams.
 * `aplicar_config` launches `iniciar_processo` on a worker, which connects three threads by queues
 * and sends the finished record back through a channel. Outgoing messages are encoded by `enviar`
 * and written by `escritor_pipe`; `leitor_pipe` sorts incoming ones between the asset server and
 * the host. `pendentes` rises when `enviar` queues a message and falls after a write, so a child
 * that stops reading shows up as a growing count.
 */
#include "nucleo/widget/host.h"

#include <fmt/format.h>

#include <cstring>
#include <exception>
#include <thread>

#include "nucleo/ajustes/documentos.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/comum/pasta_dados.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/letra/fontes.h"
#include "nucleo/midia/instantes.h"
#include "nucleo/widget/assets.h"
#include "nucleo/widget/pipe.h"

namespace widget {

namespace {

using namespace std::chrono_literals;

// More pending than this and `est` is dropped (the watchdog clock runs).
constexpr uint64_t max_pendentes = 60;
constexpr auto janela_quedas = 60s;
constexpr int tentativas_espera = 30;
constexpr auto pausa_espera = 50ms;

// A non-negative integer that fits 32 bits, else the default.
uint32_t u32_ou(const json::Valor* v, uint32_t padrao) {
  if (!v) return padrao;
  if (v->is_number_unsigned() && v->get<uint64_t>() <= UINT32_MAX) return static_cast<uint32_t>(v->get<uint64_t>());
  // Takes values held as signed. -1 gives the default, and so does 4294967296, which fails both
  // range checks.
  if (v->is_number_integer() && v->get<int64_t>() >= 0 && v->get<int64_t>() <= UINT32_MAX)
    return static_cast<uint32_t>(v->get<int64_t>());
  return padrao;
}

// Saturating decrement: asset answers and lyric messages pass the writer
// uncounted, so the counter must not wrap below 0.
void baixar(std::atomic<uint64_t>& pendentes) {
  uint64_t v = pendentes.load();
  // A failed exchange reloads `v`, so the test against zero is repeated on the fresh value.
  while (v > 0 && !pendentes.compare_exchange_weak(v, v - 1)) {
  }
}

}  // namespace

bool lancar(const plataforma::Sistema& sistema, std::string_view nome, std::function<void()> corpo) {
  try {
    // The thread is detached and may outlive the caller, so it holds its own copies of `sistema`
    // and `corpo`. An exception that left the thread function would end the whole program, hence
    // the catch-all inside.
    std::thread([sistema, nome, corpo = std::move(corpo)] {
      try {
        corpo();
      } catch (const std::exception& e) {
        erros::anotar_falha(sistema, e.what());
      } catch (...) {
        erros::anotar_falha(sistema, fmt::format("exceção desconhecida em {}", nome));
      }
    }).detach();
    return true;
  } catch (...) {
    // Reached when the thread could not be created; `corpo` has not run.
    return false;
  }
}

// Written by hand because a defaulted move would copy `ativo_` and leave both records active. The
// destructor of the emptied one would then run `parar` as well.
ProcessoWidget::ProcessoWidget(ProcessoWidget&& o) noexcept
    : filho(std::move(o.filho)),
      escritor(std::move(o.escritor)),
      entrada(std::move(o.entrada)),
      assets(std::move(o.assets)),
      atraso_desde(o.atraso_desde),
      pendentes(std::move(o.pendentes)),
      sistema(std::move(o.sistema)),
      ativo_(o.ativo_) {
  o.ativo_ = false;
}

ProcessoWidget& ProcessoWidget::operator=(ProcessoWidget&& o) noexcept {
  if (this != &o) {
    // The process held so far is told to quit before its members are overwritten.
    if (ativo_) parar(*this);
    filho = std::move(o.filho);
    escritor = std::move(o.escritor);
    entrada = std::move(o.entrada);
    assets = std::move(o.assets);
    atraso_desde = o.atraso_desde;
    pendentes = std::move(o.pendentes);
    sistema = std::move(o.sistema);
    ativo_ = o.ativo_;
    o.ativo_ = false;
  }
  return *this;
}

ProcessoWidget::~ProcessoWidget() {
  if (ativo_) parar(*this);
}

HostWidget criar_host(std::shared_ptr<vu::EstadoCaptura> captura, OpcoesHost opcoes) {
  HostWidget h;
  h.captura = std::move(captura);
  h.opcoes = std::move(opcoes);
  return h;
}

void enviar(ProcessoWidget& p, const json::Valor& mensagem) {
  // Counted before queueing: the writer could otherwise finish first, find 0 in `baixar`, and
  // leave the count one too high for good.
  if (p.pendentes) p.pendentes->fetch_add(1);
  (void)p.escritor.enviar(codificar_mensagem(mensagem));
}

void enviar_se_livre(ProcessoWidget& p, const json::Valor& mensagem, plataforma::Relogio& relogio) {
  // With 60 pending the message still goes out and makes 61; the next one is dropped.
  if (!p.pendentes || p.pendentes->load() <= max_pendentes) {
    p.atraso_desde.reset();
    enviar(p, mensagem);
  } else if (!p.atraso_desde) {
    // Set by the first drop alone, so the instant marks the start of the backlog and later drops
    // do not move it.
    p.atraso_desde = relogio.monotonico();
  }
}

void parar(ProcessoWidget& p) {
  if (!p.ativo_) return;
  // Cleared first, so that a second call, or the destructor after this one, does nothing.
  p.ativo_ = false;
  // Must come before `escritor` is let go below, since it travels through that queue.
  enviar(p, json::Valor{{"t", "sair"}});
  if (p.filho) {
    auto filho = std::move(p.filho);
    auto relogio = p.sistema.relogio;
    // Without a waiter the child is only closed, never ended by force; it
    // still quits at the end of its input.
    auto f = std::make_shared<std::unique_ptr<plataforma::Filho>>(std::move(filho));
    (void)lancar(p.sistema, "espera do widget", [f, relogio] { aguardar_processo(std::move(*f), relogio); });
  }
  // The worker threads keep their own ends of these queues and their own share of `pendentes`, so
  // they can wind down after the record is emptied.
  p.escritor = {};
  p.pendentes.reset();
  p.entrada = {};
  p.assets = {};
}

void podar_quedas(std::vector<plataforma::Instante>& quedas, plataforma::Instante agora) {
  // With `agora` at 100 s the limit is 40 s: a crash at 40 s is removed, one at 41 s stays.
  const int64_t limite = midia::nanos_de(agora) - std::chrono::nanoseconds(janela_quedas).count();
  std::erase_if(quedas, [&](plataforma::Instante q) { return midia::nanos_de(q) <= limite; });
}

void aguardar_processo(std::unique_ptr<plataforma::Filho> filho, std::shared_ptr<plataforma::Relogio> relogio) {
  if (!filho) return;
  // 30 turns of 50 ms give the child 1.5 s. The test comes before the sleep, so a child already
  // gone costs no wait.
  for (int i = 0; i < tentativas_espera; ++i) {
    if (filho->terminou()) return;
    if (relogio)
      relogio->dormir(pausa_espera);
    else
      std::this_thread::sleep_for(pausa_espera);
  }
  filho->terminar(1);
}

void escritor_pipe(comum::Receptor<std::string> fila, std::shared_ptr<std::atomic<uint64_t>> pendentes,
                   std::unique_ptr<plataforma::EntradaFilho> entrada) {
  while (auto quadro = fila.receber()) {
    const bool ok = entrada->escrever(quadro->data(), quadro->size());
    // Lowered after the write, successful or not, so a frame stuck in a blocked write still counts
    // as pending.
    baixar(*pendentes);
    if (!ok) break;
  }
  entrada.reset();  // closes the child's input
}

void leitor_pipe(std::unique_ptr<plataforma::SaidaFilho> saida, comum::Emissor<PedidoAsset> assets,
                 comum::Emissor<json::Valor> host) {
  try {
    // A pipe may deliver fewer bytes than asked, so this reads on until `n` are there: a request
    // for 10 may come as 4 and then 6. A read of 0 bytes is the end and gives false, even halfway
    // through.
    const LerBytes ler = [&saida](char* destino, std::size_t n) {
      std::size_t lidos = 0;
      while (lidos < n) {
        const std::size_t r = saida->ler(destino + lidos, n - lidos);
        if (r == 0) return false;
        lidos += r;
      }
      return true;
    };
    while (auto quadro = ler_quadro_bruto(ler)) {
      auto valor = json::ler(quadro->json);
      if (!valor) continue;  // a frame that does not parse is skipped
      const json::Valor* t = valor->is_object() ? json::membro(*valor, "t") : nullptr;
      // Asset requests bypass the host's queue. Their send result is ignored, so a closed asset
      // queue does not stop the reader, whereas a closed host queue ends the loop.
      if (t && t->is_string() && t->get_ref<const std::string&>() == "pede") {
        (void)assets.enviar(std::move(*valor));
      } else if (!host.enviar(std::move(*valor))) {
        break;
      }
    }
  } catch (...) {
    // The host learns of the end however it came; the launcher logs why.
    (void)host.enviar(json::Valor{{"t", "morreu"}});
    throw;
  }
  (void)host.enviar(json::Valor{{"t", "morreu"}});
}

void iniciar_processo(plataforma::Sistema sistema, comum::Emissor<std::optional<ProcessoWidget>> resposta) {
  try {
    if (!sistema.filhos) {
      (void)resposta.enviar(std::nullopt);
      // Each early return answers with an empty optional first, so the host learns that the start
      // failed.
      return;
    }
    const auto exe = sistema.filhos->executavel_proprio();
    if (!exe) {
      (void)resposta.enviar(std::nullopt);
      return;
    }
    // The folder is created before the start because the child's log file lies in it.
    const std::string pasta = comum::pasta_dados(*sistema.ambiente);
    (void)sistema.arquivos->criar_pastas(pasta);
    auto filho = sistema.filhos->iniciar(*exe, {"--widget"}, caminho::juntar(pasta, nome_log_widget));
    if (!filho) {
      (void)resposta.enviar(std::nullopt);
      return;
    }
    auto [escritor, fila_escrita] = comum::canal<std::string>();
    auto [para_host, entrada] = comum::canal<json::Valor>();
    auto [assets, fila_assets] = comum::canal<PedidoAsset>();
    ProcessoWidget p;
    p.sistema = sistema;
    // The writer lowers the same counter that `enviar` raises. Sharing ownership keeps it alive
    // for the writer after `parar` resets the record's pointer.
    auto pendentes = p.pendentes;
    // `std::function` needs a copyable callable, so the move-only ends are boxed in shared
    // pointers; each thread moves its own out once.
    auto ent = std::make_shared<std::unique_ptr<plataforma::EntradaFilho>>(std::move(filho->entrada));
    auto sai = std::make_shared<std::unique_ptr<plataforma::SaidaFilho>>(std::move(filho->saida));
    auto fe = std::make_shared<comum::Receptor<std::string>>(std::move(fila_escrita));
    auto fa = std::make_shared<comum::Receptor<PedidoAsset>>(std::move(fila_assets));
    // Each thread gets its ends before the next starts; a refused thread
    // drops its ends, and the child then sees its input close.
    lancar(sistema, "escrita do widget",
           [fe, pendentes, ent] { escritor_pipe(std::move(*fe), pendentes, std::move(*ent)); });
    lancar(sistema, "leitura do widget", [sai, assets, para_host] { leitor_pipe(std::move(*sai), assets, para_host); });
    lancar(sistema, "assets do widget",
           [fa, escritor, sistema] { servidor_assets(std::move(*fa), escritor, sistema); });
    // The record is filled only after the launches, because the lambdas above copy `escritor` and
    // `assets`, which are moved from here.
    p.filho = std::move(filho->processo);
    p.escritor = std::move(escritor);
    p.entrada = std::move(entrada);
    p.assets = std::move(assets);
    // When nobody waits any more the record is dropped here, which stops it.
    (void)resposta.enviar(std::move(p));
  } catch (const std::exception& e) {
    erros::anotar_falha(sistema, e.what());
  } catch (...) {
    erros::anotar_falha(sistema, "exceção desconhecida ao iniciar o widget");
  }
}

void aplicar_config(HostWidget& host, controlador::Controlador& c) {
  json::Valor doc = ajustes::carregar_widget(c.sistema);

  controlador::AtalhoWidgetPedido pedido;
  const json::Valor* em_cima = json::membro(doc, "em_cima");
  if (em_cima && *em_cima == true) {
    const json::Valor* atalho = json::membro(doc, "atalho");
    const bool objeto = atalho && atalho->is_object();
    pedido.ligado = true;
    // Each field falls back by itself: {"vk": 70} gives `mods` 3 and `tecla` 70.
    pedido.mods = u32_ou(objeto ? json::membro(*atalho, "mods") : nullptr, 3);
    pedido.tecla = u32_ou(objeto ? json::membro(*atalho, "vk") : nullptr, 87);
  }
  auto& atual = c.macros_atalhos.atalho_widget_pedido;
  // While the hot key stays off, `mods` and `tecla` are not compared, so hot keys are registered
  // again only for a change that matters.
  if (pedido.ligado != atual.ligado || (pedido.ligado && (pedido.mods != atual.mods || pedido.tecla != atual.tecla))) {
    atual = pedido;
    controlador::registrar_atalhos(c);
  }

  const json::Valor* ligado = json::membro(doc, "ligado");
  if (ligado && *ligado == true) {
    // `lancamento` is tested too, so that applying the settings again during a start does not
    // launch a second process.
    if (!host.processo && !host.lancamento) {
      host.intervalo_ms = 33;
      host.ultima_faixa.reset();
      host.ultima_letra.reset();
      host.ultima_capa_id = 0;
      auto [resposta, espera] = comum::canal<std::optional<ProcessoWidget>>();
      // The receiver is stored only if the thread started. After a refusal `ativo()` stays false
      // and the next call tries again.
      if (lancar(c.sistema, "início do widget",
                 [sistema = c.sistema, resposta] { iniciar_processo(sistema, resposta); }))
        host.lancamento = std::move(espera);
    }
    // Right after a launch `processo` is still empty and this sends nothing. `doc` is moved away,
    // so the pointers taken from it must not be used below.
    enviar_config(host, c.sistema, std::move(doc));
  } else {
    if (host.processo) parar(*host.processo);
    host.processo.reset();
    // Dropping the receiver abandons a start still under way.
    host.lancamento.reset();
    host.quedas.clear();
  }
}

bool reiniciar(HostWidget& host, controlador::Controlador& c) {
  // A process already running is not restarted here; it just receives a new `cfg`.
  aplicar_config(host, c);
  return host.ativo();
}

void enviar_config(HostWidget& host, const plataforma::Sistema& sistema, json::Valor documento) {
  if (!host.processo) return;
  // Erasing by key is valid only on an object, hence the test.
  if (documento.is_object()) documento.erase("atalho");
  json::Valor fontes = json::Valor::array();
  for (const auto& f : letra::tabela_fontes) fontes.push_back(std::string(f.familia));
  enviar(*host.processo, json::Valor{{"t", "cfg"},
                                     {"op", std::move(documento)},
                                     {"texto", ajustes::carregar_letra(sistema)},
                                     {"fontes", std::move(fontes)}});
}

}  // namespace widget
