/*
 * Looks in browser windows for a control whose accessible name matches the wanted episode command,
 * and invokes it. The UI thread checks that a candidate window exists, claims the busy flag and
 * sends the request over a channel. The worker lists the windows afresh and tries them in passes
 * until a press or a deadline. It then clears the flag and, if nothing was pressed, runs the
 * caller's fallback on its own thread, whereas requests that never reach the worker run it on the
 * calling thread.
 */
#include "nucleo/streaming/episodios.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "nucleo/comum/aparar.h"
#include "nucleo/comum/canal.h"
#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"
#include "nucleo/midia/comandos.h"
#include "nucleo/midia/instantes.h"

namespace streaming {
namespace {

using namespace std::chrono_literals;
using plataforma::Janela;

constexpr std::array<std::string_view, 7> navegadores{"chrome.exe", "msedge.exe",  "brave.exe",  "firefox.exe",
                                                      "opera.exe",  "vivaldi.exe", "browser.exe"};
// Searched for inside a lower-cased title, so an entry with a capital letter would never match.
constexpr std::array<std::string_view, 15> sites{"netflix",     "prime video", "primevideo", "disney+",  "disney plus",
                                                 "crunchyroll", "globoplay",   "paramount+", "apple tv", "pluto tv",
                                                 "hbo max",     "\u2022 max",  "| max",      "claro tv", "star+"};
constexpr size_t titulo_max = 299;
constexpr size_t classe_max = 64;
constexpr std::string_view classe_render = "Chrome_RenderWidgetHostHWND";

// Applied after minimised windows are sorted to the end, so those are the first to be cut.
constexpr size_t janelas_por_pedido = 3;
// A window handled before gets the short budget.
constexpr auto prazo_janela_nova = 5500ms;
constexpr auto prazo_janela_vista = 1200ms;
constexpr auto intervalo_passes = 400ms;
constexpr auto espera_ponteiro = 30ms;

}  // namespace

const re2::RE2& regex_proximo() {
  // Built on first use. Initialising a local static is thread-safe, which matters because both the
  // UI thread and the worker come here.
  static const re2::RE2 r(
      "(?i)pr[óo]ximo ep|pr[óo]x\\. ep|next ep|siguiente ep|episodio siguiente|assistir o pr[óo]ximo|"
      "epis[óo]dio seguinte|^pr[óo]ximo epis|^next episode|pular para o pr[óo]ximo");
  return r;
}

const re2::RE2& regex_anterior() {
  static const re2::RE2 r("(?i)epis[óo]dio anterior|previous ep|episodio anterior");
  return r;
}

const re2::RE2* regex_do_comando(std::string_view comando) {
  if (comando == "proxima") return &regex_proximo();
  if (comando == "anterior") return &regex_anterior();
  return nullptr;
}

bool visitar_janela(plataforma::Janelas& janelas, Janela j) {
  if (!janelas.visivel(j)) return false;
  const std::string titulo = utf::minusculas(janelas.titulo(j, titulo_max));
  const bool de_site =
      std::any_of(sites.begin(), sites.end(), [&](std::string_view s) { return titulo.find(s) != std::string::npos; });
  // The title decides first, so the executable is looked up only for windows that already name a
  // service.
  if (!de_site) return false;
  const auto exe = midia::nome_exe_janela(janelas, j);
  return exe && std::find(navegadores.begin(), navegadores.end(), *exe) != navegadores.end();
}

std::vector<Janela> listar_janelas(plataforma::Janelas& janelas) {
  std::vector<Janela> r;
  for (Janela j : janelas.listar())
    if (visitar_janela(janelas, j)) r.push_back(j);
  // The minimised state is read once per window, so the comparison stays consistent if a window
  // changes during the sort. False sorts before true and the sort is stable: A (minimised), B, C
  // becomes B, C, A.
  std::vector<std::pair<bool, Janela>> ordem;
  for (Janela j : r) ordem.emplace_back(janelas.minimizada(j), j);
  std::stable_sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < r.size(); ++i) r[i] = ordem[i].second;
  return r;
}

std::vector<Janela> visitar_filho(plataforma::Janelas& janelas, Janela j) {
  std::vector<Janela> r;
  for (Janela f : janelas.filhas(j))
    if (janelas.classe(f, classe_max) == classe_render) r.push_back(f);
  return r;
}

// Held by shared pointer from both the owner and the worker. The worker never takes trava_worker,
// so holding that lock cannot stall it.
struct TrocaEpisodio::Estado {
  plataforma::Sistema sistema;
  // Claimed by the requesting thread; released by the worker, or by the requester when the send
  // fails.
  std::atomic<bool> ocupado{false};
  std::mutex trava_tentadas;
  std::vector<Janela> tentadas;
  std::mutex trava_worker;  // the sending end and the thread, UI side
  std::optional<comum::Emissor<PedidoEpisodio>> emissor;
  std::thread worker;

  bool tentada(Janela j) {
    std::lock_guard g(trava_tentadas);
    return std::find(tentadas.begin(), tentadas.end(), j) != tentadas.end();
  }
  void marcar(Janela j) {
    std::lock_guard g(trava_tentadas);
    tentadas.push_back(j);
  }
};

namespace {

// Wakes the player's controls so that its buttons exist in the tree.
void mover_ponteiro(plataforma::Sistema& s, Janela janela) {
  auto alvos = visitar_filho(*s.janelas, janela);
  // Without render children the window itself receives the moves.
  if (alvos.empty()) alvos.push_back(janela);
  for (Janela a : alvos) {
    const auto area = s.janelas->area_cliente(a);
    if (!area) continue;
    const int32_t w = (area->direita - area->esquerda) / 2, h = (area->baixo - area->topo) / 2;
    // Three points from the centre of the client area, each at a different position.
    for (auto [dx, dy] : {std::pair{0, 0}, {7, 5}, {14, 10}}) {
      // The message carries x in the low 16 bits and y in the high 16. With a centre of 640, 360
      // the second point is 647, 365, packed as 365 * 65536 + 647; the masks keep one half from
      // spilling into the other.
      const uint32_t x = uint32_t(w + dx) & 0xffff, y = uint32_t(h + dy) & 0xffff;
      s.janelas->postar(a, plataforma::mensagem::mouse_mover, 0, int64_t((y << 16) | x));
      s.relogio->dormir(espera_ponteiro);
    }
  }
}

// The first element (buttons, then links) whose trimmed name matches.
bool pressionar(plataforma::ClienteAutomacao& cliente, Janela j, const re2::RE2& padrao) {
  for (auto tipo : {plataforma::TipoControle::botao, plataforma::TipoControle::hiperlink}) {
    const auto elementos = cliente.descendentes(j, tipo);
    // A failed search for one control type still lets the other be tried.
    if (!elementos) continue;
    for (const auto& e : *elementos) {
      const auto nome = e ? e->nome() : std::nullopt;
      if (!nome) continue;
      if (re2::RE2::PartialMatch(comum::aparar(*nome), padrao)) {
        e->invocar();  // whether the press worked does not matter
        return true;
      }
    }
  }
  return false;
}

// True once a matching control has been invoked; false sends the request to its fallback.
bool tratar(TrocaEpisodio::Estado& est, plataforma::ClienteAutomacao* cliente, const PedidoEpisodio& p) {
  plataforma::Sistema& s = est.sistema;
  const re2::RE2* padrao = regex_do_comando(p.comando);
  if (!cliente || !padrao) return false;
  auto janelas = listar_janelas(*s.janelas);
  if (janelas.size() > janelas_por_pedido) janelas.resize(janelas_por_pedido);
  if (janelas.empty()) return false;
  // One untried window is enough to give the whole request the long budget.
  const bool alguma_nova = std::any_of(janelas.begin(), janelas.end(), [&](Janela j) { return !est.tentada(j); });
  const auto prazo = midia::somar(s.relogio->monotonico(), alguma_nova ? prazo_janela_nova : prazo_janela_vista);
  for (;;) {
    for (Janela j : janelas) {
      // Minimised windows get no pointer moves but are still searched.
      if (!s.janelas->minimizada(j)) mover_ponteiro(s, j);
      if (pressionar(*cliente, j, *padrao)) {
        est.marcar(j);
        return true;
      }
    }
    // Tested only after a full pass, so at least one pass runs and a slow one may overrun the
    // deadline. If each pass takes 90 ms, the 1200 ms budget is checked at 90, 580, 1070 and 1560
    // ms, giving four passes.
    if (s.relogio->monotonico() >= prazo) {
      // Giving up marks every window tried, so the next request over the same ones gets the short
      // budget.
      for (Janela j : janelas) est.marcar(j);
      return false;
    }
    s.relogio->dormir(intervalo_passes);
  }
}

// Runs until the channel yields no more requests. Exceptions are caught per request, since one
// escaping a thread function would end the process.
void thread_trocar_episodio(std::shared_ptr<TrocaEpisodio::Estado> est, comum::Receptor<PedidoEpisodio> pedidos) {
  std::shared_ptr<plataforma::ClienteAutomacao> cliente;
  bool criado = false;
  while (auto pedido = pedidos.receber()) {
    bool pressionado = false;
    try {
      if (!criado) {
        // Set before the attempt, so a failed creation is not repeated; later requests then find
        // no client and go to their fallback.
        criado = true;
        if (est->sistema.automacao) cliente = est->sistema.automacao->criar();
      }
      pressionado = tratar(*est, cliente.get(), *pedido);
    } catch (const std::exception& e) {
      erros::anotar(est->sistema, std::string("falha: thread streaming: ") + e.what());
    }
    // Outside both try blocks, so a failed request still frees the flag, and before the fallback,
    // so a slow one does not cause new presses to be dropped.
    est->ocupado = false;
    try {
      // An exception during the search leaves pressionado false, so the fallback runs then too.
      if (!pressionado && pedido->alternativa) pedido->alternativa();
      pedido->alternativa = nullptr;
    } catch (const std::exception& e) {
      erros::anotar(est->sistema, std::string("falha: thread streaming: ") + e.what());
    }
  }
}

}  // namespace

TrocaEpisodio::TrocaEpisodio(plataforma::Sistema sistema) : estado_(std::make_shared<Estado>()) {
  estado_->sistema = std::move(sistema);
}

// Dropping the sending end is what lets the worker's loop finish, so it must come before the join.
// The thread is moved out and joined after the lock is released.
TrocaEpisodio::~TrocaEpisodio() {
  std::thread worker;
  {
    std::lock_guard g(estado_->trava_worker);
    estado_->emissor.reset();
    worker = std::move(estado_->worker);
  }
  if (worker.joinable()) worker.join();
}

void TrocaEpisodio::pedir_troca_episodio(const std::string& comando, std::function<void()> alternativa) {
  Estado& est = *estado_;
  // These cases run the fallback at once, without touching the busy flag.
  if (!regex_do_comando(comando) || !est.sistema.janelas || listar_janelas(*est.sistema.janelas).empty()) {
    if (alternativa) alternativa();
    return;
  }
  // One request at a time: a press made meanwhile is dropped, fallback too.
  if (est.ocupado.exchange(true)) return;
  std::lock_guard g(est.trava_worker);
  if (!est.emissor) {
    auto [emissor, receptor] = comum::canal<PedidoEpisodio>();
    try {
      est.worker = std::thread(thread_trocar_episodio, estado_, std::move(receptor));
      // Stored only once the thread has started, so after a failed start the next request builds a
      // new channel and tries again.
      est.emissor = std::move(emissor);
    } catch (const std::system_error&) {
      // No worker: the command still takes effect the caller's way.
    }
  }
  // A send fails only when the worker is gone; the copy then still runs.
  auto reserva = alternativa;
  if (!est.emissor || !est.emissor->enviar(PedidoEpisodio{comando, std::move(alternativa)})) {
    // No worker will clear the flag for this request; left set, it would make every later press be
    // dropped.
    est.ocupado = false;
    if (reserva) reserva();
  }
}

}  // namespace streaming
