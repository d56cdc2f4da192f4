#pragma once
// A display worker on its own thread over a simulated machine, with the
// callbacks a test hands in and a record of every status it published.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "nucleo/display/estado.h"
#include "nucleo/display/trabalhador.h"
#include "nucleo/json/valores.h"
#include "testes/apoio/maquina_temporaria.h"

namespace apoio {

class TrabalhadorDisplay {
 public:
  explicit TrabalhadorDisplay(MaquinaTemporaria& m) : m_(m) { m_.maquina().relogio().definir_dormir_avanca(false); }
  ~TrabalhadorDisplay() { parar(); }

  // The settings and remembered port the controller hands over, then the
  // thread. `sistema` defaults to the simulated machine's.
  void iniciar(const json::Valor& config, const std::string& ultima = "",
               std::optional<plataforma::Sistema> sistema = std::nullopt) {
    {
      std::lock_guard g(estado->trava);
      estado->config = display::normalizar_config(config);
      estado->porta_lembrada = ultima;
      ++estado->contador_config;
    }
    display::Chamadas c;
    c.pedir_estado = [this] {
      ++pedidos_estado;
      std::lock_guard g(trava_);
      return resposta_estado;
    };
    c.pedir_capa = [this]() -> std::optional<json::Valor> {
      ++pedidos_capa;
      std::lock_guard g(trava_);
      return resposta_capa;
    };
    c.avisar = [this] {
      std::scoped_lock g(trava_, estado->trava);
      historico_.push_back(estado->status);
    };
    thread_ = std::thread([this, c, s = sistema.value_or(m_.sistema())] {
      display::thread_display(estado, s, c);
      fim_ = true;
    });
  }

  // Stops the worker, keeping virtual time moving while it finishes a sleep.
  void parar() {
    if (!thread_.joinable()) return;
    display::pedir_parada(*estado);
    esperar_que([&] { return fim_.load(); }, std::chrono::milliseconds(20));
    thread_.join();
  }
  bool terminou() const { return fim_; }

  // Waits (20 s of real time at most) for `pronto`, moving virtual time by
  // `passo` every millisecond when it is not zero.
  bool esperar_que(const std::function<bool()>& pronto, std::chrono::milliseconds passo = {}) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pronto()) {
      if (std::chrono::steady_clock::now() > limite) return false;
      if (passo.count() > 0) m_.maquina().relogio().avancar(passo);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  json::Valor status() {
    std::lock_guard g(estado->trava);
    return estado->status;
  }
  std::string campo(const char* chave) { return json::texto_valor(status()[chave]); }
  std::vector<json::Valor> historico() {
    std::lock_guard g(trava_);
    return historico_;
  }
  // The `detalhe` texts published, in order, without repeats.
  std::vector<std::string> detalhes() {
    std::vector<std::string> r;
    for (const auto& s : historico()) {
      const auto d = s["detalhe"].get<std::string>();
      if (r.empty() || r.back() != d) r.push_back(d);
    }
    return r;
  }
  bool publicou_detalhe(const std::string& d) {
    for (const auto& s : historico())
      if (s["detalhe"] == d) return true;
    return false;
  }

  void definir_resposta_estado(mensagens::RespostaComando r) {
    std::lock_guard g(trava_);
    resposta_estado = std::move(r);
  }
  void definir_resposta_capa(std::optional<json::Valor> r) {
    std::lock_guard g(trava_);
    resposta_capa = std::move(r);
  }

  std::shared_ptr<display::EstadoDisplay> estado = std::make_shared<display::EstadoDisplay>();
  std::atomic<int> pedidos_estado{0};
  std::atomic<int> pedidos_capa{0};

 private:
  MaquinaTemporaria& m_;
  std::mutex trava_;
  mensagens::RespostaComando resposta_estado = json::Valor::object();
  std::optional<json::Valor> resposta_capa;
  std::vector<json::Valor> historico_;
  std::thread thread_;
  std::atomic<bool> fim_{false};
};

}  // namespace apoio
