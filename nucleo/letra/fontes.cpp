#include "nucleo/letra/fontes.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nucleo/comum/caminho.h"
#include "nucleo/letra/caracteres.h"

// Generated at build time from the Inter variable font file.
extern const unsigned char pravex_fonte_inter[];
extern const std::size_t pravex_fonte_inter_tamanho;
extern const unsigned char pravex_fonte_icones[];
extern const std::size_t pravex_fonte_icones_tamanho;

namespace letra {

// One FreeType library per cache: FreeType objects are not thread-safe, and a
// cache belongs to one thread. Faces keep the library alive.
struct CacheFontes::Biblioteca {
  // Stays null when FreeType does not start; abrir then returns no font.
  FT_Library ft = nullptr;
  Biblioteca() {
    if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
  }
  ~Biblioteca() {
    if (ft) FT_Done_FreeType(ft);
  }
};

// The order of release matters. The destructor body closes the face first, while bytes, which
// FreeType reads in place, and the library are still alive; the members go only after it.
struct FonteCarregada::Dados {
  std::shared_ptr<CacheFontes::Biblioteca> biblioteca;
  std::string bytes;  // empty for the embedded font, whose bytes are static
  FT_Face face = nullptr;
  bool variavel = false;
  ~Dados() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

// A font file larger than this is not a font the program draws with.
constexpr uint64_t tamanho_maximo_fonte = 64ull << 20;

// Everything is loaded in font units, without hinting or embedded bitmaps, so one face serves all
// sizes and the scale is applied afterwards.
constexpr FT_Int32 carga_sem_escala = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

std::string pasta_fontes(const plataforma::Ambiente& ambiente) {
  auto windir = ambiente.obter("WINDIR");
  return caminho::juntar(windir ? *windir : std::string("C:\\Windows"), "Fonts");
}

// Sets the `wght` axis, keeping every other axis at its default; a face
// without that axis is left as it is.
void aplicar_peso(FT_Library ft, FT_Face face, float peso) {
  FT_MM_Var* mm = nullptr;
  if (FT_Get_MM_Var(face, &mm) != 0 || !mm) return;
  // FreeType takes the coordinates of all axes in one call, so the others are filled with their
  // defaults.
  std::vector<FT_Fixed> coords(mm->num_axis);
  bool tem_peso = false;
  for (FT_UInt i = 0; i < mm->num_axis; ++i) {
    const auto& eixo = mm->axis[i];
    coords[i] = eixo.def;
    if (eixo.tag == FT_MAKE_TAG('w', 'g', 'h', 't')) {
      // Axis limits are 16.16 fixed point, where 65536 is 1.0: weight 700 becomes 45875200. A
      // weight outside the axis is pulled to its nearest end.
      const double v = std::clamp(static_cast<double>(peso), eixo.minimum / 65536.0, eixo.maximum / 65536.0);
      coords[i] = static_cast<FT_Fixed>(std::lround(v * 65536.0));
      tem_peso = true;
    }
  }
  if (tem_peso) FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
  // FreeType allocated mm, so it has to be released through the same library.
  FT_Done_MM_Var(ft, mm);
}

bool tem_eixos(FT_Library ft, FT_Face face) {
  if (!FT_HAS_MULTIPLE_MASTERS(face)) return false;
  FT_MM_Var* mm = nullptr;
  if (FT_Get_MM_Var(face, &mm) != 0 || !mm) return false;
  const bool r = mm->num_axis > 0;
  FT_Done_MM_Var(ft, mm);
  return r;
}

// Selects which built-in font abrir reads; with nenhuma it reads the bytes it was given.
enum class Embutida { nenhuma, inter, icones };

// Returns null on every failure, and the unique_ptr then closes whatever was already opened. A
// weight of 0 leaves the face at its defaults; indice picks a face within a collection.
Fonte abrir(const std::shared_ptr<CacheFontes::Biblioteca>& bib, std::string bytes, Embutida embutida, float peso,
            int indice = 0) {
  if (!bib || !bib->ft) return nullptr;
  auto d = std::make_unique<FonteCarregada::Dados>();
  d->biblioteca = bib;
  d->bytes = std::move(bytes);
  // Taken after the move into d: FreeType does not copy this memory and reads it for as long as
  // the face lives.
  const FT_Byte* base = reinterpret_cast<const FT_Byte*>(d->bytes.data());
  std::size_t tam = d->bytes.size();
  if (embutida == Embutida::inter) {
    base = pravex_fonte_inter;
    tam = pravex_fonte_inter_tamanho;
  } else if (embutida == Embutida::icones) {
    base = pravex_fonte_icones;
    tam = pravex_fonte_icones_tamanho;
  }
  if (tam == 0 || tam > tamanho_maximo_fonte) return nullptr;
  // Face 0 of a Windows file: the first face of a collection.
  if (FT_New_Memory_Face(bib->ft, base, static_cast<FT_Long>(tam), indice, &d->face) != 0) {
    // Keeps ~Dados from closing a face that was never opened.
    d->face = nullptr;
    return nullptr;
  }
  // A face with bitmaps only has no outlines for caixa and cobertura to use.
  if (d->face->units_per_EM == 0 || !FT_IS_SCALABLE(d->face)) return nullptr;
  if (!d->face->charmap) FT_Select_Charmap(d->face, FT_ENCODING_UNICODE);
  if (peso > 0) aplicar_peso(bib->ft, d->face, peso);
  d->variavel = tem_eixos(bib->ft, d->face);
  return std::make_shared<const FonteCarregada>(std::move(d));
}

}  // namespace

FonteCarregada::FonteCarregada(std::unique_ptr<Dados> d) : d_(std::move(d)) {}
FonteCarregada::~FonteCarregada() = default;

int FonteCarregada::unidades_em() const { return d_->face->units_per_EM; }
int FonteCarregada::ascendente() const { return d_->face->ascender; }
int FonteCarregada::descendente() const { return d_->face->descender; }
bool FonteCarregada::variavel() const { return d_->variavel; }

// Glyph 0 means the face lacks the character; the fallback searches below rely on that.
uint32_t FonteCarregada::glifo(char32_t c) const {
  return d_->face->charmap ? FT_Get_Char_Index(d_->face, static_cast<FT_ULong>(c)) : 0;
}

// In font units, because of the unscaled load flag; 0 when FreeType reports an error.
double FonteCarregada::avanco(uint32_t glifo) const {
  FT_Fixed a = 0;
  if (FT_Get_Advance(d_->face, glifo, carga_sem_escala, &a) != 0) return 0;
  return static_cast<double>(a);
}

double FonteCarregada::kerning(uint32_t esquerdo, uint32_t direito) const {
  if (!FT_HAS_KERNING(d_->face)) return 0;
  FT_Vector k{};
  if (FT_Get_Kerning(d_->face, esquerdo, direito, FT_KERNING_UNSCALED, &k) != 0) return 0;
  return static_cast<double>(k.x);
}

std::optional<CaixaGlifo> FonteCarregada::caixa(uint32_t glifo) const {
  if (FT_Load_Glyph(d_->face, glifo, carga_sem_escala) != 0) return std::nullopt;
  const auto* g = d_->face->glyph;
  // A space, for instance, has an outline without points and so gets no box.
  if (g->format != FT_GLYPH_FORMAT_OUTLINE || g->outline.n_points == 0) return std::nullopt;
  FT_BBox b;
  // The control box also spans the curves' control points, so it can be larger than the ink but
  // never cuts it.
  FT_Outline_Get_CBox(&g->outline, &b);
  if (b.xMax <= b.xMin || b.yMax <= b.yMin) return std::nullopt;
  return CaixaGlifo{static_cast<double>(b.xMin), static_cast<double>(b.yMin), static_cast<double>(b.xMax),
                    static_cast<double>(b.yMax)};
}

// Draws one glyph into a largura x altura grid, one byte per pixel, top row first. x and y place
// the glyph's origin in pixels, y counted downwards, and escala is pixels per font unit. A size of
// zero or less gives an empty vector; a glyph that does not load or has no outline gives all
// zeros.
std::vector<uint8_t> FonteCarregada::cobertura(uint32_t glifo, double escala, double x, double y, int largura,
                                               int altura) const {
  std::vector<uint8_t> saida;
  if (largura <= 0 || altura <= 0) return saida;
  saida.assign(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura), 0);
  if (FT_Load_Glyph(d_->face, glifo, carga_sem_escala) != 0) return saida;
  auto* g = d_->face->glyph;
  if (g->format != FT_GLYPH_FORMAT_OUTLINE) return saida;
  // The slot's outline is scratch space owned by the face: scale it in place
  // into 26.6 pixels of a grid whose y grows upwards from the bottom row.
  auto& o = g->outline;
  for (int i = 0; i < o.n_points; ++i) {
    const double px = x + static_cast<double>(o.points[i].x) * escala;
    // Font units grow upwards from the baseline and y grows downwards, hence the two subtractions.
    // With altura 20, y 15 and escala 0.02, a point at 500 units sits 10 pixels above the
    // baseline: py = 20 - (15 - 10) = 15, stored as 960.
    const double py = static_cast<double>(altura) - (y - static_cast<double>(o.points[i].y) * escala);
    o.points[i].x = static_cast<FT_Pos>(std::lround(px * 64.0));
    o.points[i].y = static_cast<FT_Pos>(std::lround(py * 64.0));
  }
  FT_Bitmap bmp;
  FT_Bitmap_Init(&bmp);
  bmp.rows = static_cast<unsigned>(altura);
  bmp.width = static_cast<unsigned>(largura);
  // A positive pitch makes the first row of the buffer the top one; being equal to the width, it
  // leaves no padding between rows.
  bmp.pitch = largura;
  // FreeType renders straight into the vector, which keeps ownership, so the bitmap is not to be
  // released through FreeType.
  bmp.buffer = saida.data();
  bmp.num_grays = 256;
  bmp.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Outline_Get_Bitmap(d_->biblioteca->ft, &o, &bmp);
  return saida;
}

// Each service may be null: the loaders then skip the steps that need it, and the embedded fonts
// still open.
CacheFontes::CacheFontes(std::shared_ptr<plataforma::Ambiente> ambiente, std::shared_ptr<plataforma::Arquivos> arquivos,
                         std::shared_ptr<plataforma::FontesInstaladas> instaladas)
    : ambiente_(std::move(ambiente)),
      arquivos_(std::move(arquivos)),
      instaladas_(std::move(instaladas)),
      biblioteca_(std::make_shared<Biblioteca>()) {}
CacheFontes::~CacheFontes() = default;

namespace {

// Changes ASCII letters only, which is enough for the fixed file names it is compared with.
std::string minusculas(std::string_view texto) {
  std::string r(texto);
  for (char& ch : r)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return r;
}

// The weights of the Segoe UI files.
std::optional<float> peso_substituto_segoe(std::string_view arquivo) {
  const std::string nome = minusculas(arquivo);
  static constexpr std::pair<std::string_view, float> pesos[] = {
      {"segoeuil.ttf", 300}, {"segoeui.ttf", 400}, {"seguisb.ttf", 600}, {"segoeuib.ttf", 700}, {"seguibl.ttf", 900}};
  for (const auto& [n, p] : pesos)
    if (nome == n) return p;
  return std::nullopt;
}

// What the lyric fonts' Windows files are, for a machine that has other
// fonts installed: the family asked of its font matcher (a list, the first
// preferred), with the file's own weight and slant.
struct EstiloInstalado {
  std::string_view arquivo, familia;
  float peso;
  bool italico;
};
// The file names must be in lower case, since estilo_instalado compares them with a lower-cased
// name.
constexpr std::array<EstiloInstalado, 5> estilos_instalados{{
    {"bahnschrift.ttf", "Bahnschrift", 400, false},
    {"georgiaz.ttf", "Georgia", 700, true},
    {"candaraz.ttf", "Candara", 700, true},
    {"segoescb.ttf", "Manuscrita,cursive", 700, false},
    {"impact.ttf", "Impact", 400, false},
}};

const EstiloInstalado* estilo_instalado(std::string_view arquivo) {
  const std::string nome = minusculas(arquivo);
  for (const auto& e : estilos_instalados)
    if (e.arquivo == nome) return &e;
  return nullptr;
}

// The fallback fonts of the list are bold: so is what stands in for them.
constexpr int peso_reserva_instalada = 700;

}  // namespace

// The face number is part of the key, so two faces of one collection file do not take each other's
// place in the cache.
Fonte carregar_instalada(CacheFontes& cache, const plataforma::FaceInstalada& face, float peso) {
  const auto chave = chave_fonte(fmt::format("{}#{}", face.arquivo, face.indice), peso);
  if (auto it = cache.faces_.find(chave); it != cache.faces_.end()) return it->second;
  Fonte f;
  if (cache.arquivos_) {
    // The size is checked before reading, so an oversized file is never brought into memory.
    const auto tam = cache.arquivos_->tamanho(face.arquivo);
    if (tam && *tam > 0 && *tam <= tamanho_maximo_fonte)
      if (auto bytes = cache.arquivos_->ler(face.arquivo))
        f = abrir(cache.biblioteca_, std::move(*bytes), Embutida::nenhuma, peso, face.indice);
  }
  cache.faces_.insert_or_assign(chave, f);
  return f;
}

// Looks first in the faces already opened for earlier characters, and asks the system only when
// none of them has this one.
Fonte reserva_instalada(CacheFontes& cache, char32_t c) {
  for (const auto& f : cache.reservas_instaladas_)
    if (f->glifo(c) != 0) return f;
  // sem_face_ is consulted after the opened faces, so a character once given up on is still found
  // if a face opened later for another character has it.
  if (!cache.instaladas_ || cache.sem_face_.contains(c)) return nullptr;
  if (const auto face = cache.instaladas_->para_caractere(c, peso_reserva_instalada)) {
    auto f = carregar_instalada(cache, *face, 0);
    // The system's answer is checked against the face itself. A face cannot enter the list twice,
    // as the loop above would already have returned it.
    if (f && f->glifo(c) != 0) {
      cache.reservas_instaladas_.push_back(f);
      return f;
    }
  }
  cache.sem_face_.insert(c);
  return nullptr;
}

std::string chave_fonte(std::string_view arquivo, float peso) { return fmt::format("{}|{}", arquivo, peso); }

// An empty name means the embedded Inter, and a weight of 0 asks for no particular weight. The
// result can be null.
Fonte carregar_fonte(CacheFontes& cache, std::string_view arquivo, float peso) {
  const auto chave = chave_fonte(arquivo, peso);
  if (auto it = cache.faces_.find(chave); it != cache.faces_.end()) return it->second;
  Fonte f;
  if (arquivo.empty()) {
    f = abrir(cache.biblioteca_, {}, Embutida::inter, peso);
  } else if (cache.ambiente_ && cache.arquivos_) {
    const auto caminho = caminho::juntar(pasta_fontes(*cache.ambiente_), arquivo);
    const auto tam = cache.arquivos_->tamanho(caminho);
    if (tam && *tam > 0 && *tam <= tamanho_maximo_fonte) {
      if (auto bytes = cache.arquivos_->ler(caminho))
        f = abrir(cache.biblioteca_, std::move(*bytes), Embutida::nenhuma, peso);
    }
  }
  // A machine without the Windows fonts (Linux) draws the system UI face
  // in the embedded Inter at that face's weight, and the system icons in
  // the embedded icon font (whose glyphs the callers map).
  if (!f) {
    // The weight comes from the file name and not from the caller: segoeuib.ttf opens Inter at 700
    // whatever peso says.
    if (const auto p = peso_substituto_segoe(arquivo)) {
      f = abrir(cache.biblioteca_, {}, Embutida::inter, *p);
    } else if (minusculas(arquivo) == "segmdl2.ttf") {
      f = abrir(cache.biblioteca_, {}, Embutida::icones, 0);
    } else if (const auto* e = estilo_instalado(arquivo); e && cache.instaladas_) {
      // A variable installed face is set to the weight asked, else the file's.
      const float p = peso > 0 ? peso : e->peso;
      if (auto face = cache.instaladas_->familia(std::string(e->familia), static_cast<int>(p), e->italico))
        f = carregar_instalada(cache, *face, p);
    }
  }
  cache.faces_.insert_or_assign(chave, f);
  return f;
}

Fonte fonte_por_nome(CacheFontes& cache, std::string_view familia) {
  LinhaFonte linha = tabela_fontes.front();  // a name outside the table draws in "Inter"
  for (const auto& l : tabela_fontes) {
    if (l.familia == familia) {
      linha = l;
      break;
    }
  }
  if (auto f = carregar_fonte(cache, linha.arquivo, linha.peso)) return f;
  // This can fail as well, so callers must be ready for a null font.
  return carregar_fonte(cache, fonte_ultimo_recurso, 0);
}

// Joined in order, the pieces give back the text byte for byte, malformed bytes included. When
// escolhida is null, every run carries a null font.
std::vector<TrechoFonte> fontes_por_caractere(CacheFontes& cache, std::string_view texto, const Fonte& escolhida) {
  std::vector<TrechoFonte> trechos;
  std::size_t i = 0;
  while (i < texto.size()) {
    const auto inicio = i;
    const char32_t c = proximo_caractere(texto, i);
    Fonte face = escolhida;
    // ASCII characters stay in the chosen face even if it lacks them, and skip the search.
    if (c >= 128 && escolhida && escolhida->glifo(c) == 0) {
      bool achou = false;
      for (const auto nome : fontes_reserva) {
        auto f = carregar_fonte(cache, nome, 0);
        if (f && f->glifo(c) != 0) {
          face = std::move(f);
          achou = true;
          break;
        }
      }
      // When no face has the character, the chosen one stays, with its glyph 0.
      if (!achou)
        if (auto f = reserva_instalada(cache, c)) face = std::move(f);
    }
    const auto pedaco = texto.substr(inicio, i - inicio);
    // Compares pointers, which works because the cache returns the same object for the same key;
    // neighbouring characters with one face thus join into one run.
    if (!trechos.empty() && trechos.back().fonte == face)
      trechos.back().texto += pedaco;
    else
      trechos.push_back({std::string(pedaco), std::move(face)});
  }
  return trechos;
}

}  // namespace letra
