#pragma once
// A player's cover from its `mpris:artUrl`: a file:// picture is read from
// disk when the media thread asks; an http(s) one is fetched in the
// background, and a later pass finds its bytes.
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

// The last few remote covers, by address.
class CapasRemotas : public std::enable_shared_from_this<CapasRemotas> {
 public:
  // The bytes when fetched; nothing while the fetch runs or after it failed
  // (a failed address is not asked again while it is remembered).
  std::shared_ptr<const std::vector<uint8_t>> pedir(const std::string& url);

 private:
  static constexpr size_t maximo = 8;
  std::mutex trava_;
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> entradas_;
  std::deque<std::string> ordem_;
};

// file:///a%20b.png → "/a b.png"; nothing for any other address.
std::optional<std::string> caminho_de_url(std::string_view url);

std::shared_ptr<MiniaturaMidia> miniatura(std::string url, std::shared_ptr<CapasRemotas> remotas);

}  // namespace plataforma::nativo::mpris
