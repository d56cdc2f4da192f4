#pragma once
// A player's cover from its `mpris:artUrl`: a file:// picture is read from
// disk when the media thread asks; an http(s) one is fetched in the
// background, and a later pass finds its bytes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/plataforma/midia.h"

namespace plataforma::nativo::mpris {

// The last few remote covers, by address. A player is any source of
// addresses: each has at most one download running, which ends within
// `prazo`; a player that names another address cancels its older download.
class CapasRemotas : public std::enable_shared_from_this<CapasRemotas> {
 public:
  explicit CapasRemotas(std::chrono::milliseconds prazo = std::chrono::seconds(4)) : prazo_(prazo) {}

  // The bytes when fetched; nothing while the fetch runs or after it failed
  // (a failed address is not asked again while it is remembered).
  std::shared_ptr<const std::vector<uint8_t>> pedir(const std::string& tocador, const std::string& url);
  // The player left: its download is cancelled.
  void esquecer(const std::string& tocador);
  // Downloads running now.
  size_t baixando();

 private:
  struct Baixa {
    std::string url;
    std::shared_ptr<std::atomic<bool>> cancelar;
    std::optional<std::string> proxima;  // asked while `url` was running
  };
  void iniciar(const std::string& tocador, const std::string& url);  // with `trava_` held
  void baixar(std::string tocador, std::string url, std::shared_ptr<std::atomic<bool>> cancelar);
  void guardar(const std::string& url, std::shared_ptr<const std::vector<uint8_t>> bytes);  // with `trava_` held

  static constexpr size_t maximo = 8;
  const std::chrono::milliseconds prazo_;
  std::mutex trava_;
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> entradas_;
  std::deque<std::string> ordem_;
  std::map<std::string, Baixa> baixas_;  // by player
};

// file:///a%20b.png → "/a b.png"; nothing for any other address.
std::optional<std::string> caminho_de_url(std::string_view url);

std::shared_ptr<MiniaturaMidia> miniatura(std::string tocador, std::string url, std::shared_ptr<CapasRemotas> remotas);

}  // namespace plataforma::nativo::mpris
