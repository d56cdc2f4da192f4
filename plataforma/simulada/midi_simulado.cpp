/*
 * Keeps MIDI input and output ports in memory that can be plugged, opened, made to fail and
 * inspected. One Estado, shared by MidiSimulado and the handles it opens, holds the ports, the
 * call log and the sent messages behind one mutex, so a handle can outlive the MidiSimulado. For
 * input, abrir_entrada notes the handle in `abertas`, and entregar looks it up by port name and
 * runs its callback on another thread once iniciar has been called. For output, enviar_curta
 * appends to `enviadas`. Callbacks run without `trava`; where both locks are held,
 * `trava_retorno_` is taken first.
 */
#include "plataforma/simulada/midi_simulado.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "nucleo/comum/utf.h"

namespace plataforma::simulada {

// Shared by the port list and any handle on it, so unplugging removes the port from the list while
// the handle still has the object and can see the change.
struct PortaSimulada {
  std::string nome;
  // Cleared when the port leaves the list and not set again: plugging the same name back creates a
  // new port, and old handles stay on the absent one.
  bool presente = true;
  bool aberta = false;  // held by a handle
};

class EntradaSimulada;

struct MidiSimulado::Estado {
  mutable std::mutex trava;
  // A port's id is its index here, so unplugging id 0 turns the former id 1 into id 0. Only
  // plugged ports are listed.
  std::vector<std::shared_ptr<PortaSimulada>> entradas, saidas;
  std::vector<std::string> registro;
  // Kept by name, so a failure applies to inputs and outputs alike, can be set before the port is
  // plugged and survives unplugging.
  std::set<std::string> falha_capacidades, falha_abertura;
  std::map<std::string, std::vector<uint32_t>> enviadas;  // by port name, kept after unplugging
  // The open input of each input port (by port), for delivery.
  std::vector<std::pair<std::weak_ptr<PortaSimulada>, std::weak_ptr<EntradaSimulada>>> abertas;
};

namespace {

using Estado = MidiSimulado::Estado;

// The caller must hold `trava`. A line reads, for example, "entrada Teclado: abrir".
void registrar(Estado& e, const std::string& tipo, const PortaSimulada& p, const char* chamada) {
  e.registro.push_back(fmt::format("{} {}: {}", tipo, p.nome, chamada));
}

// Removes every port of that name, with `trava` held by the caller. The flag is cleared before the
// list lets go of the port, so an open handle begins to refuse messages.
void remover_nome(std::vector<std::shared_ptr<PortaSimulada>>& lista, const std::string& nome) {
  std::erase_if(lista, [&](const auto& p) {
    if (p->nome != nome) return false;
    p->presente = false;
    return true;
  });
}

}  // namespace

class EntradaSimulada final : public EntradaMidi {
 public:
  EntradaSimulada(std::shared_ptr<Estado> e, std::shared_ptr<PortaSimulada> p, RetornoEntradaMidi r)
      : estado_(std::move(e)), porta_(std::move(p)), retorno_(std::move(r)) {}
  // Closes without a log line, so the log shows only explicit calls. After fechar it does nothing,
  // and mim_close is not sent twice.
  ~EntradaSimulada() override { encerrar(false); }

  void anunciar_abertura() {
    std::lock_guard g(trava_retorno_);
    if (retorno_) retorno_(mim_open, 0, 0);
  }
  bool iniciar() override { return mudar("iniciar", true); }
  bool parar() override { return mudar("parar", false); }
  bool reiniciar() override { return mudar("reiniciar", false); }
  bool fechar() override { return encerrar(true); }

  // Called on the delivering thread.
  bool entregar(uint32_t mensagem) {
    // Held through the callback so that encerrar can wait for it. The callback must therefore not
    // close its own handle, which would wait for this same lock.
    std::lock_guard g(trava_retorno_);
    {
      // Released before the callback runs, so the callback may call MidiSimulado, whose methods
      // take `trava`.
      std::lock_guard ge(estado_->trava);
      if (!aberta_ || !iniciada_ || !porta_->presente) return false;
    }
    if (retorno_) retorno_(mim_data, mensagem, 0);
    return true;
  }

 private:
  bool mudar(const char* chamada, bool iniciada) {
    std::lock_guard g(estado_->trava);
    // Logged before the open check, so calls on a closed handle show up in the log even though
    // they return false.
    registrar(*estado_, "entrada", *porta_, chamada);
    if (!aberta_) return false;
    iniciada_ = iniciada;
    return true;
  }
  bool encerrar(bool registrar_chamada) {
    {
      std::lock_guard g(estado_->trava);
      if (registrar_chamada) registrar(*estado_, "entrada", *porta_, "fechar");
      if (!aberta_) return false;
      // Once these are cleared, later deliveries are refused. `trava` must be released before
      // waiting below: entregar takes it while holding `trava_retorno_`, so waiting with it held
      // could deadlock.
      aberta_ = iniciada_ = false;
      porta_->aberta = false;
    }
    // Waits for a delivery under way: no callback runs after this.
    std::lock_guard g(trava_retorno_);
    // Sent once, because only the first call gets past the `aberta_` test, whether it comes from
    // fechar or from the destructor.
    if (retorno_) retorno_(mim_close, 0, 0);
    return true;
  }

  std::shared_ptr<Estado> estado_;
  std::shared_ptr<PortaSimulada> porta_;
  RetornoEntradaMidi retorno_;
  std::mutex trava_retorno_;
  // Guarded by estado_->trava.
  bool aberta_ = true;
  bool iniciada_ = false;
};

namespace {

// Has no callback, so `trava` alone guards it.
class SaidaSimulada final : public SaidaMidi {
 public:
  SaidaSimulada(std::shared_ptr<Estado> e, std::shared_ptr<PortaSimulada> p)
      : estado_(std::move(e)), porta_(std::move(p)) {}
  ~SaidaSimulada() override { encerrar(false); }

  bool enviar_curta(uint32_t mensagem) override {
    std::lock_guard g(estado_->trava);
    if (!aberta_ || !porta_->presente) return false;
    // Grouped by name, so ports of the same name, including one plugged again later, add to the
    // same list in sending order.
    estado_->enviadas[porta_->nome].push_back(mensagem);
    return true;
  }
  bool reiniciar() override {
    std::lock_guard g(estado_->trava);
    registrar(*estado_, "saida", *porta_, "reiniciar");
    // Depends only on the handle being open; an unplugged port still returns true here, while
    // enviar_curta returns false.
    return aberta_;
  }
  bool fechar() override { return encerrar(true); }

 private:
  bool encerrar(bool registrar_chamada) {
    std::lock_guard g(estado_->trava);
    if (registrar_chamada) registrar(*estado_, "saida", *porta_, "fechar");
    if (!aberta_) return false;
    aberta_ = false;
    porta_->aberta = false;
    return true;
  }

  std::shared_ptr<Estado> estado_;
  std::shared_ptr<PortaSimulada> porta_;
  bool aberta_ = true;  // guarded by estado_->trava
};

}  // namespace

MidiSimulado::MidiSimulado() : estado_(std::make_shared<Estado>()) {}

uint32_t MidiSimulado::contar_entradas() {
  std::lock_guard g(estado_->trava);
  return static_cast<uint32_t>(estado_->entradas.size());
}

uint32_t MidiSimulado::contar_saidas() {
  std::lock_guard g(estado_->trava);
  return static_cast<uint32_t>(estado_->saidas.size());
}

namespace {
std::optional<std::u16string> nome_de(const Estado& e, const std::vector<std::shared_ptr<PortaSimulada>>& lista,
                                      uint32_t id) {
  // The range test comes first because the second test indexes the list. The caller holds `trava`.
  if (id >= lista.size() || e.falha_capacidades.contains(lista[id]->nome)) return std::nullopt;
  return utf::para_utf16(lista[id]->nome);
}
}  // namespace

std::optional<std::u16string> MidiSimulado::nome_entrada(uint32_t id) {
  std::lock_guard g(estado_->trava);
  return nome_de(*estado_, estado_->entradas, id);
}

std::optional<std::u16string> MidiSimulado::nome_saida(uint32_t id) {
  std::lock_guard g(estado_->trava);
  return nome_de(*estado_, estado_->saidas, id);
}

std::expected<std::shared_ptr<EntradaMidi>, ErroMidi> MidiSimulado::abrir_entrada(uint32_t id,
                                                                                  RetornoEntradaMidi retorno) {
  // Declared outside the block so that the open callback can run after `trava` is released.
  std::shared_ptr<EntradaSimulada> h;
  {
    std::lock_guard g(estado_->trava);
    if (id >= estado_->entradas.size()) return std::unexpected(ErroMidi::nao_existe);
    auto porta = estado_->entradas[id];
    // Tested before use, so a port set to fail gives `outro` even while it is open; neither
    // refusal is logged.
    if (estado_->falha_abertura.contains(porta->nome)) return std::unexpected(ErroMidi::outro);
    if (porta->aberta) return std::unexpected(ErroMidi::em_uso);
    porta->aberta = true;
    registrar(*estado_, "entrada", *porta, "abrir");
    h = std::make_shared<EntradaSimulada>(estado_, porta, std::move(retorno));
    // The list holds weak references, so it doesn't keep a handle alive and the destructor can
    // still close the port. Dead entries are dropped at each new opening.
    std::erase_if(estado_->abertas, [](const auto& a) { return a.second.expired(); });
    estado_->abertas.emplace_back(porta, h);
  }
  h->anunciar_abertura();
  return h;
}

std::expected<std::shared_ptr<SaidaMidi>, ErroMidi> MidiSimulado::abrir_saida(uint32_t id) {
  std::lock_guard g(estado_->trava);
  if (id >= estado_->saidas.size()) return std::unexpected(ErroMidi::nao_existe);
  auto porta = estado_->saidas[id];
  if (estado_->falha_abertura.contains(porta->nome)) return std::unexpected(ErroMidi::outro);
  if (porta->aberta) return std::unexpected(ErroMidi::em_uso);
  porta->aberta = true;
  registrar(*estado_, "saida", *porta, "abrir");
  return std::make_shared<SaidaSimulada>(estado_, std::move(porta));
}

void MidiSimulado::conectar_entrada(const std::string& nome) {
  std::lock_guard g(estado_->trava);
  estado_->entradas.push_back(
      std::make_shared<PortaSimulada>(PortaSimulada{.nome = nome, .presente = true, .aberta = false}));
}

void MidiSimulado::conectar_saida(const std::string& nome) {
  std::lock_guard g(estado_->trava);
  estado_->saidas.push_back(
      std::make_shared<PortaSimulada>(PortaSimulada{.nome = nome, .presente = true, .aberta = false}));
}

// Takes no lock itself, since both calls lock `trava`, which is not recursive. Another thread may
// briefly see the input without the output.
void MidiSimulado::conectar(const std::string& nome) {
  conectar_entrada(nome);
  conectar_saida(nome);
}

void MidiSimulado::desconectar(const std::string& nome) {
  std::lock_guard g(estado_->trava);
  remover_nome(estado_->entradas, nome);
  remover_nome(estado_->saidas, nome);
}

// Unplugs all ports, marking each absent first so open handles notice. The log, sent messages and
// failure sets are kept.
void MidiSimulado::limpar() {
  std::lock_guard g(estado_->trava);
  for (auto* lista : {&estado_->entradas, &estado_->saidas}) {
    for (auto& p : *lista) p->presente = false;
    lista->clear();
  }
}

void MidiSimulado::falhar_capacidades(const std::string& nome, bool falhar) {
  std::lock_guard g(estado_->trava);
  if (falhar)
    estado_->falha_capacidades.insert(nome);
  else
    estado_->falha_capacidades.erase(nome);
}

void MidiSimulado::falhar_abertura(const std::string& nome, bool falhar) {
  std::lock_guard g(estado_->trava);
  if (falhar)
    estado_->falha_abertura.insert(nome);
  else
    estado_->falha_abertura.erase(nome);
}

// Returns how many messages were accepted: 0 without a matching handle, and fewer than given if
// the input is stopped or unplugged midway.
std::size_t MidiSimulado::entregar(const std::string& nome, const std::vector<uint32_t>& mensagens) {
  std::shared_ptr<EntradaSimulada> alvo;
  {
    std::lock_guard g(estado_->trava);
    for (const auto& [porta, entrada] : estado_->abertas) {
      auto p = porta.lock();
      if (p && p->presente && p->nome == nome)
        if (auto e = entrada.lock()) alvo = std::move(e);
      if (alvo) break;
    }
  }
  if (!alvo) return 0;
  std::size_t entregues = 0;
  // The callback runs on a thread other than the caller's, and join makes the call synchronous, so
  // the captured references stay valid and the count is final. The caller must not hold a lock
  // that the callback needs.
  std::thread([&] {
    for (const auto m : mensagens) entregues += alvo->entregar(m) ? 1 : 0;
  }).join();
  return entregues;
}

std::vector<uint32_t> MidiSimulado::enviadas(const std::string& nome) const {
  std::lock_guard g(estado_->trava);
  auto it = estado_->enviadas.find(nome);
  return it == estado_->enviadas.end() ? std::vector<uint32_t>{} : it->second;
}

std::vector<std::string> MidiSimulado::registro() const {
  std::lock_guard g(estado_->trava);
  return estado_->registro;
}

namespace {
// Searches only listed ports, so a handle still open on an unplugged port does not count.
bool alguma_aberta(const std::vector<std::shared_ptr<PortaSimulada>>& lista, const std::string& nome) {
  return std::any_of(lista.begin(), lista.end(), [&](const auto& p) { return p->nome == nome && p->aberta; });
}
}  // namespace

bool MidiSimulado::entrada_aberta(const std::string& nome) const {
  std::lock_guard g(estado_->trava);
  return alguma_aberta(estado_->entradas, nome);
}

bool MidiSimulado::saida_aberta(const std::string& nome) const {
  std::lock_guard g(estado_->trava);
  return alguma_aberta(estado_->saidas, nome);
}

std::expected<void, std::string> MidiSimulado::carregar(const nlohmann::json& d) {
  if (!d.is_object()) return std::unexpected("\"midi\" deve ser um objeto.");
  // Both lists are read in full before anything changes, so an error leaves the current ports as
  // they were.
  std::vector<std::string> nomes[2];
  const char* chaves[2] = {"entradas", "saidas"};
  for (int i = 0; i < 2; ++i) {
    auto it = d.find(chaves[i]);
    if (it == d.end()) continue;
    if (!it->is_array()) return std::unexpected(fmt::format("\"midi.{}\" deve ser uma lista de textos.", chaves[i]));
    for (const auto& n : *it) {
      if (!n.is_string()) return std::unexpected(fmt::format("\"midi.{}\" deve ser uma lista de textos.", chaves[i]));
      nomes[i].push_back(n.get<std::string>());
    }
  }
  // Replaces the ports of both directions: {"entradas": ["A"]} leaves one input and no outputs.
  // Repeated names become separate ports.
  limpar();
  for (const auto& n : nomes[0]) conectar_entrada(n);
  for (const auto& n : nomes[1]) conectar_saida(n);
  return {};
}

}  // namespace plataforma::simulada
