#include "plataforma/linux/recursos_linux.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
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

std::string minusculo(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The three forms of the path that stands for an application: a desktop
// entry's file (a program of its own with an entry), "<exe>#<id>" (one with
// only an id) and the executable itself.
bool eh_entrada(const std::string& caminho) { return caminho.ends_with(".desktop"); }

// The desktop entry of an application by the path that stands for it.
std::optional<xdg::EntradaDesktop> entrada_de(const std::string& caminho) {
  if (eh_entrada(caminho)) return xdg::ler_entrada(caminho, std::filesystem::path(caminho).stem().string());
  if (caminho.find('#') != std::string::npos) return std::nullopt;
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

// The colour of an XPM colour table entry, as premultiplied ARGB; none for
// a colour it cannot read.
std::optional<uint32_t> cor_xpm(std::string v) {
  v = minusculo(v);
  if (v == "none") return 0u;
  static constexpr std::pair<std::string_view, uint32_t> nomes[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},  {"green", 0x00FF00},
      {"blue", 0x0000FF},  {"gray", 0xBEBEBE},  {"grey", 0xBEBEBE}, {"yellow", 0xFFFF00}};
  for (const auto& [n, c] : nomes)
    if (v == n) return 0xFF000000u | c;
  if (v.size() < 4 || v[0] != '#' || (v.size() - 1) % 3 != 0 || v.size() > 13) return std::nullopt;
  const std::size_t d = (v.size() - 1) / 3;  // hex digits per channel; the top two count
  uint32_t r = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    uint32_t c = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(d, 2); ++i) {
      const char h = v[1 + k * d + i];
      if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
      c = c * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : h - 'a' + 10);
    }
    if (d == 1) c *= 17;
    r |= c << (16 - 8 * k);
  }
  return r;
}

// An XPM picture (the pixmaps folder's old format) as an image surface;
// null when it is not one this reads.
cairo_surface_t* ler_xpm(const std::filesystem::path& arquivo) {
  std::error_code ec;
  if (std::filesystem::file_size(arquivo, ec) > (8u << 20) || ec) return nullptr;
  std::ifstream f(arquivo, std::ios::binary);
  const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (texto.find("XPM") == std::string::npos) return nullptr;
  std::vector<std::string> linhas;  // the quoted strings, in order
  for (std::size_t i = texto.find('{'); i != std::string::npos && i < texto.size();) {
    const auto a = texto.find('"', i);
    if (a == std::string::npos) break;
    const auto b = texto.find('"', a + 1);
    if (b == std::string::npos) break;
    linhas.push_back(texto.substr(a + 1, b - a - 1));
    i = b + 1;
  }
  if (linhas.empty()) return nullptr;
  unsigned w = 0, h = 0, ncores = 0, cpp = 0;
  if (std::sscanf(linhas[0].c_str(), "%u %u %u %u", &w, &h, &ncores, &cpp) != 4) return nullptr;
  if (w == 0 || h == 0 || w > lado_maximo || h > lado_maximo || cpp == 0 || cpp > 4 || ncores == 0 ||
      linhas.size() < 1 + static_cast<std::size_t>(ncores) + h)
    return nullptr;
  std::map<std::string, uint32_t> cores;
  for (unsigned k = 1; k <= ncores; ++k) {
    const auto& l = linhas[k];
    if (l.size() < cpp) return nullptr;
    // "<chars> c <colour>": the colour key's value, up to the next key.
    std::istringstream resto(l.substr(cpp));
    std::vector<std::string> t{std::istream_iterator<std::string>(resto), {}};
    std::string valor;
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i] == "c") {
        for (std::size_t j = i + 1; j < t.size() && t[j] != "m" && t[j] != "s" && t[j] != "g" && t[j] != "g4"; ++j)
          valor += (valor.empty() ? "" : " ") + t[j];
        break;
      }
    cores[l.substr(0, cpp)] = cor_xpm(valor).value_or(0xFF000000u);
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* dados = cairo_image_surface_get_data(s);
  const int passo = cairo_image_surface_get_stride(s);
  for (unsigned y = 0; y < h; ++y) {
    const auto& l = linhas[1 + ncores + y];
    auto* linha = reinterpret_cast<uint32_t*>(dados + static_cast<std::ptrdiff_t>(y) * passo);
    for (unsigned x = 0; x < w; ++x) {
      const auto it =
          static_cast<std::size_t>(x) * cpp + cpp <= l.size() ? cores.find(l.substr(x * cpp, cpp)) : cores.end();
      // Opaque or fully transparent: premultiplied as it is.
      linha[x] = it == cores.end() ? 0u : it->second;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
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
  cairo_surface_t* png = nullptr;
  if (arquivo.extension() == ".xpm") {
    png = ler_xpm(arquivo);
  } else {
    const auto tamanho = tamanho_png(arquivo);
    if (!tamanho || tamanho->first * tamanho->second > pixels_icone) return false;
    png = cairo_image_surface_create_from_png(arquivo.c_str());
  }
  if (!png) return false;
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

std::optional<AppPropriaFluxo> app_propria(const std::vector<std::string>& ids, const std::string& exe) {
  if (ids.empty() || exe.empty()) return std::nullopt;
  const auto nome_exe = std::filesystem::path(exe).filename().string();
  const auto da_exe = xdg::entrada_por_executavel(nome_exe);
  const auto do_exe = [&](const std::string& id) {
    const auto m = minusculo(id);
    return m == minusculo(nome_exe) || (da_exe && m == minusculo(da_exe->id));
  };
  for (const auto& id : ids)
    if (auto e = xdg::entrada_por_id(id)) {
      if (do_exe(e->id)) return std::nullopt;
      return AppPropriaFluxo{e->id, e->arquivo.string()};
    }
  // An id without an entry: the program's own name, unless it is the
  // executable's (a stream of mpv saying "mpv").
  const auto& id = ids.front();
  if (do_exe(id) || id.find('/') != std::string::npos) return std::nullopt;
  return AppPropriaFluxo{id, exe + "#" + id};
}

// An executable is named by its desktop entry only: what its streams call
// themselves differs from stream to stream (paplay names each by the file it
// plays), and a name must not depend on which stream was seen first. A
// program of its own is named by its entry, else by its stream.
std::optional<std::string> RecursosExeLinux::nome(const std::string& caminho) const {
  if (caminho.empty() || caminho.front() != '/') return std::nullopt;
  if (auto e = entrada_de(caminho); e && !e->nome.empty()) return e->nome;
  if (caminho.find('#') == std::string::npos || eh_entrada(caminho)) return std::nullopt;
  const auto dica = nomes_ ? nomes_->dica(caminho) : std::nullopt;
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
  if (auto e = entrada_de(caminho); e && !e->icone.empty())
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
