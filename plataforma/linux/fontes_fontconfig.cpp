#include "plataforma/linux/fontes_fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <string_view>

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

  std::optional<FaceInstalada> familia(const std::string& familia, int peso, bool italico) override {
    Padrao p(FcPatternCreate());
    if (!p) return std::nullopt;
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familia.c_str()));
    FcPatternAddDouble(p.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(peso, 1, 1000)));
    FcPatternAddInteger(p.get(), FC_SLANT, italico ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_OUTLINE, FcTrue);
    // A family the machine lacks may be answered with a symbol font (a
    // "fantasy" alias): the lyric fonts draw Latin text, whose letters never
    // go to a fallback, so the face must have them.
    return primeira(std::move(p), U"Aa");
  }

  std::optional<FaceInstalada> para_caractere(char32_t c, int peso) override {
    Padrao p(FcPatternCreate());
    Caracteres cs(FcCharSetCreate());
    if (!p || !cs || !FcCharSetAddChar(cs.get(), static_cast<FcChar32>(c))) return std::nullopt;
    FcPatternAddCharSet(p.get(), FC_CHARSET, cs.get());
    FcPatternAddDouble(p.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(peso, 1, 1000)));
    FcPatternAddBool(p.get(), FC_OUTLINE, FcTrue);
    const char32_t so[] = {c, 0};
    return primeira(std::move(p), so);
  }

 private:
  // The first outline face of fontconfig's sorted list that has every
  // character of `exigidos`: a match alone may be a face without them.
  std::optional<FaceInstalada> primeira(Padrao p, std::u32string_view exigidos) {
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
      if (!contorno(f)) continue;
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
