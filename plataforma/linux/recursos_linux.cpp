#include "plataforma/linux/recursos_linux.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "nucleo/comum/biblioteca.h"
#include "nucleo/comum/utf.h"
#include "plataforma/linux/xdg.h"

namespace plataforma::nativo {

namespace {

constexpr uint32_t lado_maximo = 4096;

// The two sub-blocks the description is read through: one translation
// (language 0, code page 1200) and its FileDescription in UTF-16LE.
class InfoVersaoLinux final : public InfoVersao {
 public:
  explicit InfoVersaoLinux(const std::string& descricao) {
    for (char16_t c : utf::para_utf16(descricao)) {
      texto_.push_back(static_cast<uint8_t>(c & 0xFF));
      texto_.push_back(static_cast<uint8_t>(c >> 8));
    }
    texto_.insert(texto_.end(), {0, 0});
  }
  std::optional<std::vector<uint8_t>> consultar(const std::string& subbloco) override {
    if (subbloco == "\\VarFileInfo\\Translation") return std::vector<uint8_t>{0x00, 0x00, 0xB0, 0x04};
    if (subbloco == "\\StringFileInfo\\000004b0\\FileDescription") return texto_;
    return std::nullopt;
  }

 private:
  std::vector<uint8_t> texto_;
};

class IconeLinux final : public Icone {
 public:
  explicit IconeLinux(std::filesystem::path arquivo) : arquivo(std::move(arquivo)) {}
  std::filesystem::path arquivo;
};

// The desktop entry of a program: by the ids its streams give, else by its
// executable's file name.
std::optional<xdg::EntradaDesktop> entrada_de(const std::string& caminho, const std::optional<NomesApps::Dica>& dica) {
  if (dica)
    for (const auto& id : dica->entradas)
      if (auto e = xdg::entrada_por_id(id)) return e;
  return xdg::entrada_por_executavel(std::filesystem::path(caminho).filename().string());
}

// librsvg, loaded when the first SVG icon is drawn: linked, it and what it
// pulls in (pango, gio, libxml2 and a dozen more) were mapped and relocated
// before main on every start, a tenth of the time before the window's first
// frame, for icons most starts never draw. None when it cannot be loaded.
struct Rsvg {
  decltype(&rsvg_handle_new_from_file) abrir = nullptr;
  decltype(&rsvg_handle_render_document) desenhar = nullptr;
  decltype(&g_object_unref) soltar = nullptr;
  decltype(&g_error_free) liberar_erro = nullptr;
};

const Rsvg* rsvg() {
  static const std::optional<Rsvg> carregada = []() -> std::optional<Rsvg> {
    auto b = comum::BibliotecaTardia::abrir("librsvg-2.so.2");
    if (!b) {
      std::fprintf(stderr, "ícones SVG: librsvg não carregou (%s)\n", b.error().c_str());
      return std::nullopt;
    }
    Rsvg r;
    b->carregar(r.abrir, "rsvg_handle_new_from_file");
    b->carregar(r.desenhar, "rsvg_handle_render_document");
    b->carregar(r.soltar, "g_object_unref");
    b->carregar(r.liberar_erro, "g_error_free");
    if (!b->completa()) {
      std::fprintf(stderr, "ícones SVG: librsvg sem as funções esperadas\n");
      return std::nullopt;
    }
    return r;  // the library stays loaded for the rest of the run
  }();
  return carregada ? &*carregada : nullptr;
}

// Icons are named by other programs (a stream's application.icon_name may
// be any absolute path): a picture past this many pixels, or a file past
// this size, is refused before it is decoded.
constexpr uint64_t pixels_icone = 2048 * 2048;
constexpr std::uintmax_t bytes_icone = 8u << 20;

// A PNG's size from its header (IHDR comes first); nothing when the file is
// not a PNG or too short.
std::optional<std::pair<uint64_t, uint64_t>> tamanho_png(const std::filesystem::path& arquivo) {
  unsigned char b[24];
  std::ifstream f(arquivo, std::ios::binary);
  if (!f.read(reinterpret_cast<char*>(b), sizeof b)) return std::nullopt;
  static constexpr unsigned char assinatura[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(std::begin(assinatura), std::end(assinatura), b) ||
      std::string_view(reinterpret_cast<char*>(b + 12), 4) != "IHDR")
    return std::nullopt;
  const auto be32 = [&](int i) {
    return uint64_t{b[i]} << 24 | uint64_t{b[i + 1]} << 16 | uint64_t{b[i + 2]} << 8 | uint64_t{b[i + 3]};
  };
  return std::pair{be32(16), be32(20)};
}

// Draws the picture file over the whole n x n surface.
bool pintar(cairo_t* cr, const std::filesystem::path& arquivo, uint32_t n) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(arquivo, ec);
  if (ec || bytes > bytes_icone) return false;
  if (arquivo.extension() == ".svg") {
    const Rsvg* f = rsvg();
    if (!f) return false;
    GError* erro = nullptr;
    RsvgHandle* h = f->abrir(arquivo.c_str(), &erro);
    if (!h) {
      if (erro) f->liberar_erro(erro);
      return false;
    }
    const RsvgRectangle area{0, 0, static_cast<double>(n), static_cast<double>(n)};
    const bool ok = f->desenhar(h, cr, &area, &erro);
    if (erro) f->liberar_erro(erro);
    f->soltar(h);
    return ok;
  }
  const auto tamanho = tamanho_png(arquivo);
  if (!tamanho || tamanho->first * tamanho->second > pixels_icone) return false;
  cairo_surface_t* png = cairo_image_surface_create_from_png(arquivo.c_str());
  const int w = cairo_image_surface_get_width(png), a = cairo_image_surface_get_height(png);
  const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS && w > 0 && a > 0;
  if (ok) {
    cairo_scale(cr, static_cast<double>(n) / w, static_cast<double>(n) / a);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  cairo_surface_destroy(png);
  return ok;
}

}  // namespace

void NomesApps::anotar(uint32_t saida, std::vector<std::pair<std::string, Dica>> fluxos) {
  std::lock_guard g(trava_);
  if (fluxos.empty())
    por_saida_.erase(saida);
  else
    por_saida_[saida] = std::move(fluxos);
}

std::optional<NomesApps::Dica> NomesApps::dica(const std::string& caminho) const {
  std::lock_guard g(trava_);
  const Dica* melhor = nullptr;
  for (const auto& [_, fluxos] : por_saida_)
    for (const auto& [c, d] : fluxos) {
      if (c != caminho) continue;
      if (!melhor || std::pair(d.tocando, d.indice) > std::pair(melhor->tocando, melhor->indice)) melhor = &d;
    }
  if (!melhor) return std::nullopt;
  return *melhor;
}

void NomesApps::anotar_tocador(const std::string& nome_bus, const std::string& caminho, const std::string& entrada) {
  std::lock_guard g(trava_);
  std::erase_if(tocadores_, [&](const Tocador& t) { return t.nome_bus == nome_bus; });
  tocadores_.push_back({nome_bus, caminho, entrada});
}

void NomesApps::esquecer_tocador(const std::string& nome_bus) {
  std::lock_guard g(trava_);
  std::erase_if(tocadores_, [&](const Tocador& t) { return t.nome_bus == nome_bus; });
}

std::optional<std::string> NomesApps::entrada_tocador(const std::string& caminho) const {
  std::lock_guard g(trava_);
  for (auto it = tocadores_.rbegin(); it != tocadores_.rend(); ++it)
    if (it->caminho == caminho) return it->entrada;
  return std::nullopt;
}

std::optional<std::string> RecursosExeLinux::nome(const std::string& caminho) const {
  if (caminho.empty() || caminho.front() != '/') return std::nullopt;
  const auto dica = nomes_ ? nomes_->dica(caminho) : std::nullopt;
  if (auto e = entrada_de(caminho, dica); e && !e->nome.empty()) return e->nome;
  if (dica && !dica->nome_app.empty()) return dica->nome_app;
  return std::nullopt;
}

std::optional<std::string> RecursosExeLinux::arquivo_icone(const std::string& caminho, uint32_t d) const {
  if (caminho.empty() || caminho.front() != '/') return std::nullopt;
  const auto dica = nomes_ ? nomes_->dica(caminho) : std::nullopt;
  const int tamanho = static_cast<int>(std::min(d, lado_maximo));
  // A player's own entry says more than its interpreter's streams or entry.
  if (auto id = nomes_ ? nomes_->entrada_tocador(caminho) : std::nullopt)
    if (auto e = xdg::entrada_por_id(*id); e && !e->icone.empty())
      if (auto f = xdg::arquivo_icone(e->icone, tamanho)) return f->string();
  if (dica && !dica->icone.empty())
    if (auto f = xdg::arquivo_icone(dica->icone, tamanho)) return f->string();
  if (auto e = entrada_de(caminho, dica); e && !e->icone.empty())
    if (auto f = xdg::arquivo_icone(e->icone, tamanho)) return f->string();
  return std::nullopt;
}

std::shared_ptr<InfoVersao> RecursosExeLinux::info_versao(const std::string& caminho) {
  auto n = nome(caminho);
  if (!n) return nullptr;
  return std::make_shared<InfoVersaoLinux>(*n);
}

std::shared_ptr<Icone> RecursosExeLinux::extrair_icone(const std::string& caminho, uint32_t d) {
  auto f = arquivo_icone(caminho, d);
  if (!f) return nullptr;
  return std::make_shared<IconeLinux>(*f);
}

namespace {

std::optional<std::vector<uint8_t>> desenhar(const std::filesystem::path& arquivo, uint32_t n,
                                             std::optional<uint32_t> fundo) {
  const int lado = static_cast<int>(n);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, lado, lado);
  cairo_t* cr = cairo_create(s);
  if (fundo) {
    // A COLORREF: 0x00BBGGRR.
    cairo_set_source_rgb(cr, (*fundo & 0xFF) / 255.0, ((*fundo >> 8) & 0xFF) / 255.0, ((*fundo >> 16) & 0xFF) / 255.0);
    cairo_paint(cr);
  }
  const bool ok = pintar(cr, arquivo, n) && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  std::optional<std::vector<uint8_t>> r;
  if (ok) {
    cairo_surface_flush(s);
    const unsigned char* dados = cairo_image_surface_get_data(s);
    const int passo = cairo_image_surface_get_stride(s);
    std::vector<uint8_t> bgra(static_cast<std::size_t>(n) * n * 4);
    // Cairo's pixels are premultiplied native-endian ARGB: BGRA bytes here,
    // with the alpha taken out again.
    for (int y = 0; y < lado; ++y)
      for (int x = 0; x < lado; ++x) {
        const unsigned char* p = dados + static_cast<std::ptrdiff_t>(y) * passo + x * 4;
        uint8_t* q = bgra.data() + (static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) q[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
        q[3] = static_cast<uint8_t>(a);
      }
    r = std::move(bgra);
  }
  cairo_surface_destroy(s);
  return r;
}

// Drawn icons by file (as it was when drawn), size and background. Drawing
// runs on a thread of its own: the caller waits for it a little while, and
// an icon not ready by then comes from the cache on a later request. The
// cache is bounded in bytes; a refused icon is remembered as such.
class CacheIcones {
 public:
  using Resultado = std::optional<std::vector<uint8_t>>;

  static CacheIcones& global() {
    // Never destroyed: its thread may still be drawing at exit.
    static auto* c = new CacheIcones;
    return *c;
  }

  Resultado pedir(const std::filesystem::path& arquivo, uint32_t n, std::optional<uint32_t> fundo) {
    std::error_code ec;
    const auto mudou = std::filesystem::last_write_time(arquivo, ec);
    if (ec) return std::nullopt;
    const auto tamanho = std::filesystem::file_size(arquivo, ec);
    if (ec) return std::nullopt;
    const Chave chave{arquivo.string(), mudou.time_since_epoch().count(), tamanho, n, fundo.value_or(~0u),
                      fundo.has_value()};
    std::shared_future<Resultado> f;
    {
      std::unique_lock g(trava_);
      auto it = entradas_.find(chave);
      if (it == entradas_.end()) {
        auto tarefa = std::make_shared<std::packaged_task<Resultado()>>(
            [arquivo, n, fundo] { return desenhar(arquivo, n, fundo); });
        it = entradas_.emplace(chave, Entrada{tarefa->get_future().share(), 0}).first;
        ordem_.push_back(chave);
        fila_.push_back([this, tarefa, chave] {
          (*tarefa)();
          contar(chave);
        });
        if (!thread_) {
          thread_ = true;
          std::thread([this] { trabalhar(); }).detach();
        }
        acordar_.notify_one();
      }
      f = it->second.resultado;
    }
    if (f.wait_for(espera) != std::future_status::ready) return std::nullopt;
    return f.get();
  }

 private:
  static constexpr auto espera = std::chrono::milliseconds(300);
  static constexpr std::size_t bytes_maximos = 32u << 20;
  static constexpr std::size_t entradas_maximas = 512;

  using Chave = std::tuple<std::string, long long, std::uintmax_t, uint32_t, uint32_t, bool>;
  struct Entrada {
    std::shared_future<Resultado> resultado;
    std::size_t bytes;
  };

  void trabalhar() {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock g(trava_);
        acordar_.wait(g, [&] { return !fila_.empty(); });
        f = std::move(fila_.front());
        fila_.pop_front();
      }
      f();
    }
  }

  // The drawn icon's bytes counted; the oldest icons go past the bound.
  void contar(const Chave& chave) {
    std::lock_guard g(trava_);
    auto it = entradas_.find(chave);
    if (it == entradas_.end()) return;
    const auto& r = it->second.resultado.get();
    it->second.bytes = r ? r->size() : 0;
    total_ += it->second.bytes;
    while ((total_ > bytes_maximos || ordem_.size() > entradas_maximas) && ordem_.size() > 1) {
      auto velha = entradas_.find(ordem_.front());
      ordem_.pop_front();
      if (velha == entradas_.end()) continue;
      total_ -= velha->second.bytes;
      entradas_.erase(velha);
    }
  }

  std::mutex trava_;
  std::condition_variable acordar_;
  std::deque<std::function<void()>> fila_;
  bool thread_ = false;
  std::map<Chave, Entrada> entradas_;
  std::deque<Chave> ordem_;
  std::size_t total_ = 0;
};

}  // namespace

std::optional<std::vector<uint8_t>> RecursosExeLinux::desenhar_icone(const Icone& icone, uint32_t n,
                                                                     std::optional<uint32_t> fundo) {
  const auto* i = dynamic_cast<const IconeLinux*>(&icone);
  if (!i || n == 0 || n > lado_maximo) return std::nullopt;
  return CacheIcones::global().pedir(i->arquivo, n, fundo);
}

}  // namespace plataforma::nativo
