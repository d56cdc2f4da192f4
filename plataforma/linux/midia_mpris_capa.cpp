#include "plataforma/linux/midia_mpris_capa.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "nucleo/http/http.h"

namespace plataforma::nativo::mpris {
namespace {

// Within the cover size the media thread accepts.
std::shared_ptr<const std::vector<uint8_t>> buscar(const std::string& url) {
  auto r = http::requisitar(url, {}, 5000);
  if (!r || r->status != 200) return nullptr;
  auto corpo = http::ler_corpo(std::move(*r), 7'999'999);
  if (!corpo || corpo->empty()) return nullptr;
  return std::make_shared<const std::vector<uint8_t>>(corpo->begin(), corpo->end());
}

}  // namespace

std::optional<std::string> caminho_de_url(std::string_view url) {
  if (!url.starts_with("file://")) return std::nullopt;
  url.remove_prefix(7);
  if (url.starts_with("localhost/")) url.remove_prefix(9);
  if (!url.starts_with('/')) return std::nullopt;
  std::string r;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] != '%') {
      r += url[i];
      continue;
    }
    if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
      return std::nullopt;
    const char c = static_cast<char>(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
    if (c == '\0') return std::nullopt;
    r += c;
    i += 2;
  }
  return r;
}

namespace {

class MiniaturaMpris final : public MiniaturaMidia {
 public:
  MiniaturaMpris(std::string url, std::shared_ptr<CapasRemotas> remotas)
      : url_(std::move(url)), remotas_(std::move(remotas)) {}

  std::optional<uint64_t> abrir() override {
    if (auto caminho = caminho_de_url(url_)) {
      std::error_code ec;
      const auto n = std::filesystem::file_size(*caminho, ec);
      if (ec) return std::nullopt;
      caminho_ = *caminho;
      return n;
    }
    if (url_.starts_with("http://") || url_.starts_with("https://")) {
      bytes_ = remotas_->pedir(url_);
      if (bytes_) return bytes_->size();
    }
    return std::nullopt;
  }

  std::optional<std::vector<uint8_t>> ler(uint32_t quantos) override {
    if (bytes_)
      return std::vector<uint8_t>(bytes_->begin(), bytes_->begin() + std::min<size_t>(quantos, bytes_->size()));
    if (caminho_.empty()) return std::nullopt;
    std::ifstream f(caminho_, std::ios::binary);
    if (!f) return std::nullopt;
    std::vector<uint8_t> b(quantos);
    f.read(reinterpret_cast<char*>(b.data()), quantos);
    b.resize(static_cast<size_t>(f.gcount()));
    return b;
  }

 private:
  std::string url_;
  std::shared_ptr<CapasRemotas> remotas_;
  std::string caminho_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> CapasRemotas::pedir(const std::string& url) {
  auto eu = shared_from_this();
  std::lock_guard g(trava_);
  if (auto it = entradas_.find(url); it != entradas_.end()) return it->second;
  entradas_[url] = nullptr;
  ordem_.push_back(url);
  if (ordem_.size() > maximo) {
    entradas_.erase(ordem_.front());
    ordem_.pop_front();
  }
  std::thread([eu, url] {
    try {
      auto bytes = buscar(url);
      std::lock_guard g2(eu->trava_);
      if (auto it = eu->entradas_.find(url); it != eu->entradas_.end() && bytes) it->second = std::move(bytes);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "falha: capa %s\n", e.what());
    }
  }).detach();
  return nullptr;
}

std::shared_ptr<MiniaturaMidia> miniatura(std::string url, std::shared_ptr<CapasRemotas> remotas) {
  return std::make_shared<MiniaturaMpris>(std::move(url), std::move(remotas));
}

}  // namespace plataforma::nativo::mpris
