/*
 * Runs the thread that finds the display on a serial port, greets it and feeds it until told to
 * stop. rodar alternates between procurar, which returns a port only after saudar got the
 * firmware's greeting, and conectado, which sends settings, state and covers until a stop or an
 * error. Settings, status and the stop flag are shared with other threads through EstadoDisplay;
 * they are copied or changed under `trava`, and the lock is released before port traffic and
 * callbacks. To end the thread, call pedir_parada and then join it.
 */
#include "nucleo/display/trabalhador.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>

#include "nucleo/comum/numeros.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"

namespace display {

namespace {

using Nanos = int64_t;
// Durations are 64-bit nanosecond counts; 2500 * ms is 2,500,000,000, already past a signed 32-bit
// integer.
constexpr Nanos ms = 1'000'000;
constexpr Nanos espera_entre_buscas = 2500 * ms;
constexpr Nanos pausa_apos_perda = 1000 * ms;
constexpr Nanos prazo_saudacao = 3500 * ms;         // after the port opened
constexpr Nanos intervalo_quem_inicial = 500 * ms;  // greeting requests while connecting
constexpr Nanos intervalo_quem = 2000 * ms;         // and while connected
constexpr Nanos silencio_maximo = 8000 * ms;
constexpr Nanos intervalo_estado = 50 * ms;
constexpr Nanos janela_taxa = 1000 * ms;
constexpr Nanos pausa_falha_estado = 500 * ms;
constexpr std::size_t tamanho_leitura = 8192;

const plataforma::ParametrosSerial linha_serial{921600, 16384, std::chrono::milliseconds(50),
                                                std::chrono::milliseconds(1000)};

// USB-serial adapters that display boards carry, and the ESP32's own USB.
constexpr std::array<plataforma::IdUsb, 7> adaptadores{{{0x10C4, 0xEA60},
                                                        {0x1A86, 0x7523},
                                                        {0x1A86, 0x7522},
                                                        {0x1A86, 0x55D4},
                                                        {0x0403, 0x6001},
                                                        {0x0403, 0x6015},
                                                        {0x303A, 0x1001}}};

// The text names the 8 seconds of silencio_maximo, so the two must change together.
constexpr std::string_view erro_silencio = "O display não respondeu por 8 segundos.";
constexpr std::string_view sem_estado = "O PRAVEX não respondeu a tempo.";

// The status keys published together (keys not named keep their values):
//   set  when                            status        detalhe               porta
//   A    stopped                         "desligado"   ""                    ""
//   B    no candidate (auto)             "procurando"  nenhum_esp32          ""
//   C    the chosen port is absent       "procurando"  indisponivel          ""
//   D    every candidate failed before   "procurando"  nao_respondeu_antes   ""
//   E    before each attempt             "procurando"  conectando            ""
//   F    nobody answered                 "procurando"  nao_respondeu         ""
//   G    nobody answered, one was busy   "em_uso"      em_uso                ""
//   H    greeting done                   "conectado"   ""                    the port
//   I    connection lost                 "procurando"  desconectado          ""
// Every set but H also sets taxa to 0.
constexpr std::string_view nenhum_esp32 = "Nenhum ESP32 encontrado. Ligue o cabo USB (ou escolha a porta ao lado).";
// Texts holding {} are formatted through fmt::runtime with a single argument, so the compiler does
// not check them. A second {} would throw when the message is built.
constexpr std::string_view indisponivel = "{} não está disponível.";
constexpr std::string_view nao_respondeu_antes =
    "{} não respondeu. Grave o firmware PravexDisplayUSB e desligue e ligue o “Display USB” (ou reconecte o cabo).";
constexpr std::string_view conectando = "Conectando em {}…";
constexpr std::string_view nao_respondeu = "{} não respondeu. O firmware PravexDisplayUSB está gravado?";
constexpr std::string_view em_uso = "{} está em uso por outro programa. Feche o Monitor Serial do Arduino IDE.";
constexpr std::string_view desconectado = "O display foi desconectado ou parou de responder.";

// Joins names for a message: COM3 and COM5 give "COM3, COM5".
std::string juntar(const std::vector<std::string>& nomes) {
  std::string r;
  for (const auto& n : nomes) r += (r.empty() ? "" : ", ") + n;
  return r;
}

// Holds references only, so the state, system and callbacks must outlive rodar.
class Trabalhador {
 public:
  Trabalhador(EstadoDisplay& e, const plataforma::Sistema& s, const Chamadas& c) : e_(e), s_(s), c_(c) {}

  void rodar() {
    for (;;) {
      if (deve_parar(e_)) {
        // The stop status is published here alone in the normal course: procurar and conectado
        // just return on a stop and let the loop come back to this check.
        publicar({{"status", "desligado"}, {"detalhe", ""}, {"porta", ""}, {"taxa", 0}});
        return;
      }
      json::Valor config;
      {
        std::lock_guard g(e_.trava);
        config = e_.config;
      }
      auto porta = procurar(config);
      if (!porta) {
        // When procurar returned because of a stop, the wait condition already holds and no search
        // interval is spent.
        esperar(e_, *s_.relogio, std::chrono::nanoseconds(espera_entre_buscas));
        continue;
      }
      auto r = conectado(*porta);
      // Closed before the loss is announced and before the next search, which may need to open the
      // same port again.
      fechar_porta(*porta);
      // conectado returns without an error only on a stop, so an error here means that the link
      // was lost.
      if (!r) {
        procurando(std::string(desconectado));
        erros::anotar(s_, "[display] " + r.error());
        s_.relogio->dormir(std::chrono::nanoseconds(pausa_apos_perda));
      }
    }
  }

 private:
  Nanos agora() const {
    const auto i = s_.relogio->monotonico();
    // The seconds are widened before the multiplication: 12 s and 500,000,000 ns give
    // 12,500,000,000.
    return static_cast<Nanos>(i.segundos) * 1'000'000'000 + i.nanos;
  }

  void publicar(const std::vector<std::pair<std::string, json::Valor>>& chaves) {
    publicar_status(e_, c_.avisar, chaves);
  }
  // Writes the four keys shared by the status sets other than A and H, so a port or rate from an
  // earlier connection cannot linger.
  void procurando(std::string detalhe, std::string status = "procurando") {
    publicar({{"status", std::move(status)}, {"detalhe", std::move(detalhe)}, {"porta", ""}, {"taxa", 0}});
  }

  // Lists the ports, picks candidates, leaves out those that failed before and greets the rest in
  // order. The first to answer is returned open; otherwise the status says why and the result is
  // empty, except on a stop, which returns without a new status.
  std::optional<Porta> procurar(const json::Valor& config) {
    // Without a serial service the list is empty, so no candidate arises and the abrir call
    // further down is not reached with a null service.
    std::vector<plataforma::PortaPresente> presentes = s_.serial ? s_.serial->portas() : decltype(presentes){};
    // Sorting puts equal names side by side, which std::unique needs. The order is that of text,
    // so COM10 comes before COM3.
    std::sort(presentes.begin(), presentes.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
    presentes.erase(
        std::unique(presentes.begin(), presentes.end(), [](const auto& a, const auto& b) { return a.nome == b.nome; }),
        presentes.end());
    const auto presente = [&](const std::string& n) {
      return std::any_of(presentes.begin(), presentes.end(), [&](const auto& p) { return p.nome == n; });
    };
    std::set<std::string> sem_resposta;
    std::string ultima;
    {
      std::lock_guard g(e_.trava);
      // Forgetting ports that were unplugged gives them a new attempt once they are back.
      std::erase_if(e_.portas_tentadas, [&](const std::string& n) { return !presente(n); });
      sem_resposta = e_.portas_tentadas;
      ultima = e_.porta_lembrada;
    }

    const std::string porta = ler_ajustes_display(config).porta;
    std::vector<std::string> candidatos;
    if (porta == "auto") {
      // While the remembered port is plugged in it is the only automatic candidate, and its
      // adapter identifier is not checked. Other adapters are considered only once it is gone.
      if (!ultima.empty() && presente(ultima)) {
        candidatos.push_back(ultima);
      } else {
        for (const auto& p : presentes)
          if (p.usb && std::find(adaptadores.begin(), adaptadores.end(), *p.usb) != adaptadores.end())
            candidatos.push_back(p.nome);
      }
      if (candidatos.empty()) {
        procurando(std::string(nenhum_esp32));
        return std::nullopt;
      }
    } else if (presente(porta)) {
      // A port chosen by name needs only to be present, whatever its USB identifier.
      candidatos.push_back(porta);
    } else {
      procurando(fmt::format(fmt::runtime(indisponivel), porta));
      return std::nullopt;
    }

    std::vector<std::string> filtrados;
    for (auto i = proxima_porta(candidatos, 0, sem_resposta, ultima); i;
         i = proxima_porta(candidatos, *i + 1, sem_resposta, ultima))
      filtrados.push_back(candidatos[*i]);
    if (filtrados.empty()) {
      procurando(fmt::format(fmt::runtime(nao_respondeu_antes), juntar(candidatos)));
      return std::nullopt;
    }

    std::optional<std::string> ocupada;
    for (const auto& nome : filtrados) {
      if (deve_parar(e_)) return std::nullopt;
      procurando(fmt::format(fmt::runtime(conectando), nome));
      auto aberta = s_.serial->abrir(nome, linha_serial);
      if (!aberta) {
        // A port that could not be opened is not added to portas_tentadas, so the next search
        // tries it again.
        if (aberta.error().ocupada) ocupada = nome;
        continue;
      }
      Porta p{std::move(*aberta), nome, {}};
      if (saudar(p)) {
        {
          std::lock_guard g(e_.trava);
          // Remembered under the lock as soon as the greeting succeeds, so the search after a lost
          // link goes straight back to this port.
          e_.porta_lembrada = nome;
        }
        publicar({{"status", "conectado"}, {"detalhe", ""}, {"porta", nome}});
        return p;
      }
      fechar_porta(p);
      // A stop also makes saudar return false; leaving here keeps a port that was merely
      // interrupted from being marked as silent.
      if (deve_parar(e_)) return std::nullopt;
      // The remembered port is not marked, so a display that is slow to restart is tried again at
      // each search.
      if (nome != ultima) {
        std::lock_guard g(e_.trava);
        e_.portas_tentadas.insert(nome);
      }
    }
    // A busy port takes precedence over silent ones in the message. With several busy, the last
    // one is named.
    if (ocupada)
      procurando(fmt::format(fmt::runtime(em_uso), *ocupada), "em_uso");
    else
      procurando(fmt::format(fmt::runtime(nao_respondeu), juntar(filtrados)));
    return std::nullopt;
  }

  // Greeting requests every 0.5 s (seven at most) until the display
  // firmware greets back or 3.5 s have passed since the port opened.
  bool saudar(Porta& p) {
    const Nanos prazo = agora() + prazo_saudacao;
    Nanos proximo = agora();
    while (agora() < prazo && !deve_parar(e_)) {
      if (agora() >= proximo) {
        // A failed write or read ends the attempt at once, and procurar treats it like a port that
        // did not answer.
        if (!escrever_porta(p, linha_quem)) return false;
        proximo = agora() + intervalo_quem_inicial;
      }
      auto lido = ler_porta(p);
      if (!lido) return false;
      for (const auto& linha : p.linhas.acrescentar(*lido)) {
        const auto obj = ler_linha_json(linha);
        const auto s = obj ? ler_saudacao(*obj) : std::nullopt;
        // Boot messages, other JSON and greetings from another app are passed over, and the wait
        // goes on until the deadline.
        if (s && s->do_firmware) {
          publicar({{"versao", s->versao}, {"blk", s->blk}});
          return true;
        }
      }
    }
    return false;
  }

  // Each pass sends changed settings, reads the port, checks the greeting timers, sends the state
  // when due and updates the rate. It returns normally only on a stop; port errors and long
  // silence return a text that rodar records.
  std::expected<void, std::string> conectado(Porta& p) {
    p.linhas.limpar();  // whatever came after the greeting is dropped
    const Nanos inicio = agora();
    Nanos ultima_saudacao = inicio, ultimo_quem = inicio, inicio_janela = inicio;
    // Set one interval back so that the first state is due on the first pass.
    Nanos ultimo_estado = inicio - intervalo_estado;
    // The settings generation the device has; a plain flag beside it, as GCC
    // misreads an optional integer here as used uninitialised.
    uint64_t geracao_enviada = 0;
    bool config_enviada = false;
    uint64_t ultima_capa = 0;
    bool capa_enviada = false;
    uint64_t contagem = 0;
    const auto falhou = [](const ErroPorta& e) { return std::unexpected(e.texto); };

    for (;;) {
      if (deve_parar(e_)) return {};
      json::Valor config;
      uint64_t geracao = 0;
      {
        std::lock_guard g(e_.trava);
        // Settings and counter are copied under one lock, so the generation noted as sent belongs
        // to the settings that were sent.
        config = e_.config;
        geracao = e_.contador_config;
      }
      if (!config_enviada || geracao_enviada != geracao) {
        if (auto w = escrever_porta(p, linha_config(config)); !w) return falhou(w.error());
        geracao_enviada = geracao;
        config_enviada = true;
      }

      auto lido = ler_porta(p);
      if (!lido) return falhou(lido.error());
      for (const auto& linha : p.linhas.acrescentar(*lido)) {
        const auto obj = ler_linha_json(linha);
        const auto s = obj ? ler_saudacao(*obj) : std::nullopt;
        if (!s) continue;  // only greetings mean anything here, whatever their app
        ultima_saudacao = agora();
        if (s->reiniciou) {
          erros::anotar(
              s_, fmt::format("[display] ESP32 iniciou (motivo {}: {})", s->rr_texto, s->motivo.value_or("ligou")));
          // A restarted device has lost what it was sent. Clearing this flag and capa_enviada
          // makes the settings go out on the next pass and the cover with the next state, even if
          // neither changed.
          config_enviada = false;
          if (s->motivo) publicar({{"reinicio", *s->motivo}});
          capa_enviada = false;
        }
        publicar({{"versao", s->versao}, {"blk", s->blk}});
      }

      const Nanos t = agora();
      if (t - ultimo_quem >= intervalo_quem) {
        if (auto w = escrever_porta(p, linha_quem); !w) return falhou(w.error());
        ultimo_quem = t;
      }
      // Only greetings renew ultima_saudacao, not other traffic. With a request every 2 s, about
      // four in a row must go unanswered before the link counts as lost.
      if (t - ultima_saudacao > silencio_maximo) return std::unexpected(std::string(erro_silencio));

      if (agora() - ultimo_estado >= intervalo_estado) {
        auto r =
            c_.pedir_estado ? c_.pedir_estado() : mensagens::RespostaComando(std::unexpected(std::string(sem_estado)));
        if (!r) {
          // The reason shows as detalhe while the connection stays up. Since ultimo_estado is not
          // advanced, the state is asked for again on the next pass, after settings, reading and
          // the silence check have had their turn.
          publicar({{"detalhe", r.error()}});
          s_.relogio->dormir(std::chrono::nanoseconds(pausa_falha_estado));
          continue;
        }
        const json::Valor d = objeto_estado(*r);
        if (auto w = escrever_porta(p, texto_estado(d)); !w) return falhou(w.error());
        // The display sees a complete line only after this second write, so nothing may be written
        // between the two.
        if (auto w = escrever_porta(p, "\n"); !w) return falhou(w.error());
        const uint64_t capa = numero_capa(d);
        // A cover goes out only when its number changes or after a restart, not with every state.
        if (!capa_enviada || capa != ultima_capa) {
          std::optional<json::Valor> resposta;
          if (capa != 0 && c_.pedir_capa) resposta = c_.pedir_capa();
          if (auto w = escrever_porta(p, linha_capa(capa, resposta)); !w) return falhou(w.error());
          // The number is noted even when the request gave no picture, so a failed cover is not
          // asked for again with each state.
          ultima_capa = capa;
        }
        // Taken after the writes, so the 50 ms count from the end of one state to the start of the
        // next.
        ultimo_estado = agora();
        ++contagem;
        capa_enviada = true;
      }

      if (t - inicio_janela >= janela_taxa) {
        const double segundos = static_cast<double>(t - inicio_janela) / 1e9;
        // Dividing by the real length of the window evens out late passes: 18 states in 1.05 s
        // give 17. Clearing detalhe here removes the text of an earlier failed state request.
        publicar(
            {{"taxa", numeros::arredondar_para<uint64_t>(static_cast<double>(contagem) / segundos)}, {"detalhe", ""}});
        contagem = 0;
        inicio_janela = t;
      }
    }
  }

  EstadoDisplay& e_;
  const plataforma::Sistema& s_;
  const Chamadas& c_;
};

}  // namespace

// The flag changes under the lock so that a worker about to wait cannot miss it. The notification
// follows the unlock, so the woken thread need not block on the mutex.
void pedir_parada(EstadoDisplay& estado) {
  {
    std::lock_guard g(estado.trava);
    estado.parar = true;
    ++estado.despertador;
  }
  estado.sinal.notify_all();
}

bool deve_parar(EstadoDisplay& estado) {
  std::lock_guard g(estado.trava);
  return estado.parar;
}

void esperar(EstadoDisplay& estado, plataforma::Relogio& relogio, std::chrono::nanoseconds tempo) {
  // Rounding up keeps a wait shorter than a millisecond from becoming zero; 1.2 ms becomes 2 ms.
  const auto arredondado = std::chrono::ceil<std::chrono::milliseconds>(tempo);
  std::unique_lock g(estado.trava);
  const uint32_t lido = estado.despertador;
  // `parar` is tested as well as the word, because a stop requested before `lido` was read is
  // already counted in it and would show no change.
  relogio.esperar(g, estado.sinal, arredondado, [&] { return estado.despertador != lido || estado.parar; });
}

void publicar_status(EstadoDisplay& estado, const std::function<void()>& avisar,
                     const std::vector<std::pair<std::string, json::Valor>>& chaves) {
  bool mudou = false;
  {
    std::lock_guard g(estado.trava);
    // Working on a copy allows the whole set of keys to be compared and replaced at once, so
    // readers under the lock do not see half of it.
    json::Valor novo = estado.status;
    for (const auto& [chave, valor] : chaves) novo[chave] = valor;
    mudou = novo != estado.status;
    if (mudou) estado.status = std::move(novo);
  }
  // Called only on a real change, so repeated greetings with the same version stay quiet. The lock
  // is released first, as `trava` is not recursive and the callback may want to read the status.
  if (mudou && avisar) avisar();
}

// Returns the first index from `desde` that may be tried. With COM3, COM5 and COM7, the first two
// silent and COM5 remembered, it gives 1 from 0 and 2 from 2.
std::optional<std::size_t> proxima_porta(const std::vector<std::string>& candidatos, std::size_t desde,
                                         const std::set<std::string>& sem_resposta, const std::string& ultima) {
  for (std::size_t i = desde; i < candidatos.size(); ++i)
    if (!sem_resposta.contains(candidatos[i]) || candidatos[i] == ultima) return i;
  return std::nullopt;
}

std::expected<void, ErroPorta> escrever_porta(Porta& porta, std::string_view bytes) {
  if (!porta.handle) return std::unexpected(ErroPorta{"Porta fechada.", 0});
  std::span<const uint8_t> resto(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // A port may take only part of the bytes: a 13-byte request accepted as 8 goes on with the other
  // 5.
  while (!resto.empty()) {
    const auto r = porta.handle->escrever(resto);
    if (!r) return std::unexpected(ErroPorta{"Falha ao escrever na porta.", r.error()});
    // Accepting nothing counts as a failure; otherwise this loop could run without end.
    if (*r == 0) return std::unexpected(ErroPorta{"A porta parou de aceitar dados.", 0});
    resto = resto.subspan(std::min(*r, resto.size()));
  }
  return {};
}

std::expected<std::vector<uint8_t>, ErroPorta> ler_porta(Porta& porta) {
  if (!porta.handle) return std::unexpected(ErroPorta{"Porta fechada.", 0});
  std::vector<uint8_t> dados(tamanho_leitura);
  const auto r = porta.handle->ler(dados);
  if (!r) return std::unexpected(ErroPorta{"Falha ao ler da porta.", r.error()});
  // Cut to what arrived. An empty result is no error; it means that nothing came in this read.
  dados.resize(std::min(*r, dados.size()));
  return dados;
}

// Reads and writes after this return "Porta fechada." instead of using the handle, and closing
// twice does nothing more.
void fechar_porta(Porta& porta) { porta.handle.reset(); }

void executar(EstadoDisplay& estado, const plataforma::Sistema& sistema, const Chamadas& chamadas) {
  Trabalhador(estado, sistema, chamadas).rodar();
}

// Takes its arguments by value so that they live as long as the thread, whatever the starter does
// with its own. No exception may leave this function, because that would end the whole process.
void thread_display(std::shared_ptr<EstadoDisplay> estado, plataforma::Sistema sistema, Chamadas chamadas) {
  try {
    executar(*estado, sistema, chamadas);
    return;
  } catch (const std::exception& ex) {
    erros::anotar(sistema, std::string("falha: ") + ex.what());
  } catch (...) {
    erros::anotar(sistema, "falha: exceção desconhecida no display");
  }
  // The worker is gone: the window must not keep showing a live link.
  try {
    publicar_status(*estado, chamadas.avisar, {{"status", "desligado"}, {"detalhe", ""}, {"porta", ""}, {"taxa", 0}});
  } catch (...) {
  }
}

// The caller owns the thread and must join or detach it; destroying it while still joinable ends
// the process.
std::thread iniciar_thread(std::shared_ptr<EstadoDisplay> estado, plataforma::Sistema sistema, Chamadas chamadas) {
  return std::thread(thread_display, std::move(estado), std::move(sistema), std::move(chamadas));
}

}  // namespace display
