// The render state's caches and the assets the main process sends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "nucleo/comum/numeros.h"
#include "nucleo/widget/motor.h"
#include "nucleo/widget/perf.h"

namespace widget::motor {

namespace {

// Limits on stored entries. Going past one empties the whole map, the entry just stored included,
// and forgets its keys, so the pictures still shown are requested again.
constexpr size_t max_letras = 48;
constexpr size_t max_titulos = 24;
// No picture of the widget comes near this side; it bounds what a header may ask for.
constexpr int64_t max_lado = 16384;

// A missing field or a non-object header is an error, unlike real_ou, which falls back to a
// default.
std::expected<int64_t, std::string> inteiro(const json::Valor& h, const char* nome) {
  if (!h.is_object()) return std::unexpected("cabecalho");
  const auto it = h.find(nome);
  if (it == h.end()) return std::unexpected("cabecalho");
  return modelo::numero_inteiro(*it);
}

// The caller must have checked that o is an object; ler_letra does so through its earlier calls to
// inteiro.
double real_ou(const json::Valor& o, const char* nome, double padrao) {
  const auto it = o.find(nome);
  return it != o.end() && it->is_number() ? it->get<double>() : padrao;
}

// Reads consecutive pieces of the payload, refusing sizes it cannot hold.
class Leitor {
 public:
  // Keeps a view, so the payload must outlive the reader; the pictures it returns own copies of
  // their bytes.
  explicit Leitor(std::string_view payload) : dados_(payload) {}

  std::expected<ImagemPil, std::string> imagem(int64_t w, int64_t h, size_t canais) {
    // Checked before multiplying: with both sides at most 16384 and 4 channels the size stays
    // within 2^30 bytes, so the product cannot overflow.
    if (w < 0 || h < 0 || w > max_lado || h > max_lado) return std::unexpected("tamanho inválido no asset");
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * canais;
    // pos_ never passes the end, so the subtraction cannot wrap. With 64 bytes and a 10x4 mask
    // already read, 24 remain: a 6x4 mask fits and a 7x4 one is refused.
    if (dados_.size() - pos_ < n) return std::unexpected("asset menor que o tamanho declarado");
    std::vector<uint8_t> bytes(n);
    // An empty picture may have null data pointers, which memcpy must not be given.
    if (n > 0) std::memcpy(bytes.data(), dados_.data() + pos_, n);
    pos_ += n;
    return pil::imagem_de_bytes(std::move(bytes), static_cast<size_t>(w), static_cast<size_t>(h), canais);
  }

 private:
  std::string_view dados_;
  size_t pos_ = 0;
};

// Keys begin with their tipo, so a prefix selects one kind. Once forgotten, a key is queued again
// the next time pedir_asset is called for it.
void esquecer_prefixo(EstadoRender& r, std::string_view prefixo) {
  std::erase_if(r.pedidos, [&](const std::string& k) { return k.starts_with(prefixo); });
}

// Masks are taken from the payload in the order of pal, which has to match the order they were
// written in. One bad entry refuses the whole asset, so no partly read lyric is returned.
std::expected<std::shared_ptr<AssetLetra>, std::string> ler_letra(const json::Valor& h, std::string_view payload) {
  if (!h.is_object() || !h.contains("pal") || !h["pal"].is_array()) return std::unexpected("pal");
  auto asset = std::make_shared<AssetLetra>();
  Leitor leitor(payload);
  for (const auto& p : h["pal"]) {
    auto w = inteiro(p, "w");
    auto hh = inteiro(p, "h");
    auto x = inteiro(p, "x");
    auto y = inteiro(p, "y");
    if (!w || !hh || !x || !y) return std::unexpected("cabecalho");
    auto mascara = leitor.imagem(*w, *hh, 1);
    if (!mascara) return std::unexpected(mascara.error());
    asset->palavras.push_back({std::move(*mascara), *x, *y, real_ou(p, "yb", 0), real_ou(p, "th", 0.5)});
  }
  const auto junta = h.find("junta");
  asset->junta = junta != h.end() && junta->is_boolean() && junta->get<bool>();
  return asset;
}

// The payload holds the square cover in RGBA, its one-byte mask, then the optional shadow in RGBA.
// With w = 100 the mask starts at byte 40000 and the shadow at 50000.
std::expected<std::shared_ptr<AssetCapa>, std::string> ler_capa(const json::Valor& h, std::string_view payload) {
  auto w = inteiro(h, "w");
  if (!w) return std::unexpected(w.error());
  auto asset = std::make_shared<AssetCapa>();
  Leitor leitor(payload);
  auto capa = leitor.imagem(*w, *w, 4);
  if (!capa) return std::unexpected(capa.error());
  auto mascara = leitor.imagem(*w, *w, 1);
  if (!mascara) return std::unexpected(mascara.error());
  asset->capa = std::move(*capa);
  asset->mascara = std::move(*mascara);
  const auto s = h.find("sombra");
  // Absent or null means no shadow; anything else must be an object with all four numbers.
  if (s != h.end() && !s->is_null()) {
    if (!s->is_object()) return std::unexpected("cabecalho");
    auto sw = inteiro(*s, "w");
    auto sh = inteiro(*s, "h");
    auto sx = inteiro(*s, "x");
    auto sy = inteiro(*s, "y");
    if (!sw || !sh || !sx || !sy) return std::unexpected("cabecalho");
    auto sombra = leitor.imagem(*sw, *sh, 4);
    if (!sombra) return std::unexpected(sombra.error());
    asset->sombra = std::move(*sombra);
    asset->sombra_x = *sx;
    asset->sombra_y = *sy;
  }
  return asset;
}

}  // namespace

// The same tipo and data give the same key, which names the asset in the request, in the answer
// and in the maps.
std::string chave_asset(std::string_view tipo, const json::Valor& dados) {
  std::string chave(tipo);
  chave += ':';
  chave += json::compacto(dados);
  return chave;
}

// Returns the key to look the picture up by, whether or not it has arrived. A key stays in pedidos
// after its answer comes, so each picture is queued once until esquecer_prefixo drops its key.
std::string pedir_asset(EstadoRender& r, std::string_view tipo, const json::Valor& dados) {
  // Every frame asks again for the pictures it shows, mostly with the last
  // frame's data: its key is not written out again while it stays asked for.
  auto ultimo = r.ultimos_pedidos.find(tipo);
  // Equal data is not enough: after a map was emptied the key is gone from pedidos, and the
  // request has to be queued again.
  if (ultimo != r.ultimos_pedidos.end() && ultimo->second.first == dados && r.pedidos.contains(ultimo->second.second))
    return ultimo->second.second;
  auto chave = chave_asset(tipo, dados);
  if (r.pedidos.insert(chave).second) r.pendentes.push_back({chave, std::string(tipo), dados});
  // One entry is remembered per tipo. Two titles asked for in turn replace each other here and
  // have their keys rebuilt, but pedidos still prevents a second request.
  if (ultimo == r.ultimos_pedidos.end())
    ultimo = r.ultimos_pedidos.emplace(std::string(tipo), std::pair{dados, chave}).first;
  else
    ultimo->second = {dados, chave};
  return chave;
}

// Each asset is read completely before it is stored, so a refused one leaves the maps as they
// were. Its key stays in pedidos, and so it is not asked for again by itself.
std::expected<void, std::string> receber_asset(EstadoRender& r, const std::string& chave, std::string_view tipo,
                                               const json::Valor& h, std::string_view payload) {
  if (tipo == "titulo") {
    auto w = inteiro(h, "w");
    auto hh = inteiro(h, "h");
    if (!w || !hh) return std::unexpected("cabecalho");
    Leitor leitor(payload);
    auto imagem = leitor.imagem(*w, *hh, 4);
    if (!imagem) return std::unexpected(imagem.error());
    r.titulos[chave] = compartilhar_imagem(std::move(*imagem));
  } else if (tipo == "letra") {
    auto asset = ler_letra(h, payload);
    if (!asset) return std::unexpected(asset.error());
    r.letras[chave] = std::move(*asset);
  } else if (tipo == "capa") {
    auto asset = ler_capa(h, payload);
    if (!asset) return std::unexpected(asset.error());
    r.capas[chave] = std::move(*asset);
    // What was drawn with the earlier cover must not be reused. For the rotated cover only the
    // first part of the pair is emptied; the second stays in place.
    r.visual.reset();
    if (r.capa_girada) r.capa_girada->first.clear();
  } else {
    return std::unexpected("asset desconhecido: " + std::string(tipo));
  }
  if (r.letras.size() > max_letras) {
    r.letras.clear();
    esquecer_prefixo(r, "letra");
  }
  if (r.titulos.size() > max_titulos) {
    r.titulos.clear();
    esquecer_prefixo(r, "titulo");
  }
  return {};
}

// Forgetting the capa keys matters as much as emptying the map: the request's data may be
// unchanged, and pedir_asset would otherwise take the new cover as already asked for.
void definir_capa(EstadoRender& r, uint64_t capa_id, Cor destaque) {
  r.capa_id = capa_id;
  r.cor_destaque = destaque;
  r.capas.clear();
  esquecer_prefixo(r, "capa");
  invalidar_cache(r);
}

// Drops only what is derived here. The received titles, lyrics and covers and their keys stay, so
// nothing has to be requested again.
void invalidar_cache(EstadoRender& r) {
  r.mapas_cor.clear();
  invalidar_texto(r);
  r.visual.reset();
  if (r.capa_girada) r.capa_girada->first.clear();
}

void invalidar_texto(EstadoRender& r) {
  r.chave_letra.reset();
  r.imagem_letra.reset();
}

// Stores the new picture and hands back the one it replaced, or null for a new key, so the caller
// decides when the old one is released.
Imagem imagem_em_cache(std::map<std::string, Imagem, std::less<>>& mapa, const std::string& chave, Imagem imagem) {
  auto& lugar = mapa[chave];
  auto antes = std::move(lugar);
  lugar = std::move(imagem);
  return antes;
}

// Made mutable behind the const view, so that a frame may take back a picture
// no one holds any more (see desenhar_visual).
Imagem compartilhar_imagem(ImagemPil imagem) { return std::make_shared<ImagemPil>(std::move(imagem)); }

}  // namespace widget::motor

namespace widget::perf {

// One table per thread, so adding times needs no lock and each thread sees only its own.
TabelaTempos& tabela_tempos() {
  thread_local TabelaTempos tabela;
  return tabela;
}

void somar_tempo(std::string_view nome, double ms) {
  auto& t = tabela_tempos();
  auto it = t.find(nome);
  // The name is copied into a string only the first time a stage is seen.
  if (it == t.end()) it = t.emplace(std::string(nome), TempoEtapa{}).first;
  it->second.total_ms += ms;
  ++it->second.chamadas;
}

motor::EstadoRender novo_estado_render() { return {}; }

// The level dims the widget only when pausa is "tudo". With opac 100 and a level of 0.5 the
// product is 127.5, which rounds to the even 128.
uint8_t opacidade_byte(double nivel, const modelo::ConfigWidget& c) {
  double a = c.opac / 100;
  if (c.pausa == "tudo") a *= nivel;
  // clamp lets NaN through, so it is turned into 0 before the conversion to a byte.
  if (std::isnan(a)) a = 0;
  a = std::clamp(a, 0.0, 1.0);
  return numeros::arredondar_par_para<uint8_t>(a * 255);
}

ImagemPil compor_final(const std::vector<motor::CamadaWidget>& camadas, const janela::LayoutWidget& l,
                       std::optional<Regiao> regiao) {
  ImagemPil saida;
  compor_final(camadas, l, regiao, saida);
  return saida;
}

namespace {

// Source-over onto a transparent pixel gives the source where its alpha is
// not 0 and leaves the zeros elsewhere: a row of the first layer lands on
// the cleared picture so, with no clearing and no blend first.
[[gnu::target_clones("avx2", "default")]] void visiveis(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t px;
    std::memcpy(&px, s + i * 4, 4);
    // On a little-endian machine the top byte of the word is the fourth in memory, the alpha. A
    // transparent pixel that still carries colour becomes all zeros.
    px = px >> 24 != 0 ? px : 0;
    std::memcpy(d + i * 4, &px, 4);
  }
}

// Rows [y0, y1) of columns [x0, x1) of a picture w pixels wide set to 0.
void limpar(ImagemPil& imagem, size_t x0, size_t y0, size_t x1, size_t y1) {
  // Margins are often empty; x1 - x0 is unsigned and must not go below zero.
  if (x0 >= x1) return;
  for (size_t y = y0; y < y1; ++y) std::memset(imagem.bytes.data() + (y * imagem.largura + x0) * 4, 0, (x1 - x0) * 4);
}

}  // namespace

// Layers are laid in list order, later ones on top, and clipped to the region, whose corner
// becomes pixel (0, 0). For a region from x = 10 to 50 and a layer 30 wide at x = 0, the layer's
// columns 10 to 30 land on columns 0 to 20.
void compor_final(const std::vector<motor::CamadaWidget>& camadas, const janela::LayoutWidget& l,
                  std::optional<Regiao> regiao, ImagemPil& saida) {
  Etapa etapa("compor-final");
  const Regiao g = regiao.value_or(Regiao{0, 0, l.largura, l.altura});
  const size_t w = static_cast<size_t>(std::max<int64_t>(g.x1 - g.x0, 0));
  const size_t h = static_cast<size_t>(std::max<int64_t>(g.y1 - g.y0, 0));
  // Reused in place: a fresh megabyte every frame costs its page faults.
  // Every byte is written below, the cleared ones and the first layer's,
  // once the buffer has its size.
  saida.largura = w;
  saida.altura = h;
  saida.canais = 4;
  bool primeira = true;
  for (const auto& c : camadas) {
    if (!c.imagem) continue;
    const auto iw = static_cast<int64_t>(c.imagem->largura), ih = static_cast<int64_t>(c.imagem->altura);
    const int64_t cx0 = std::max(g.x0, c.x), cx1 = std::min(c.x + iw, g.x1);
    const int64_t cy0 = std::max(g.y0, c.y), cy1 = std::min(c.y + ih, g.y1);
    if (cx0 >= cx1 || cy0 >= cy1) continue;
    const auto x0 = static_cast<size_t>(cx0 - g.x0), y0 = static_cast<size_t>(cy0 - g.y0);
    const auto x1 = static_cast<size_t>(cx1 - g.x0), y1 = static_cast<size_t>(cy1 - g.y0);
    const pil::Recorte r{static_cast<size_t>(cx0 - c.x), static_cast<size_t>(cy0 - c.y), static_cast<size_t>(cx1 - c.x),
                         static_cast<size_t>(cy1 - c.y)};
    if (primeira) {
      // Marks the first layer that overlaps the region, not the first of the list; layers skipped
      // above do not count.
      primeira = false;
      // visiveis reads four bytes a pixel straight from the buffer, so other channel counts or
      // buffer sizes go through colar instead.
      const bool inteira = c.imagem->canais == 4 && c.imagem->bytes.size() == c.imagem->largura * c.imagem->altura * 4;
      if (inteira) {
        // resize keeps the previous frame's bytes. The four strips above, left, right and below,
        // together with the layer's rows, cover the picture exactly once.
        saida.bytes.resize(w * h * 4);
        // The first layer onto transparency, the rest of the picture cleared.
        limpar(saida, 0, 0, w, y0);
        limpar(saida, 0, y0, x0, y1);
        limpar(saida, x1, y0, w, y1);
        limpar(saida, 0, y1, w, h);
        for (size_t j = 0; j < y1 - y0; ++j)
          visiveis(saida.bytes.data() + ((y0 + j) * w + x0) * 4,
                   c.imagem->bytes.data() + ((r.y0 + j) * c.imagem->largura + r.x0) * 4, x1 - x0);
        continue;
      }
      saida.bytes.assign(w * h * 4, 0);
    }
    pil::colar(saida, *c.imagem, static_cast<int64_t>(x0), static_cast<int64_t>(y0), r);
  }
  // No layer touched the region, and the reused buffer may still hold the last frame.
  if (primeira) saida.bytes.assign(w * h * 4, 0);
}

}  // namespace widget::perf
