#pragma once
// The phone bridge's shared record and its trusted phones. The bridge's
// threads read and write it under its lock; the controller sets `ligado`.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "controlador/mensagens.h"
#include "json/escrita.h"

namespace mobile {

inline constexpr std::size_t max_confiaveis = 8;

struct CelularConfiavel {
  std::string id;
  std::string hash;
  json::Valor nome;  // carried as stored; null when absent
  friend bool operator==(const CelularConfiavel&, const CelularConfiavel&) = default;
};

// The trusted phones of `mobile_confiaveis`: only objects whose `id` and
// `hash` are non-empty texts, at most eight.
std::vector<CelularConfiavel> confiaveis_da_config(const json::Valor& lista);
json::Valor para_json(const CelularConfiavel& c);

struct PonteCelular {
  std::mutex trava;
  // Guarded by `trava`.
  std::vector<CelularConfiavel> confiaveis;
  bool ligado = false;
  bool rodando = false;
  std::optional<std::string> texto_estado;  // shown by the settings page

  // Set once before the bridge starts; called from its threads.
  controlador::FuncaoComando comando;
  // Sends Atualizar on the controller's channel.
  std::shared_ptr<const std::function<void()>> notificar_mudanca;
};

// Copies taken under the bridge's lock.
std::vector<json::Valor> lista_confiaveis(PonteCelular& ponte);
std::optional<std::string> texto_estado(PonteCelular& ponte);

}  // namespace mobile
