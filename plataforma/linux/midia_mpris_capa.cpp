/*
 * Turns a player's cover address into picture bytes, read from disk for file addresses and
 * downloaded in the background for http and https ones. Opening a thumbnail checks a local file's
 * header at once, but for a remote address it only asks the shared cache, which answers with
 * nothing until a detached thread has finished. A caller therefore opens again later to get the
 * cover, and reads only after an open that succeeded. The cache's lock guards the stored covers,
 * their order and the table of running downloads, and is not held during a transfer.
 */
#include "plataforma/linux/midia_mpris_capa.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "nucleo/http/http.h"
#include "nucleo/imagem/decodificar.h"

namespace plataforma::nativo::mpris {
namespace {

// Within the cover size the media thread accepts.
constexpr uint64_t capa_max = 7'999'999;
// Enough for a picture's header, so an oversized one is refused unread.
constexpr size_t bytes_cabecalho = 64 * 1024;
// Each wait for data: how soon a cancelled download notices it.
constexpr uint32_t espera_ms = 500;

// Nothing on failure, or once `cancelar` is set.
std::shared_ptr<const std::vector<uint8_t>> buscar(const std::string& url, std::chrono::milliseconds prazo,
                                                   const std::atomic<bool>& cancelar) {
  http::Opcoes o;
  o.prazo_total_ms = static_cast<uint32_t>(prazo.count());
  auto r = http::requisitar(url, {}, espera_ms, o);
  if (!r || r->status != 200 || r->tamanho > capa_max) return nullptr;
  std::vector<uint8_t> corpo;
  char pedaco[16384];
  while (!cancelar) {
    auto n = http::ler_dados(*r, pedaco);
    if (!n) return nullptr;
    if (*n == 0) break;
    // Checked before appending, so the body stays within the limit even when the size the server
    // announced was wrong.
    if (corpo.size() + *n > capa_max) return nullptr;
    corpo.insert(corpo.end(), pedaco, pedaco + *n);
    // Past the picture's header: an oversized one is not fetched further.
    if (corpo.size() >= bytes_cabecalho && corpo.size() - *n < bytes_cabecalho &&
        !imagem::pode_decodificar(corpo, std::max<uint64_t>(r->tamanho, corpo.size()), imagem::pixels_capa))
      return nullptr;
  }
  // A body shorter than 64 KiB never reached the check in the loop, so the whole of it is checked
  // here. Testing the flag again keeps a partly received body from being returned.
  if (cancelar || corpo.empty() || !imagem::pode_decodificar(corpo, corpo.size(), imagem::pixels_capa)) return nullptr;
  return std::make_shared<const std::vector<uint8_t>>(std::move(corpo));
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
    // Both digits must exist and be hexadecimal, which also keeps std::stoi from throwing. In
    // "/a%2" the percent sign is at 2 and the size is 4, so it is refused.
    if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
      return std::nullopt;
    const char c = static_cast<char>(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
    // A zero byte would end the path early once it is handed to the system as a C string.
    if (c == '\0') return std::nullopt;
    r += c;
    i += 2;
  }
  return r;
}

namespace {

class MiniaturaMpris final : public MiniaturaMidia {
 public:
  MiniaturaMpris(std::string tocador, std::string url, std::shared_ptr<CapasRemotas> remotas)
      : tocador_(std::move(tocador)), url_(std::move(url)), remotas_(std::move(remotas)) {}

  // A file whose header already refuses it is not read further.
  std::optional<uint64_t> abrir() override {
    if (auto caminho = caminho_de_url(url_)) {
      std::error_code ec;
      const auto n = std::filesystem::file_size(*caminho, ec);
      if (ec) return std::nullopt;
      std::ifstream f(*caminho, std::ios::binary);
      if (!f) return std::nullopt;
      std::vector<uint8_t> b(static_cast<size_t>(std::min<uint64_t>(n, bytes_cabecalho)));
      f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
      // The file may have shrunk since its size was taken, so only the bytes really read are
      // judged.
      b.resize(static_cast<size_t>(f.gcount()));
      if (!imagem::pode_decodificar(b, n, imagem::pixels_capa)) return std::nullopt;
      caminho_ = *caminho;
      return n;
    }
    if (url_.starts_with("http://") || url_.starts_with("https://")) {
      // Holding the shared bytes keeps later reads working even after the cache drops this entry.
      bytes_ = remotas_->pedir(tocador_, url_);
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
  std::string tocador_, url_;
  std::shared_ptr<CapasRemotas> remotas_;
  std::string caminho_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> CapasRemotas::pedir(const std::string& tocador, const std::string& url) {
  std::lock_guard g(trava_);
  // A stored null is an answer too: that address failed and is not downloaded again while its
  // entry remains.
  if (auto it = entradas_.find(url); it != entradas_.end()) return it->second;
  auto b = baixas_.find(tocador);
  if (b == baixas_.end()) {
    iniciar(tocador, url);
  } else if (b->second.url != url) {
    // The player moved on: the older download is of no use any more.
    b->second.cancelar->store(true);
    b->second.proxima = url;
  } else {
    // Asking for A, then B, then A again drops B from the queue. A stays cancelled, so a request
    // made after its thread ends starts it anew.
    b->second.proxima.reset();
  }
  return nullptr;
}

void CapasRemotas::esquecer(const std::string& tocador) {
  std::lock_guard g(trava_);
  if (auto b = baixas_.find(tocador); b != baixas_.end()) {
    // The entry stays in the table until the download thread sees the flag and removes it itself;
    // covers already stored are kept.
    b->second.cancelar->store(true);
    b->second.proxima.reset();
  }
}

size_t CapasRemotas::baixando() {
  std::lock_guard g(trava_);
  return baixas_.size();
}

// Call with the lock held. The thread's shared pointer keeps the cache alive until the download
// ends, so the cache must itself be owned by a shared_ptr.
void CapasRemotas::iniciar(const std::string& tocador, const std::string& url) {
  auto cancelar = std::make_shared<std::atomic<bool>>(false);
  baixas_[tocador] = Baixa{url, cancelar, std::nullopt};
  std::thread([eu = shared_from_this(), tocador, url, cancelar] { eu->baixar(tocador, url, cancelar); }).detach();
}

// Call with the lock held. The oldest address stored is dropped first, however recently it was
// used, and replacing an existing entry does not change its place.
void CapasRemotas::guardar(const std::string& url, std::shared_ptr<const std::vector<uint8_t>> bytes) {
  if (entradas_.find(url) == entradas_.end()) {
    ordem_.push_back(url);
    if (ordem_.size() > maximo) {
      entradas_.erase(ordem_.front());
      ordem_.pop_front();
    }
  }
  entradas_[url] = std::move(bytes);
}

// One player's downloads, one after another, on a thread of their own.
void CapasRemotas::baixar(std::string tocador, std::string url, std::shared_ptr<std::atomic<bool>> cancelar) {
  for (;;) {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    try {
      bytes = buscar(url, prazo_, *cancelar);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "falha: capa %s\n", e.what());
    }
    // Held to the end of the pass, so storing the result and choosing between the next address and
    // stopping are one step. A request then either finds a thread that will still see it or starts
    // a new one.
    std::lock_guard g(trava_);
    // A cancelled address may be asked again later; a failed one is not.
    if (!*cancelar) guardar(url, std::move(bytes));
    auto b = baixas_.find(tocador);
    if (b == baixas_.end() || !b->second.proxima) {
      if (b != baixas_.end()) baixas_.erase(b);
      return;
    }
    url = *b->second.proxima;
    // The old flag may already be set, and reusing it would stop the next download at once.
    cancelar = std::make_shared<std::atomic<bool>>(false);
    b->second = Baixa{url, cancelar, std::nullopt};
    // Another player's download may have stored this address in the meantime.
    if (entradas_.find(url) != entradas_.end()) {
      baixas_.erase(b);
      return;
    }
  }
}

std::shared_ptr<MiniaturaMidia> miniatura(std::string tocador, std::string url, std::shared_ptr<CapasRemotas> remotas) {
  return std::make_shared<MiniaturaMpris>(std::move(tocador), std::move(url), std::move(remotas));
}

}  // namespace plataforma::nativo::mpris
