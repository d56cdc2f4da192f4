/*
 * Keeps simulated serial ports in one Estado, shared by the SerialSimulada objects made from it
 * and by the ports they open, all under its single mutex. The test side queues device bytes with
 * enviar and reads the program's output with recebido; an opened PortaAberta works on the same two
 * buffers. An open port holds only a name and a generation and looks the port up on each use,
 * which is how unplugging reaches it. Changes to ports or their bytes signal the condition
 * variable, so that a waiting read looks again.
 */
#include "plataforma/simulada/serial_simulada.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>

#include "nucleo/json/escrita.h"

namespace plataforma::simulada {

namespace {
// The system's codes for what the simulated ports refuse.
constexpr int codigo_ocupada = EBUSY;
constexpr int codigo_recusa = EIO;
constexpr std::string_view saudacao = R"({"app":"pravex-display","t":"ola","v":"simulado"})"
                                      "\n";
}  // namespace

// Held by shared_ptr, so an open port stays usable after the SerialSimulada that opened it is
// gone.
struct SerialSimulada::Estado {
  struct Porta {
    PortaSimulada def;
    uint64_t geracao = 0;  // changes when the port is unplugged or replaced
    std::string para_programa;
    std::string do_programa;
    std::string linha;  // the built-in display's partial line
  };
  mutable std::mutex trava;
  std::condition_variable sinal;
  std::map<std::string, Porta> portas;
  // Counts across all names and never goes back, so a port removed and defined again under the
  // same name gets a new number and old handles don't match it.
  uint64_t proxima_geracao = 1;
  std::vector<std::string> aberturas;
  std::optional<ParametrosSerial> parametros;
  bool descrita = false;
};

namespace {

class PortaAberta final : public PortaSerial {
 public:
  PortaAberta(std::shared_ptr<SerialSimulada::Estado> e, std::shared_ptr<Relogio> relogio, std::string nome,
              uint64_t geracao, ParametrosSerial p)
      : e_(std::move(e)), relogio_(std::move(relogio)), nome_(std::move(nome)), geracao_(geracao), p_(p) {}

  // Takes all the bytes at once or fails with EIO when the port is gone; there are no partial
  // writes. The notify lets a reader blocked in ler see a greeting that responder has just queued.
  std::expected<std::size_t, int> escrever(std::span<const uint8_t> dados) override {
    std::lock_guard g(e_->trava);
    auto* p = porta();
    if (!p) return std::unexpected(EIO);
    p->do_programa.append(reinterpret_cast<const char*>(dados.data()), dados.size());
    if (p->def.display) responder(*p, std::string_view(reinterpret_cast<const char*>(dados.data()), dados.size()));
    e_->sinal.notify_all();
    return dados.size();
  }

  std::expected<std::size_t, int> ler(std::span<uint8_t> destino) override {
    std::unique_lock g(e_->trava);
    // The wait releases the mutex, so the port may be removed or replaced meanwhile. Disappearance
    // also ends the wait, so that an unplugged port fails at once and not at the deadline.
    relogio_->esperar(g, e_->sinal, p_.espera_leitura, [&] {
      auto* p = porta();
      return !p || !p->para_programa.empty();
    });
    // Looked up again because a pointer taken before or during the wait may no longer be valid.
    auto* p = porta();
    if (!p) return std::unexpected(EIO);
    // A timeout leaves the queue empty and gives 0 bytes, which is not an error. With 10 bytes
    // queued and room for 4, the other 6 stay for the next read.
    const std::size_t n = std::min(destino.size(), p->para_programa.size());
    std::copy_n(p->para_programa.begin(), n, destino.begin());
    p->para_programa.erase(0, n);
    return n;
  }

 private:
  // Null when the name is gone or now belongs to another generation. The caller must hold the
  // mutex, and the pointer is good only while it stays held.
  SerialSimulada::Estado::Porta* porta() {
    auto it = e_->portas.find(nome_);
    return it == e_->portas.end() || it->second.geracao != geracao_ ? nullptr : &it->second;
  }

  // Gathers bytes into lines across writes, so a request split over two calls is still answered
  // when its newline arrives. Lines that aren't a JSON object with "t" equal to "quem" are dropped
  // without an answer.
  static void responder(SerialSimulada::Estado::Porta& p, std::string_view bytes) {
    for (char c : bytes) {
      if (c != '\n') {
        // Bounds the memory of a line that never ends: bytes past 65536 are dropped until the next
        // newline.
        if (p.linha.size() < 65536) p.linha += c;
        continue;
      }
      const auto v = json::ler(p.linha);
      if (v && v->is_object() && v->value("t", "") == "quem") p.para_programa += saudacao;
      p.linha.clear();
    }
  }

  std::shared_ptr<SerialSimulada::Estado> e_;
  std::shared_ptr<Relogio> relogio_;
  std::string nome_;
  uint64_t geracao_;
  ParametrosSerial p_;
};

}  // namespace

SerialSimulada::SerialSimulada(std::shared_ptr<Relogio> relogio)
    : SerialSimulada(std::make_shared<Estado>(), std::move(relogio)) {}

SerialSimulada::SerialSimulada(std::shared_ptr<Estado> estado, std::shared_ptr<Relogio> relogio)
    : estado_(std::move(estado)), relogio_(std::move(relogio)) {}

// Uses new because the constructor that takes an Estado is private, out of make_shared's reach.
std::shared_ptr<SerialSimulada> SerialSimulada::com_relogio(std::shared_ptr<Relogio> relogio) const {
  return std::shared_ptr<SerialSimulada>(new SerialSimulada(estado_, std::move(relogio)));
}

SerialSimulada::~SerialSimulada() = default;

// Reads the whole list before defining a port, so an error in a later entry leaves the existing
// ports untouched. Without "portas" it succeeds and descrita keeps its value; an empty list does
// set it. Ports already defined under other names remain.
std::expected<void, std::string> SerialSimulada::carregar(const nlohmann::json& d) {
  if (!d.is_object()) return std::unexpected("\"serial\" deve ser um objeto.");
  auto it = d.find("portas");
  if (it == d.end()) return {};
  if (!it->is_array()) return std::unexpected("\"serial.portas\" deve ser uma lista.");
  std::vector<PortaSimulada> novas;
  for (const auto& p : *it) {
    if (!p.is_object() || !p.contains("nome") || !p["nome"].is_string())
      return std::unexpected("Cada porta de \"serial.portas\" precisa de um \"nome\" de texto.");
    PortaSimulada n;
    n.nome = p["nome"].get<std::string>();
    const auto hex = [&](const char* chave) -> std::optional<uint16_t> {
      auto v = p.find(chave);
      if (v == p.end() || !v->is_string()) return std::nullopt;
      try {
        std::size_t fim = 0;
        const unsigned long x = std::stoul(v->get<std::string>(), &fim, 16);
        // stoul stops at the first character that isn't a hex digit: "12G4" ends at position 2 of
        // 4 and is refused, as is "1FFFF" for not fitting in 16 bits.
        if (fim != v->get<std::string>().size() || x > 0xFFFF) return std::nullopt;
        return static_cast<uint16_t>(x);
      } catch (const std::exception&) {
        return std::nullopt;
      }
    };
    const auto vid = hex("vid"), pid = hex("pid");
    // A key that is present but gave no value is malformed; the last test refuses one id without
    // the other.
    if (p.contains("vid") != static_cast<bool>(vid) || p.contains("pid") != static_cast<bool>(pid) ||
        static_cast<bool>(vid) != static_cast<bool>(pid))
      return std::unexpected("A porta " + n.nome + " precisa de \"vid\" e \"pid\" em hexadecimal, os dois ou nenhum.");
    if (vid) n.usb = IdUsb{*vid, *pid};
    for (auto [chave, campo] : {std::pair{"ocupada", &n.ocupada}, std::pair{"display", &n.display}}) {
      if (!p.contains(chave)) continue;
      if (!p[chave].is_boolean())
        return std::unexpected(std::string("\"") + chave + "\" deve ser verdadeiro ou falso.");
      *campo = p[chave].get<bool>();
    }
    novas.push_back(std::move(n));
  }
  for (auto& n : novas) definir_porta(std::move(n));
  // Taken only after the loop, since definir_porta locks the same mutex, which is not recursive.
  std::lock_guard g(estado_->trava);
  estado_->descrita = true;
  return {};
}

bool SerialSimulada::descrita() const {
  std::lock_guard g(estado_->trava);
  return estado_->descrita;
}

void SerialSimulada::definir_porta(PortaSimulada p) {
  std::lock_guard g(estado_->trava);
  // The name must be read here, before the next line moves p away.
  auto& destino = estado_->portas[p.nome];
  destino = Estado::Porta{std::move(p), estado_->proxima_geracao++, {}, {}, {}};
  estado_->sinal.notify_all();
}

void SerialSimulada::remover_porta(const std::string& nome) {
  std::lock_guard g(estado_->trava);
  estado_->portas.erase(nome);
  estado_->sinal.notify_all();
}

void SerialSimulada::enviar(const std::string& nome, const std::string& bytes) {
  std::lock_guard g(estado_->trava);
  if (auto it = estado_->portas.find(nome); it != estado_->portas.end()) it->second.para_programa += bytes;
  estado_->sinal.notify_all();
}

// Opening the port doesn't empty this buffer, so the text spans successive openings; it is empty
// for an unknown name.
std::string SerialSimulada::recebido(const std::string& nome) const {
  std::lock_guard g(estado_->trava);
  auto it = estado_->portas.find(nome);
  return it == estado_->portas.end() ? "" : it->second.do_programa;
}

std::vector<std::string> SerialSimulada::aberturas() const {
  std::lock_guard g(estado_->trava);
  return estado_->aberturas;
}

std::optional<ParametrosSerial> SerialSimulada::ultimos_parametros() const {
  std::lock_guard g(estado_->trava);
  return estado_->parametros;
}

std::vector<PortaPresente> SerialSimulada::portas() {
  std::lock_guard g(estado_->trava);
  std::vector<PortaPresente> r;
  for (const auto& [nome, p] : estado_->portas) r.push_back({nome, p.def.usb});
  return r;
}

// The name and parameters are recorded before any check, so refused attempts show up too. A
// missing port is reported first, then a busy one, the only case with the error's flag set to
// true, then a plain refusal.
std::expected<std::unique_ptr<PortaSerial>, ErroAberturaSerial> SerialSimulada::abrir(const std::string& nome,
                                                                                      const ParametrosSerial& p) {
  std::lock_guard g(estado_->trava);
  estado_->aberturas.push_back(nome);
  estado_->parametros = p;
  auto it = estado_->portas.find(nome);
  if (it == estado_->portas.end()) return std::unexpected(ErroAberturaSerial{false, ENOENT});
  if (it->second.def.ocupada) return std::unexpected(ErroAberturaSerial{true, codigo_ocupada});
  if (it->second.def.recusa_abrir) return std::unexpected(ErroAberturaSerial{false, codigo_recusa});
  it->second.para_programa.clear();  // opening clears both queues
  return std::make_unique<PortaAberta>(estado_, relogio_, nome, it->second.geracao, p);
}

}  // namespace plataforma::simulada
