#pragma once
// The machine's installed fonts, as its font matcher finds them: the face
// that stands for a family name, and a face that covers a character.
#include <cstdint>
#include <optional>
#include <string>

namespace plataforma {

// A font file and the face's index in it (collections hold several).
struct FaceInstalada {
  std::string arquivo;
  int indice = 0;
  friend bool operator==(const FaceInstalada&, const FaceInstalada&) = default;
};

class FontesInstaladas {
 public:
  virtual ~FontesInstaladas() = default;
  // The outline face of the family at an OpenType weight (100..900) and
  // slant, the closest the matcher has; `familia` may be a comma-separated
  // list, whose generic names ("cursive") take the matcher's choice. None
  // when the machine lacks every family of the list.
  virtual std::optional<FaceInstalada> familia(const std::string& familia, int peso, bool italico) = 0;
  // An outline face with a glyph for the character, the weight preferred;
  // none when no installed font has one.
  virtual std::optional<FaceInstalada> para_caractere(char32_t c, int peso) = 0;
};

}  // namespace plataforma
