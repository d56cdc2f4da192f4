#include "plataforma/linux/midia_mpris.h"

#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "nucleo/comum/numeros.h"
#include "plataforma/linux/midia_mpris_capa.h"
#include "plataforma/linux/recursos_linux.h"
#include "plataforma/linux/xdg.h"

namespace plataforma::nativo {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view prefixo_mpris = "org.mpris.MediaPlayer2.";
constexpr const char* caminho_mpris = "/org/mpris/MediaPlayer2";
constexpr const char* interface_raiz = "org.mpris.MediaPlayer2";
constexpr const char* interface_tocador = "org.mpris.MediaPlayer2.Player";
constexpr const char* sem_faixa = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// Wall-clock time in 100-ns ticks since 1601, as the timelines are stamped.
int64_t ticks_agora() {
  const auto d = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() / 100 + 116444736000000000LL;
}

// The executable's path of a process; empty when it cannot be read.
std::string exe_do_processo(uint32_t pid) {
  std::error_code ec;
  std::string caminho = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
  if (ec) return {};
  if (caminho.ends_with(" (deleted)")) caminho.resize(caminho.size() - 10);
  return caminho;
}

// The Name of the player's desktop entry; empty without one.
std::string nome_da_entrada(const std::string& entrada) {
  if (entrada.empty()) return {};
  auto e = xdg::entrada_por_id(entrada);
  return e ? e->nome : std::string();
}

// What is kept of a player's word: players are other programs, and one
// that sends megabytes of title or a hundred thousand artists must cost no
// more than what the pages can show. Texts are cut before they are copied
// (sd-bus hands out pointers into the message), lists and metadata entries
// past their count are skipped unread.
constexpr size_t texto_max = 4096;
constexpr size_t itens_max = 32;
constexpr size_t entradas_max = 64;

// At most `texto_max` bytes, cut between characters (the bus only carries
// valid UTF-8).
std::string_view cortar(std::string_view s, size_t maximo = texto_max) {
  if (s.size() <= maximo) return s;
  size_t n = maximo;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// One property value, whatever D-Bus type the player chose for it.
struct Valor {
  std::optional<std::string> texto;
  std::optional<int64_t> inteiro;
  std::optional<double> real;
  std::optional<bool> logico;
  std::vector<std::string> textos;
  bool cortado = false;  // a text or the list was longer than kept
  // The text when it was kept whole: an address or a name cut short would
  // name something else.
  std::optional<std::string> inteiro_texto() const { return cortado ? std::nullopt : texto; }
};

template <typename T>
int ler_simples(sd_bus_message* m, char tipo, T& destino) {
  return sd_bus_message_read_basic(m, tipo, &destino);
}

// Reads the variant at the cursor.
int ler_variante(sd_bus_message* m, Valor& v) {
  char tipo = 0;
  const char* conteudo = nullptr;
  int r = sd_bus_message_peek_type(m, &tipo, &conteudo);
  if (r <= 0 || tipo != SD_BUS_TYPE_VARIANT || !conteudo) return r < 0 ? r : -EINVAL;
  if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, conteudo)) < 0) return r;
  const std::string_view c = conteudo;
  if (c == "s" || c == "o" || c == "g") {
    const char* s = nullptr;
    if ((r = sd_bus_message_read_basic(m, c[0], &s)) < 0) return r;
    const std::string_view inteiro = s ? s : "";
    v.texto = std::string(cortar(inteiro));
    v.cortado = v.texto->size() < inteiro.size();
  } else if (c == "x") {
    int64_t x = 0;
    if ((r = ler_simples(m, 'x', x)) < 0) return r;
    v.inteiro = x;
  } else if (c == "t") {
    uint64_t x = 0;
    if ((r = ler_simples(m, 't', x)) < 0) return r;
    v.inteiro = static_cast<int64_t>(std::min<uint64_t>(x, std::numeric_limits<int64_t>::max()));
  } else if (c == "i") {
    int32_t x = 0;
    if ((r = ler_simples(m, 'i', x)) < 0) return r;
    v.inteiro = x;
  } else if (c == "u") {
    uint32_t x = 0;
    if ((r = ler_simples(m, 'u', x)) < 0) return r;
    v.inteiro = x;
  } else if (c == "d") {
    double x = 0;
    if ((r = ler_simples(m, 'd', x)) < 0) return r;
    v.real = x;
  } else if (c == "b") {
    int x = 0;
    if ((r = ler_simples(m, 'b', x)) < 0) return r;
    v.logico = x != 0;
  } else if (c == "as") {
    if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "s")) < 0) return r;
    const char* s = nullptr;
    while (v.textos.size() < itens_max && (r = sd_bus_message_read_basic(m, 's', &s)) > 0) {
      const std::string_view inteiro = s;
      v.textos.emplace_back(cortar(inteiro));
      v.cortado |= v.textos.back().size() < inteiro.size();
    }
    if (r >= 0 && v.textos.size() == itens_max)
      while ((r = sd_bus_message_skip(m, "s")) > 0) v.cortado = true;
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
  } else if ((r = sd_bus_message_skip(m, conteudo)) < 0) {
    return r;
  }
  return sd_bus_message_exit_container(m);
}

// Walks an a{sv} at the cursor; `f` must consume each entry's variant.
// Entries past `maximo` are skipped unread.
int percorrer(sd_bus_message* m, const std::function<int(std::string_view)>& f, size_t maximo = entradas_max) {
  int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
  if (r < 0) return r;
  for (size_t n = 0;; ++n) {
    if (n == maximo) {
      while ((r = sd_bus_message_skip(m, "{sv}")) > 0) {
      }
      break;
    }
    if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) <= 0) break;
    const char* chave = nullptr;
    if ((r = sd_bus_message_read_basic(m, 's', &chave)) < 0) return r;
    if ((r = f(chave)) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

struct Tocador {
  std::string nome;  // the well-known name
  std::string dono;  // its unique name, the sender of its signals
  uint64_t geracao = 0;
  int pendentes = 0;  // first reads not answered yet; listed once none are
  uint32_t pid = 0;
  std::string caminho_exe, exe, entrada;
  std::string identidade, nome_entrada;  // Identity; the desktop entry's Name
  std::optional<int32_t> status;
  std::optional<double> taxa;
  std::string titulo, artista, capa, faixa;
  std::optional<int64_t> duracao_us;
  int64_t posicao_us = 0;
  int64_t posicao_em = 0;  // ticks since 1601 when the position was read
  bool pode_proxima = false, pode_anterior = false, pode_buscar = false;
  // Greater: commanded or started playing more recently; 0 for a player that
  // has done neither since it appeared.
  uint64_t atividade = 0;
};

std::optional<int32_t> status_de(std::string_view s) {
  if (s == "Playing") return status_tocando;
  if (s == "Paused") return 5;
  if (s == "Stopped") return 3;
  return std::nullopt;
}

// The bus connection and its thread; the players as they last said.
class Barramento {
 public:
  Barramento(sd_bus* bus, const OpcoesMpris& o)
      : bus_(bus), opcoes_(o), acorda_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Barramento() {
    parar_ = true;
    acordar();
    if (thread_.joinable()) thread_.join();
    esquecer_todos();
    sd_bus_flush_close_unref(bus_);
    if (acorda_ >= 0) ::close(acorda_);
  }
  Barramento(const Barramento&) = delete;
  Barramento& operator=(const Barramento&) = delete;

  bool iniciar() {
    if (acorda_ < 0) return false;
    const std::string dono_mudou =
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
        "arg0namespace='org.mpris.MediaPlayer2'";
    const std::string propriedades = std::string("type='signal',interface='org.freedesktop.DBus.Properties',") +
                                     "member='PropertiesChanged',path='" + caminho_mpris + "'";
    const std::string buscou =
        std::string("type='signal',interface='") + interface_tocador + "',member='Seeked',path='" + caminho_mpris + "'";
    if (sd_bus_add_match_async(bus_, nullptr, dono_mudou.c_str(), &Barramento::ao_mudar_dono, nullptr, this) < 0 ||
        sd_bus_add_match_async(bus_, nullptr, propriedades.c_str(), &Barramento::ao_mudar_propriedades, nullptr, this) <
            0 ||
        sd_bus_add_match_async(bus_, nullptr, buscou.c_str(), &Barramento::ao_buscar, nullptr, this) < 0)
      return false;
    chamar("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
           [this](sd_bus_message* m) { listar_nomes(m); });
    thread_ = std::thread([this] { laco(); });
    pthread_setname_np(thread_.native_handle(), "midia-mpris");
    return true;
  }

  // Players do not signal their position as it moves: it is asked of each
  // playing one every intervalo_posicao while wanted, and not at all
  // otherwise. Wanted again, it is asked at once, and this waits (a little)
  // for the answers, so the pass that follows reads a fresh one.
  void querer_posicoes(bool sim) {
    if (posicoes_.exchange(sim) == sim || !sim) return;
    auto respondidas = std::make_shared<std::promise<void>>();
    auto futuro = respondidas->get_future();
    enfileirar([this, respondidas] {
      proxima_posicao_ = std::chrono::steady_clock::now() + opcoes_.intervalo_posicao;
      pedir_posicoes([respondidas] { respondidas->set_value(); });
    });
    (void)futuro.wait_for(opcoes_.prazo_comando);
  }

  // A method of a player's Player interface, run on the bus thread; whether
  // the player answered without an error within the time-out.
  bool comandar(const std::string& nome, const char* metodo, std::function<int(sd_bus_message*)> anexar = nullptr) {
    auto resposta = std::make_shared<std::promise<bool>>();
    auto futuro = resposta->get_future();
    enfileirar([this, nome, metodo, anexar = std::move(anexar), resposta] {
      const bool enviado = chamar(
          nome.c_str(), caminho_mpris, interface_tocador, metodo, anexar,
          [resposta](sd_bus_message* m) { resposta->set_value(m != nullptr); }, opcoes_.prazo_comando);
      if (!enviado) resposta->set_value(false);
    });
    return futuro.wait_for(opcoes_.prazo_comando + 100ms) == std::future_status::ready && futuro.get();
  }

  bool conectado() const { return !perdido_; }

  // The user commanded it: it is the current player until another starts
  // playing. Called with `trava` held.
  void marcar_atividade(Tocador& t) { t.atividade = ++atividades_; }

  std::mutex trava;
  std::vector<Tocador> tocadores;  // in the order they appeared
  std::shared_ptr<mpris::CapasRemotas> remotas = std::make_shared<mpris::CapasRemotas>();

 private:
  void acordar() {
    const uint64_t um = 1;
    if (acorda_ >= 0) (void)!::write(acorda_, &um, sizeof um);
  }

  void enfileirar(std::function<void()> f) {
    {
      std::lock_guard g(fila_trava_);
      fila_.push_back(std::move(f));
    }
    acordar();
  }

  void laco() {
    try {
      proxima_posicao_ = std::chrono::steady_clock::now() + opcoes_.intervalo_posicao;
      while (!parar_) {
        if (!perdido_) {
          int r = 0;
          while ((r = sd_bus_process(bus_, nullptr)) > 0) {
          }
          if (r < 0) perder();
        }
        std::deque<std::function<void()>> fila;
        {
          std::lock_guard g(fila_trava_);
          fila.swap(fila_);
        }
        for (auto& f : fila) f();
        if (perdido_) {
          // Nothing to wait for but the stop; the commands above have failed.
          pollfd p{acorda_, POLLIN, 0};
          ::poll(&p, 1, -1);
          drenar();
          continue;
        }
        // With nobody wanting positions, or no player playing, only the bus
        // and the queue wake the thread.
        int espera = -1;
        if (posicoes_ && algum_tocando()) {
          const auto agora = std::chrono::steady_clock::now();
          if (agora >= proxima_posicao_) {
            pedir_posicoes();
            proxima_posicao_ = agora + opcoes_.intervalo_posicao;
          }
          espera = static_cast<int>(
              std::chrono::duration_cast<std::chrono::milliseconds>(proxima_posicao_ - agora).count() + 1);
        }
        uint64_t limite = 0;
        if (sd_bus_get_timeout(bus_, &limite) >= 0 && limite != UINT64_MAX) {
          timespec ts{};
          clock_gettime(CLOCK_MONOTONIC, &ts);
          const uint64_t ja = static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
          const int ate_limite =
              limite > ja ? static_cast<int>(std::min<uint64_t>((limite - ja) / 1000 + 1, INT_MAX)) : 0;
          espera = espera < 0 ? ate_limite : std::min(espera, ate_limite);
        }
        pollfd p[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}, {acorda_, POLLIN, 0}};
        ::poll(p, 2, espera);
        drenar();
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "falha: mpris %s\n", e.what());
    }
  }

  void drenar() {
    uint64_t n = 0;
    (void)!::read(acorda_, &n, sizeof n);
  }

  // The session bus went away: no player is left.
  void perder() {
    perdido_ = true;
    std::fprintf(stderr, "mídia: o barramento de sessão se perdeu\n");
    esquecer_todos();
  }

  // The player's desktop entry for its executable, as far as both are known
  // now. Called with `trava` held.
  void anotar_entrada(const Tocador& t) {
    if (!opcoes_.nomes) return;
    if (t.caminho_exe.empty() || t.entrada.empty())
      opcoes_.nomes->esquecer_tocador(t.nome);
    else
      opcoes_.nomes->anotar_tocador(t.nome, t.caminho_exe, t.entrada);
  }

  // Called with `trava` held.
  void remover(const std::string& nome) {
    if (opcoes_.nomes) opcoes_.nomes->esquecer_tocador(nome);
    remotas->esquecer(nome);
    if (std::erase_if(tocadores, [&](const Tocador& t) { return t.nome == nome; }) > 0)
      // What a player's large messages took on this thread's heap goes back
      // to the system with it, rather than staying as free space of ours.
      ::malloc_trim(0);
  }

  void esquecer_todos() {
    std::lock_guard g(trava);
    while (!tocadores.empty()) remover(tocadores.front().nome);
  }

  // An asynchronous call on the bus thread; `resposta` gets the reply, or
  // null on an error or time-out. False when it could not be sent.
  bool chamar(const char* destino, const char* caminho, const char* interface, const char* metodo,
              const std::function<int(sd_bus_message*)>& anexar, std::function<void(sd_bus_message*)> resposta,
              std::chrono::milliseconds prazo = 2000ms) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(bus_, &m, destino, caminho, interface, metodo) < 0) return false;
    if (anexar && anexar(m) < 0) {
      sd_bus_message_unref(m);
      return false;
    }
    auto* f = new std::function<void(sd_bus_message*)>(std::move(resposta));
    sd_bus_slot* slot = nullptr;
    const int r = sd_bus_call_async(
        bus_, &slot, m,
        [](sd_bus_message* r, void* u, sd_bus_error*) -> int {
          auto& cb = *static_cast<std::function<void(sd_bus_message*)>*>(u);
          cb(sd_bus_message_is_method_error(r, nullptr) ? nullptr : r);
          return 0;
        },
        f, static_cast<uint64_t>(prazo.count()) * 1000u);
    sd_bus_message_unref(m);
    if (r < 0) {
      delete f;
      return false;
    }
    // The slot lives as long as the call; the callback goes with it.
    sd_bus_slot_set_destroy_callback(slot,
                                     [](void* u) { delete static_cast<std::function<void(sd_bus_message*)>*>(u); });
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    return true;
  }

  bool obter(const std::string& nome, const char* interface, const char* propriedade,
             std::function<void(sd_bus_message*)> resposta) {
    std::string i = interface, p = propriedade;
    return chamar(
        nome.c_str(), caminho_mpris, "org.freedesktop.DBus.Properties", "Get",
        [i, p](sd_bus_message* m) { return sd_bus_message_append(m, "ss", i.c_str(), p.c_str()); },
        std::move(resposta));
  }

  Tocador* achar(const std::string& nome, uint64_t geracao) {
    for (auto& t : tocadores)
      if (t.nome == nome && t.geracao == geracao) return &t;
    return nullptr;
  }

  void listar_nomes(sd_bus_message* m) {
    if (!m || sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "s") < 0) return;
    const char* s = nullptr;
    std::vector<std::string> nomes;
    while (sd_bus_message_read_basic(m, 's', &s) > 0)
      if (std::string_view(s).starts_with(prefixo_mpris)) nomes.emplace_back(s);
    for (const auto& nome : nomes)
      chamar(
          "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
          [nome](sd_bus_message* c) { return sd_bus_message_append(c, "s", nome.c_str()); },
          [this, nome](sd_bus_message* r) {
            const char* dono = nullptr;
            if (r && sd_bus_message_read(r, "s", &dono) >= 0 && dono) adicionar(nome, dono);
          });
  }

  void adicionar(const std::string& nome, const std::string& dono) {
    uint64_t g = 0;
    {
      std::lock_guard trava_g(trava);
      for (const auto& t : tocadores)
        if (t.nome == nome && t.dono == dono) return;  // listed and announced both
      remover(nome);
      Tocador t;
      t.nome = nome;
      t.dono = dono;
      t.geracao = g = ++geracoes_;
      t.pendentes = 4;
      tocadores.push_back(std::move(t));
    }
    auto lido = [this, nome, g](const std::function<void(Tocador&)>& f) {
      std::lock_guard trava_g(trava);
      if (Tocador* t = achar(nome, g)) {
        f(*t);
        anotar_entrada(*t);
        if (--t->pendentes == 0 && t->status == status_tocando) t->atividade = ++atividades_;
      }
    };
    chamar(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        [nome](sd_bus_message* c) { return sd_bus_message_append(c, "s", nome.c_str()); },
        [lido](sd_bus_message* r) {
          uint32_t pid = 0;
          if (r && sd_bus_message_read(r, "u", &pid) < 0) pid = 0;
          const std::string caminho = pid ? exe_do_processo(pid) : std::string();
          lido([&](Tocador& t) {
            t.pid = pid;
            t.caminho_exe = caminho;
            t.exe = std::filesystem::path(caminho).filename().string();
          });
        });
    obter(nome, interface_raiz, "DesktopEntry", [lido](sd_bus_message* r) {
      Valor v;
      if (r) (void)ler_variante(r, v);
      const std::string entrada = v.inteiro_texto().value_or("");
      const std::string nome_entrada = nome_da_entrada(entrada);
      lido([&](Tocador& t) {
        t.entrada = entrada;
        t.nome_entrada = nome_entrada;
      });
    });
    obter(nome, interface_raiz, "Identity", [lido](sd_bus_message* r) {
      Valor v;
      if (r) (void)ler_variante(r, v);
      lido([&](Tocador& t) { t.identidade = v.texto.value_or(""); });
    });
    ler_tudo(nome, g, lido);
  }

  void ler_tudo(const std::string& nome, uint64_t g, std::function<void(const std::function<void(Tocador&)>&)> lido) {
    chamar(
        nome.c_str(), caminho_mpris, "org.freedesktop.DBus.Properties", "GetAll",
        [](sd_bus_message* c) { return sd_bus_message_append(c, "s", interface_tocador); },
        [this, nome, g, lido](sd_bus_message* r) {
          if (lido) {
            lido([&](Tocador& t) {
              if (r) aplicar(r, t);
            });
          } else if (r) {
            std::lock_guard trava_g(trava);
            if (Tocador* t = achar(nome, g)) aplicar(r, *t);
          }
        });
  }

  // Applies an a{sv} of the Player interface; asks the position again when
  // what it depends on changed without it.
  void aplicar(sd_bus_message* m, Tocador& t) {
    bool veio_posicao = false, pedir = false;
    const auto antes = t.status;
    (void)percorrer(m, [&](std::string_view chave) -> int {
      if (chave == "Metadata") return aplicar_metadados(m, t, pedir);
      Valor v;
      const int r = ler_variante(m, v);
      if (r < 0) return r;
      if (chave == "PlaybackStatus") {
        t.status = status_de(v.texto.value_or(""));
        pedir = true;
      } else if (chave == "Rate") {
        t.taxa = v.real;
        pedir = true;
      } else if (chave == "Position" && v.inteiro) {
        t.posicao_us = *v.inteiro;
        t.posicao_em = ticks_agora();
        veio_posicao = true;
      } else if (chave == "CanGoNext") {
        t.pode_proxima = v.logico.value_or(false);
      } else if (chave == "CanGoPrevious") {
        t.pode_anterior = v.logico.value_or(false);
      } else if (chave == "CanSeek") {
        t.pode_buscar = v.logico.value_or(false);
      }
      return 0;
    });
    if (t.status == status_tocando && antes != status_tocando && t.pendentes == 0) t.atividade = ++atividades_;
    if (pedir && !veio_posicao) pedir_posicao(t.nome, t.geracao);
  }

  int aplicar_metadados(sd_bus_message* m, Tocador& t, bool& pedir) {
    char tipo = 0;
    const char* conteudo = nullptr;
    int r = sd_bus_message_peek_type(m, &tipo, &conteudo);
    if (r < 0) return r;
    if (!conteudo || std::string_view(conteudo) != "a{sv}") return sd_bus_message_skip(m, "v");
    if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "a{sv}")) < 0) return r;
    t.titulo.clear();
    t.artista.clear();
    t.capa.clear();
    t.faixa.clear();
    t.duracao_us.reset();
    // Every key is looked at, since a player may list its title after any
    // number of others (a key costs no copy); only the first of each of the
    // five used has its value read, and every other value is skipped.
    static constexpr std::string_view lidas[] = {"xesam:title", "xesam:artist", "mpris:artUrl", "mpris:trackid",
                                                 "mpris:length"};
    bool vistas[std::size(lidas)] = {};
    r = percorrer(
        m,
        [&](std::string_view chave) -> int {
          const auto i = static_cast<size_t>(std::find(std::begin(lidas), std::end(lidas), chave) - std::begin(lidas));
          if (i == std::size(lidas) || std::exchange(vistas[i], true)) return sd_bus_message_skip(m, "v");
          Valor v;
          const int rr = ler_variante(m, v);
          if (rr < 0) return rr;
          if (chave == "xesam:title") {
            t.titulo = v.texto.value_or("");
          } else if (chave == "xesam:artist") {
            for (const auto& a : v.textos) {
              if (t.artista.size() >= texto_max) break;
              t.artista += (t.artista.empty() ? "" : ", ") + a;
            }
            if (v.texto) t.artista = *v.texto;
            t.artista = std::string(cortar(t.artista));
          } else if (chave == "mpris:artUrl") {
            t.capa = v.inteiro_texto().value_or("");
          } else if (chave == "mpris:trackid") {
            t.faixa = v.inteiro_texto().value_or("");
          } else if (chave == "mpris:length") {
            if (v.inteiro)
              t.duracao_us = *v.inteiro;
            else if (v.real && *v.real >= 0 && *v.real < 9e18)
              t.duracao_us = static_cast<int64_t>(*v.real);
          }
          return 0;
        },
        std::numeric_limits<size_t>::max());
    if (r < 0) return r;
    pedir = true;
    return sd_bus_message_exit_container(m);
  }

  // `respondida` runs once the player answered, or failed to.
  void pedir_posicao(const std::string& nome, uint64_t g, std::function<void()> respondida = nullptr) {
    const bool enviado = obter(nome, interface_tocador, "Position", [this, nome, g, respondida](sd_bus_message* r) {
      Valor v;
      if (r && ler_variante(r, v) >= 0 && v.inteiro) {
        std::lock_guard trava_g(trava);
        if (Tocador* t = achar(nome, g)) {
          t->posicao_us = *v.inteiro;
          t->posicao_em = ticks_agora();
        }
      }
      if (respondida) respondida();
    });
    if (!enviado && respondida) respondida();
  }

  bool algum_tocando() {
    std::lock_guard g(trava);
    return std::any_of(tocadores.begin(), tocadores.end(),
                       [](const Tocador& t) { return t.pendentes == 0 && t.status == status_tocando; });
  }

  // `respondidas` runs once every playing player answered, or failed to.
  void pedir_posicoes(std::function<void()> respondidas = nullptr) {
    std::vector<std::pair<std::string, uint64_t>> alvos;
    {
      std::lock_guard g(trava);
      for (const auto& t : tocadores)
        if (t.pendentes == 0 && t.status == status_tocando) alvos.emplace_back(t.nome, t.geracao);
    }
    if (alvos.empty()) {
      if (respondidas) respondidas();
      return;
    }
    auto faltam = std::make_shared<size_t>(alvos.size());
    for (const auto& [n, g] : alvos)
      pedir_posicao(n, g,
                    respondidas ? std::function<void()>([faltam, respondidas] {
                      if (--*faltam == 0) respondidas();
                    })
                                : nullptr);
  }

  static int ao_mudar_dono(sd_bus_message* m, void* u, sd_bus_error*) {
    auto* b = static_cast<Barramento*>(u);
    const char *nome = nullptr, *antes = nullptr, *depois = nullptr;
    if (sd_bus_message_read(m, "sss", &nome, &antes, &depois) < 0 || !std::string_view(nome).starts_with(prefixo_mpris))
      return 0;
    if (depois && *depois) {
      b->adicionar(nome, depois);
    } else {
      std::lock_guard g(b->trava);
      b->remover(nome);
    }
    return 0;
  }

  static int ao_mudar_propriedades(sd_bus_message* m, void* u, sd_bus_error*) {
    auto* b = static_cast<Barramento*>(u);
    const char* interface = nullptr;
    const char* remetente = sd_bus_message_get_sender(m);
    if (!remetente || sd_bus_message_read(m, "s", &interface) < 0) return 0;
    const bool tocador = std::string_view(interface) == interface_tocador;
    const bool raiz = std::string_view(interface) == interface_raiz;
    if (!tocador && !raiz) return 0;
    std::vector<std::pair<std::string, uint64_t>> reler;
    std::lock_guard g(b->trava);
    for (auto& t : b->tocadores) {
      if (t.dono != remetente) continue;
      // Each player's copy of the message is read from its start.
      if (sd_bus_message_rewind(m, 1) < 0 || sd_bus_message_skip(m, "s") < 0) continue;
      if (tocador) {
        b->aplicar(m, t);
      } else {
        (void)percorrer(m, [&](std::string_view chave) -> int {
          Valor v;
          const int r = ler_variante(m, v);
          if (r >= 0 && chave == "DesktopEntry") {
            t.entrada = v.inteiro_texto().value_or("");
            t.nome_entrada = nome_da_entrada(t.entrada);
            b->anotar_entrada(t);
          }
          if (r >= 0 && chave == "Identity") t.identidade = v.texto.value_or("");
          return r;
        });
      }
      // Properties that changed without their values are read again.
      if (tocador && sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "s") > 0) {
        const char* s = nullptr;
        if (sd_bus_message_read_basic(m, 's', &s) > 0) reler.emplace_back(t.nome, t.geracao);
        (void)sd_bus_message_exit_container(m);
      }
    }
    for (const auto& [n, gg] : reler) b->ler_tudo(n, gg, nullptr);
    return 0;
  }

  static int ao_buscar(sd_bus_message* m, void* u, sd_bus_error*) {
    auto* b = static_cast<Barramento*>(u);
    const char* remetente = sd_bus_message_get_sender(m);
    int64_t pos = 0;
    if (!remetente || sd_bus_message_read(m, "x", &pos) < 0) return 0;
    std::lock_guard g(b->trava);
    for (auto& t : b->tocadores)
      if (t.dono == remetente) {
        t.posicao_us = pos;
        t.posicao_em = ticks_agora();
      }
    return 0;
  }

  sd_bus* bus_;
  OpcoesMpris opcoes_;
  int acorda_;
  std::thread thread_;
  std::atomic<bool> parar_{false};
  std::atomic<bool> perdido_{false};
  std::atomic<bool> posicoes_{true};
  std::chrono::steady_clock::time_point proxima_posicao_{};  // the bus thread's
  std::mutex fila_trava_;
  std::deque<std::function<void()>> fila_;
  uint64_t geracoes_ = 0;
  uint64_t atividades_ = 0;
};

class SessaoMpris final : public SessaoMidia {
 public:
  SessaoMpris(std::shared_ptr<Barramento> b, std::string nome, uint64_t geracao)
      : b_(std::move(b)), nome_(std::move(nome)), geracao_(geracao) {}

  // The desktop entry, else the bus name; with the executable added when
  // neither names it, so a channel's application still finds its player.
  std::optional<std::string> id_app() override {
    return ler<std::string>([](const Tocador& t) {
      std::string id = !t.entrada.empty() ? t.entrada : t.nome.substr(prefixo_mpris.size());
      std::string minusculo = id, exe = t.exe;
      for (auto* s : {&minusculo, &exe})
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::tolower(c); });
      if (!exe.empty() && minusculo.find(exe) == std::string::npos) id += "/" + t.exe;
      return id;
    });
  }

  // What the desktop calls the player: its Identity, else its entry's Name.
  std::optional<std::string> nome_exibicao() override {
    return ler<std::string>([](const Tocador& t) { return !t.identidade.empty() ? t.identidade : t.nome_entrada; });
  }

  // The executable of the bus name's process: the one its audio streams
  // carry; empty when the process could not be read.
  std::optional<std::string> executavel() override {
    return ler<std::string>([](const Tocador& t) { return t.exe; });
  }

  std::optional<InfoReproducao> reproducao() override {
    return ler<InfoReproducao>([](const Tocador& t) {
      InfoReproducao r;
      r.status = t.status;
      r.taxa = t.taxa;
      r.controles = ControlesMidia{t.pode_proxima, t.pode_anterior, t.pode_buscar};
      return r;
    });
  }

  std::optional<PropriedadesMidia> propriedades() override {
    auto remotas = b_->remotas;
    return ler<PropriedadesMidia>([&](const Tocador& t) {
      PropriedadesMidia p;
      p.titulo = t.titulo;
      p.artista = t.artista;
      if (!t.capa.empty()) p.miniatura = mpris::miniatura(nome_, t.capa, remotas);
      return p;
    });
  }

  std::optional<LinhaTempoMidia> linha_tempo() override {
    return ler<LinhaTempoMidia>([](const Tocador& t) {
      constexpr int64_t limite = std::numeric_limits<int64_t>::max() / 10;
      LinhaTempoMidia l;
      l.inicio = 0;
      l.fim = std::clamp<int64_t>(t.duracao_us.value_or(0), 0, limite) * 10;
      l.posicao = std::clamp<int64_t>(t.posicao_us, 0, limite) * 10;
      l.atualizado_em = t.posicao_em;
      return l;
    });
  }

  bool comandar(ComandoSessao comando) override {
    const char* metodo = "PlayPause";
    switch (comando) {
      case ComandoSessao::alternar:
        metodo = "PlayPause";
        break;
      case ComandoSessao::proxima:
        metodo = "Next";
        break;
      case ComandoSessao::anterior:
        metodo = "Previous";
        break;
      case ComandoSessao::tocar:
        metodo = "Play";
        break;
      case ComandoSessao::pausar:
        metodo = "Pause";
        break;
      case ComandoSessao::parar:
        metodo = "Stop";
        break;
    }
    if (!ler<bool>([this](Tocador& t) {
          b_->marcar_atividade(t);
          return true;
        }))
      return false;
    return b_->comandar(nome_, metodo);
  }

  // SetPosition needs the track's id; without one, a relative Seek from the
  // position the player last gave.
  bool mudar_posicao(int64_t alvo_100ns) override {
    struct Agora {
      std::string faixa;
      int64_t posicao_us;
    };
    const auto a = ler<Agora>([](const Tocador& t) {
      int64_t pos = t.posicao_us;
      if (t.status == status_tocando && t.posicao_em > 0)
        // The rate is the player's word: NaN, infinite or huge must not reach
        // the integer (nor overflow it).
        pos = numeros::somar_saturado(
            pos, numeros::saturar<int64_t>(static_cast<double>(std::max<int64_t>(ticks_agora() - t.posicao_em, 0)) /
                                           10.0 * t.taxa.value_or(1.0)));
      return Agora{t.faixa, pos};
    });
    if (!a) return false;
    const int64_t alvo_us = alvo_100ns / 10;
    if (!a->faixa.empty() && a->faixa != sem_faixa) {
      const std::string faixa = a->faixa;
      return b_->comandar(nome_, "SetPosition", [faixa, alvo_us](sd_bus_message* m) {
        return sd_bus_message_append(m, "ox", faixa.c_str(), alvo_us);
      });
    }
    const int64_t desvio = alvo_us - a->posicao_us;
    return b_->comandar(nome_, "Seek", [desvio](sd_bus_message* m) { return sd_bus_message_append(m, "x", desvio); });
  }

 private:
  template <typename T, typename F>
  std::optional<T> ler(F&& f) {
    std::lock_guard g(b_->trava);
    for (auto& t : b_->tocadores)
      if (t.nome == nome_ && t.geracao == geracao_) return f(t);
    return std::nullopt;
  }

  std::shared_ptr<Barramento> b_;
  std::string nome_;
  uint64_t geracao_;
};

class MidiaMpris final : public Midia, public GerenciadorMidia, public std::enable_shared_from_this<MidiaMpris> {
 public:
  explicit MidiaMpris(std::shared_ptr<Barramento> b) : b_(std::move(b)) {}

  std::shared_ptr<GerenciadorMidia> obter_gerenciador() override { return shared_from_this(); }
  bool conectada() const { return b_->conectado(); }
  void querer_posicoes(bool sim) override { b_->querer_posicoes(sim); }

  std::vector<std::shared_ptr<SessaoMidia>> sessoes() override {
    std::vector<std::shared_ptr<SessaoMidia>> r;
    std::lock_guard g(b_->trava);
    for (const auto& t : b_->tocadores)
      if (t.pendentes == 0) r.push_back(std::make_shared<SessaoMpris>(b_, t.nome, t.geracao));
    return r;
  }

  // The player the user commanded or that started playing last, paused or
  // not: pausing it keeps it current, so the next play goes back to it
  // rather than to another that kept playing all along. Another takes over
  // by starting to play after it, or when it leaves the bus. Among players
  // that did neither, the newest.
  std::shared_ptr<SessaoMidia> sessao_atual() override {
    std::lock_guard g(b_->trava);
    const Tocador* melhor = nullptr;
    for (const auto& t : b_->tocadores) {
      if (t.pendentes != 0) continue;
      const auto chave = [](const Tocador& x) { return std::pair(x.atividade, x.geracao); };
      if (!melhor || chave(t) > chave(*melhor)) melhor = &t;
    }
    return melhor ? std::make_shared<SessaoMpris>(b_, melhor->nome, melhor->geracao) : nullptr;
  }

 private:
  std::shared_ptr<Barramento> b_;
};

}  // namespace

std::shared_ptr<Midia> criar_midia_mpris(const OpcoesMpris& opcoes) {
  sd_bus* bus = nullptr;
  int r = 0;
  if (opcoes.endereco) {
    if ((r = sd_bus_new(&bus)) < 0) return nullptr;
    if ((r = sd_bus_set_address(bus, opcoes.endereco->c_str())) >= 0 && (r = sd_bus_set_bus_client(bus, 1)) >= 0)
      r = sd_bus_start(bus);
  } else {
    r = sd_bus_open_user(&bus);
  }
  if (r < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  auto b = std::make_shared<Barramento>(bus, opcoes);
  if (!b->iniciar()) return nullptr;
  return std::make_shared<MidiaMpris>(std::move(b));
}

bool mpris_conectada(Midia& midia) {
  auto* m = dynamic_cast<MidiaMpris*>(&midia);
  return m && m->conectada();
}

}  // namespace plataforma::nativo
