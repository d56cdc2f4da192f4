// Target icons with their cache.
#include "nucleo/mostrador/icones.h"

#include <algorithm>
#include <vector>

#include "nucleo/apps/icones.h"
#include "nucleo/apps/identidade.h"
#include "nucleo/apps/nomes.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/comum/utf.h"
#include "nucleo/imagem/redimensionar.h"

namespace mostrador {

namespace {

// Looks a target's icon up by (target, size) and, when no fresh entry is found, builds a picture
// and stores it. For an application the sources run from its executable through its windows to a
// letter tile, which needs neither. Other targets get a glyph tile without a time stamp, so the
// lookup keeps it until the cache is cleared. No lock is taken, so calls sharing one cache must
// not overlap.
constexpr int64_t validade_s = 15;  // an application's icon is read again after this
constexpr size_t maximo_entradas = 40;
constexpr size_t janelas_tentadas = 4;

constexpr std::string_view fonte_icones = "Segoe MDL2 Assets";

// A picture that is transparent throughout, or has no pixels, counts as missing, so the window
// search goes on to the next kind.
bool tem_alfa(const ImagemRgba& img) {
  for (size_t i = 3; i < img.pixels.size(); i += 4)
    if (img.pixels[i] != 0) return true;
  return false;
}

// Whole seconds, or -1 when the clock went back. Division alone would turn -1 ns into 0 and let
// the entry pass as fresh.
int64_t segundos_desde(plataforma::Instante de, plataforma::Instante agora) {
  const int64_t ns =
      (int64_t(agora.segundos) - int64_t(de.segundos)) * 1'000'000'000 + (int64_t(agora.nanos) - int64_t(de.nanos));
  return ns < 0 ? -1 : ns / 1'000'000'000;
}

std::optional<ImagemRgba> icone_das_janelas(const FontesIcone& f, const std::string& exe, uint32_t tamanho) {
  if (!f.icone_janela || !f.sistema.processos) return std::nullopt;
  std::vector<plataforma::JanelaTopo> lista;
  const std::string nome = utf::minusculas(exe);
  for (const auto& j : f.sistema.processos->janelas()) apps::coletar_janelas_exe(*f.sistema.processos, j, nome, lista);
  if (lista.size() > janelas_tentadas) lista.resize(janelas_tentadas);
  // One window's four kinds are tried before the next window, at most 16 requests in all.
  for (const auto& j : lista)
    for (int tipo = 0; tipo < 4; ++tipo)
      if (auto img = f.icone_janela(j.id, tipo, tamanho); img && tem_alfa(*img)) return img;
  return std::nullopt;
}

}  // namespace

ImagemRgba icone_app(CacheIconesAlvo& cache, const FontesIcone& f, const std::string& alvo,
                     const std::optional<std::string>& caminho, uint32_t tamanho) {
  const std::optional<plataforma::Instante> agora =
      f.sistema.relogio ? std::optional(f.sistema.relogio->monotonico()) : std::nullopt;
  const auto chave = std::pair(alvo, tamanho);
  if (auto it = cache.entradas.find(chave); it != cache.entradas.end()) {
    const EntradaIcone& e = it->second;
    if (!e.feito || !agora) return e.imagem;
    const int64_t s = segundos_desde(*e.feito, *agora);
    // An age of 14.9 s counts as 14 and is reused; 15.0 s is rebuilt. The path is not in the key,
    // so a changed one waits for this expiry.
    if (s >= 0 && s < validade_s) return e.imagem;
  }

  EntradaIcone nova;
  const canais::Alvo lido = canais::ler_alvo(alvo);
  if (lido.tipo == canais::Alvo::Tipo::app) {
    const std::string& exe = lido.nome;
    std::optional<ImagemRgba> img;
    if (caminho) img = apps::icone_exe(f.sistema, *caminho, tamanho, imagem::redimensionar);
    if (!img) img = icone_das_janelas(f, exe, tamanho);
    if (!img) {
      const std::string letra = utf::maiusculas(utf::prefixo_caracteres(apps::nome_de_exe(exe), 1));
      img = desenhar_glifo(tamanho, letra, "Segoe UI", 0.46, f.rasterizar);
    }
    nova.imagem = std::move(*img);
    nova.feito = agora;
  } else {
    nova.imagem =
        desenhar_glifo(tamanho, canais::dados_tipo(lido.tipo).glifo_mostrador, fonte_icones, 0.42, f.rasterizar);
  }
  // Tested before inserting, so the map can reach 41 entries; the next build then empties it, even
  // when it only renews a key.
  if (cache.entradas.size() > maximo_entradas) cache.entradas.clear();
  return cache.entradas.insert_or_assign(chave, std::move(nova)).first->second.imagem;
}

}  // namespace mostrador
