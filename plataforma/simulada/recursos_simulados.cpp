/*
 * Serves version data and icons from a map of simulated executables keyed by lower-case path.
 * Lookups hand out objects with their own copies, so redefining or clearing an executable does not
 * affect them. Drawing works from such an icon alone and takes no lock; it scales the RGBA picture
 * to a square and writes BGRA rows from the top.
 */
#include "plataforma/simulada/recursos_simulados.h"

#include <fmt/format.h>

#include "nucleo/comum/utf.h"

namespace plataforma::simulada {

namespace {

class InfoVersaoSim final : public InfoVersao {
 public:
  InfoVersaoSim(std::string descricao, uint16_t idioma, uint16_t pagina)
      : descricao_(std::move(descricao)), idioma_(idioma), pagina_(pagina) {}
  std::optional<std::vector<uint8_t>> consultar(const std::string& subbloco) override {
    // Language first, then code page, both low byte first: 0x0416 and 0x04b0 give 16 04 B0 04.
    if (subbloco == "\\VarFileInfo\\Translation")
      return std::vector<uint8_t>{static_cast<uint8_t>(idioma_), static_cast<uint8_t>(idioma_ >> 8),
                                  static_cast<uint8_t>(pagina_), static_cast<uint8_t>(pagina_ >> 8)};
    // The match is exact, with lower-case hex digits, so the default values answer only under
    // "041604b0".
    if (subbloco == fmt::format("\\StringFileInfo\\{:04x}{:04x}\\FileDescription", idioma_, pagina_)) {
      std::vector<uint8_t> b;
      // UTF-16 with the low byte first and a closing zero: "Ab" gives 41 00 62 00 00 00.
      for (char16_t c : utf::para_utf16(descricao_) + u'\0') {
        b.push_back(static_cast<uint8_t>(c & 0xFF));
        b.push_back(static_cast<uint8_t>(c >> 8));
      }
      return b;
    }
    return std::nullopt;
  }

 private:
  std::string descricao_;
  uint16_t idioma_, pagina_;
};

class IconeSim final : public Icone {
 public:
  IconeSim(ImagemRgba i, bool alfa) : imagem(std::move(i)), alfa(alfa) {}
  ImagemRgba imagem;
  bool alfa;
};

}  // namespace

std::shared_ptr<InfoVersao> RecursosSimulados::info_versao(const std::string& caminho) {
  std::lock_guard g(trava_);
  // Counted before the lookup, so failed reads are included.
  ++leituras_;
  auto it = exes_.find(utf::minusculas(caminho));
  if (it == exes_.end() || !it->second.descricao) return nullptr;
  return std::make_shared<InfoVersaoSim>(*it->second.descricao, it->second.idioma, it->second.pagina);
}

std::shared_ptr<Icone> RecursosSimulados::extrair_icone(const std::string& caminho, uint32_t d) {
  std::lock_guard g(trava_);
  // Drops the oldest size so that the list never passes 64.
  if (extracoes_.size() >= 64) extracoes_.erase(extracoes_.begin());
  extracoes_.push_back(d);
  auto it = exes_.find(utf::minusculas(caminho));
  // A picture with no pixels is refused here because drawing reads at least one from it.
  if (it == exes_.end() || !it->second.icone || it->second.icone->largura == 0 || it->second.icone->altura == 0)
    return nullptr;
  return std::make_shared<IconeSim>(*it->second.icone, it->second.alfa);
}

std::optional<std::vector<uint8_t>> RecursosSimulados::desenhar_icone(const Icone& icone, uint32_t n,
                                                                      std::optional<uint32_t> fundo) {
  const auto* ic = dynamic_cast<const IconeSim*>(&icone);
  // Refuses icons of another class and bounds the buffer: 4096 a side already takes 64 MiB.
  if (!ic || n == 0 || n > 4096) return std::nullopt;
  std::vector<uint8_t> bgra(static_cast<std::size_t>(n) * n * 4, 0);
  // The background has blue in bits 16 to 23 and red in the lowest byte: 0x112233 is written as 11
  // 22 33.
  if (fundo)
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
      // GDI fills colour only; the alpha byte stays 0.
      bgra[i] = static_cast<uint8_t>(*fundo >> 16);
      bgra[i + 1] = static_cast<uint8_t>(*fundo >> 8);
      bgra[i + 2] = static_cast<uint8_t>(*fundo);
    }
  const auto& im = ic->imagem;
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      // Picks the nearest source pixel at or before the exact place. From 16 to 32 wide, x = 31
      // reads column 15; since x is below n, the column stays inside the picture.
      const std::size_t sx = static_cast<std::size_t>(x) * im.largura / n;
      const std::size_t sy = static_cast<std::size_t>(y) * im.altura / n;
      const uint8_t* s = &im.pixels[(sy * im.largura + sx) * 4];
      uint8_t* d = &bgra[(static_cast<std::size_t>(y) * n + x) * 4];
      if (!ic->alfa) {
        // Mask icons: opaque pixels are copied, the alpha byte is left alone.
        if (s[3] == 0) continue;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        continue;
      }
      if (!fundo) {
        // Onto a cleared bitmap the icon's own pixels come out, straight.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
        continue;
      }
      // Blends with rounding: 200 over 100 at alpha 128 is (25600 + 12700 + 127) / 255 = 150. At
      // alpha 0 the background colour comes out unchanged.
      const unsigned a = s[3];
      d[0] = static_cast<uint8_t>((s[2] * a + d[0] * (255 - a) + 127) / 255);
      d[1] = static_cast<uint8_t>((s[1] * a + d[1] * (255 - a) + 127) / 255);
      d[2] = static_cast<uint8_t>((s[0] * a + d[2] * (255 - a) + 127) / 255);
      // The icon's alpha is stored, not the opacity of the blend, so clear pixels over a
      // background keep alpha 0.
      d[3] = static_cast<uint8_t>(a);
    }
  return bgra;
}

void RecursosSimulados::definir(const std::string& caminho, ExecutavelSimulado e) {
  std::lock_guard g(trava_);
  exes_[utf::minusculas(caminho)] = std::move(e);
}

void RecursosSimulados::limpar() {
  std::lock_guard g(trava_);
  // The read count and the list of sizes are kept.
  exes_.clear();
}

int RecursosSimulados::leituras_versao() const {
  std::lock_guard g(trava_);
  return leituras_;
}

std::vector<uint32_t> RecursosSimulados::extracoes() const {
  std::lock_guard g(trava_);
  return extracoes_;
}

}  // namespace plataforma::simulada
