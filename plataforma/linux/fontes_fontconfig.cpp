#include "plataforma/linux/fontes_fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

namespace plataforma::nativo {

namespace {

// Owns a fontconfig object; the deleters are fontconfig's destroy calls.
template <typename T, void (*F)(T*)>
struct Apagar {
  void operator()(T* p) const {
    if (p) F(p);
  }
};
using Padrao = std::unique_ptr<FcPattern, Apagar<FcPattern, FcPatternDestroy>>;
using Conjunto = std::unique_ptr<FcFontSet, Apagar<FcFontSet, FcFontSetDestroy>>;
using Caracteres = std::unique_ptr<FcCharSet, Apagar<FcCharSet, FcCharSetDestroy>>;

bool contorno(const FcPattern* p) {
  FcBool b = FcFalse;
  return FcPatternGetBool(p, FC_OUTLINE, 0, &b) == FcResultMatch && b;
}

std::optional<FaceInstalada> face_de(const FcPattern* p) {
  FcChar8* arquivo = nullptr;
  if (FcPatternGetString(p, FC_FILE, 0, &arquivo) != FcResultMatch || !arquivo) return std::nullopt;
  int indice = 0;
  if (FcPatternGetInteger(p, FC_INDEX, 0, &indice) != FcResultMatch) indice = 0;
  // The upper 16 bits name a named instance of a variable font: the program
  // sets the weight itself on the base face.
  return FaceInstalada{reinterpret_cast<const char*>(arquivo), indice & 0xFFFF};
}

// Fontconfig's configuration and font lists are loaded with the first
// question: loading them took a twentieth of the time before the window's
// first frame, for the lyric fonts and fallbacks, which are asked for later
// if at all.
class FontesFontconfig final : public FontesInstaladas {
 public:
  FontesFontconfig() = default;
  ~FontesFontconfig() override {
    if (config_) FcConfigDestroy(config_);
  }
  FontesFontconfig(const FontesFontconfig&) = delete;
  FontesFontconfig& operator=(const FontesFontconfig&) = delete;

  // Fontconfig answers a family the machine lacks with some other face,
  // possibly a symbol font whose character map claims the Latin letters
  // (D050000L for "Impact"): only a face of a named family of the list
  // counts, or, once the list names a generic family ("cursive"), the
  // matcher's choice.
  std::optional<FaceInstalada> familia(const std::string& familia, int peso, bool italico) override {
    Padrao p(FcPatternCreate());
    if (!p) return std::nullopt;
    std::vector<std::string> nomes;
    bool generica = false;
    for (size_t i = 0; i <= familia.size();) {
      size_t fim = familia.find(',', i);
      if (fim == std::string::npos) fim = familia.size();
      std::string nome = familia.substr(i, fim - i);
      nome.erase(0, nome.find_first_not_of(' '));
      nome.erase(nome.find_last_not_of(' ') + 1);
      i = fim + 1;
      if (nome.empty()) continue;
      FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(nome.c_str()));
      if (std::ranges::find(genericas, nome) != std::end(genericas))
        generica = true;
      else if (!generica)
        nomes.push_back(std::move(nome));
    }
    FcPatternAddDouble(p.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(peso, 1, 1000)));
    FcPatternAddInteger(p.get(), FC_SLANT, italico ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_OUTLINE, FcTrue);
    auto aceita = [&](const FcPattern* f) {
      if (generica) return true;
      FcChar8* nome = nullptr;
      for (int i = 0; FcPatternGetString(f, FC_FAMILY, i, &nome) == FcResultMatch; ++i)
        for (const auto& n : nomes)
          if (FcStrCmpIgnoreCase(nome, reinterpret_cast<const FcChar8*>(n.c_str())) == 0) return true;
      return false;
    };
    // The lyric fonts draw Latin text, whose letters never go to a fallback.
    return primeira(std::move(p), U"Aa", aceita);
  }

  std::optional<FaceInstalada> para_caractere(char32_t c, int peso) override {
    Padrao p(FcPatternCreate());
    Caracteres cs(FcCharSetCreate());
    if (!p || !cs || !FcCharSetAddChar(cs.get(), static_cast<FcChar32>(c))) return std::nullopt;
    FcPatternAddCharSet(p.get(), FC_CHARSET, cs.get());
    FcPatternAddDouble(p.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(peso, 1, 1000)));
    FcPatternAddBool(p.get(), FC_OUTLINE, FcTrue);
    const char32_t so[] = {c, 0};
    return primeira(std::move(p), so, [](const FcPattern*) { return true; });
  }

 private:
  // "fantasy" is left out: its first face here is the symbol font.
  static constexpr std::string_view genericas[] = {"serif", "sans-serif", "monospace", "cursive", "system-ui"};

  // The first outline face of fontconfig's sorted list that has every
  // character of `exigidos` and that `aceita` takes: a match alone may be a
  // face without them.
  template <typename F>
  std::optional<FaceInstalada> primeira(Padrao p, std::u32string_view exigidos, F aceita) {
    std::lock_guard g(trava_);
    if (!carregada_) {
      carregada_ = true;
      config_ = FcInitLoadConfigAndFonts();
    }
    if (!config_ || !FcConfigSubstitute(config_, p.get(), FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(p.get());
    FcResult r = FcResultNoMatch;
    Conjunto lista(FcFontSort(config_, p.get(), FcFalse, nullptr, &r));
    if (!lista) return std::nullopt;
    for (int i = 0; i < lista->nfont; ++i) {
      const FcPattern* f = lista->fonts[i];
      if (!contorno(f) || !aceita(f)) continue;
      FcCharSet* tem = nullptr;
      if (FcPatternGetCharSet(f, FC_CHARSET, 0, &tem) != FcResultMatch) continue;
      if (std::all_of(exigidos.begin(), exigidos.end(),
                      [&](char32_t ch) { return FcCharSetHasChar(tem, static_cast<FcChar32>(ch)); }))
        return face_de(f);
    }
    return std::nullopt;
  }

  std::mutex trava_;
  bool carregada_ = false;
  FcConfig* config_ = nullptr;  // none when fontconfig could not load it
};

}  // namespace

std::shared_ptr<FontesInstaladas> criar_fontes_fontconfig() { return std::make_shared<FontesFontconfig>(); }

}  // namespace plataforma::nativo
