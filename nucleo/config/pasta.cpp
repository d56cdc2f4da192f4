#include "nucleo/config/pasta.h"

#include <array>
#include <string_view>

#include "nucleo/comum/caminho.h"

namespace config {

namespace {

// The documents written through a replace, and the suffix the replace adds:
// ".tmp-" and eight lower-case hexadecimal digits.
constexpr std::array<std::string_view, 10> documentos = {
    "config.json", "config.json.ilegivel", "widget.json",    "widget.json.ilegivel",
    "letra.json",  "letra.json.ilegivel",  "modo-view.json", "modo-view.json.ilegivel",
    "macros.json", "macros.json.ilegivel"};
constexpr std::string_view marca_temporario = ".tmp-";
constexpr std::size_t digitos_temporario = 8;
constexpr uint64_t limite_copia = 16u << 20;

bool temporario_de_documento(std::string_view nome) {
  const auto p = nome.rfind(marca_temporario);
  if (p == std::string_view::npos) return false;
  const auto digitos = nome.substr(p + marca_temporario.size());
  if (digitos.size() != digitos_temporario) return false;
  for (char c : digitos)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  const auto base = nome.substr(0, p);
  for (auto d : documentos)
    if (base == d) return true;
  return false;
}

}  // namespace

void remover_temporarios(plataforma::Arquivos& arquivos, const plataforma::Ambiente& ambiente) {
  const auto pasta = pasta_dados(ambiente);
  const auto nomes = arquivos.listar(pasta);
  if (!nomes) return;
  for (const auto& n : *nomes) {
    if (!temporario_de_documento(n)) continue;
    const auto c = caminho::juntar(pasta, n);
    if (!arquivos.eh_pasta(c)) (void)arquivos.remover(c);
  }
}

std::expected<std::string, std::string> guardar_a_parte(plataforma::Arquivos& arquivos, const std::string& caminho,
                                                        bool mover) {
  if (arquivos.eh_pasta(caminho)) return std::unexpected(caminho + " é uma pasta");
  const auto copia = caminho + ".ilegivel";
  if (mover) {
    if (auto r = arquivos.renomear(caminho, copia); !r) return std::unexpected(r.error().texto);
    return copia;
  }
  // Copied when it is a regular file of a size worth copying; anything else
  // (a pipe, a device, a link loop) is moved by its name, never read.
  auto bytes = arquivos.ler_documento(caminho, limite_copia);
  const auto r = bytes ? arquivos.substituir(copia, *bytes) : arquivos.renomear(caminho, copia);
  if (!r) return std::unexpected(r.error().texto);
  return copia;
}

std::string lista_membros(const std::vector<std::string>& membros) {
  std::string r;
  for (std::size_t i = 0; i < membros.size(); ++i) {
    if (i > 0) r += i + 1 == membros.size() ? " e " : ", ";
    r += "\"" + membros[i] + "\"";
  }
  return r;
}

}  // namespace config
