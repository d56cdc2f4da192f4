#pragma once
// Hot keys in memory: one machine-wide table of taken combinations (by the
// program's listener threads or by other programs) and a queue per listener
// thread. A test presses a combination with `apertar`.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nucleo/plataforma/atalhos.h"

namespace plataforma::simulada {

struct RegistroAtalho {
  uint32_t thread = 0;  // 0: another program
  uint32_t id = 0;
  uint32_t mods = 0;  // as registered, flags included
  uint32_t vk = 0;
  std::string programa;  // the other program's name
  friend bool operator==(const RegistroAtalho&, const RegistroAtalho&) = default;
};

class AtalhosSimulados final : public Atalhos {
 public:
  uint32_t preparar_thread() override;
  bool registrar(uint32_t id, uint32_t mods, uint32_t vk) override;
  bool cancelar(uint32_t id) override;
  MensagemAtalho esperar_mensagem() override;
  bool postar_sair(uint32_t thread) override;

  // Another program holds the combination (modifier bits without flags).
  void ocupar(uint32_t mods, uint32_t vk, std::string programa = "outro programa");
  void liberar(uint32_t mods, uint32_t vk);
  // The description's `atalhos_em_uso`: [{mods, vk, programa}], taken by
  // other programs.
  std::expected<void, std::string> carregar(const nlohmann::json& lista);
  // The user presses the combination, holding it for `repeticoes` key
  // repeats: one press reaches its owner when it was registered without
  // repeats, else one per repeat. False when no listener thread holds it.
  bool apertar(uint32_t mods, uint32_t vk, int repeticoes = 1);
  std::vector<RegistroAtalho> registrados() const;
  // The program's listener threads that have a queue right now.
  std::size_t threads_ativas() const;

 private:
  struct Fila {
    uint32_t id_thread = 0;
    std::deque<MensagemAtalho> mensagens;
  };
  using Chave = std::pair<uint32_t, uint32_t>;  // (mods without flags, vk)
  Fila* fila_atual();                           // with trava_ held

  // Shared with the listener threads, whose end (as on Windows) takes their
  // queue and hot keys with it.
  struct Estado {
    std::mutex trava;
    std::condition_variable sinal;
    std::map<std::thread::id, Fila> filas;
    std::map<Chave, RegistroAtalho> tomados;
    uint32_t proxima_thread = 0x1a00;
    void encerrar_thread(std::thread::id t);  // with trava held
  };
  std::shared_ptr<Estado> e_ = std::make_shared<Estado>();
};

}  // namespace plataforma::simulada
