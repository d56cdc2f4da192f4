/*
 * Builds one row per channel from the controller's state and keeps those rows in the list model
 * that the interface reads. A refresh goes through atualizar_linhas_canal: montar_linhas_canal
 * makes a full new set of rows, borrowing unchanged pictures from the rows the model still holds,
 * and the model then compares old and new with linhas_diferem. Between refreshes definir_vu_linha
 * writes a meter picture straight into one row. The model, the icon caches and the meters all live
 * in EstadoTela, so the two paths share them, and a row's index ties together its meter, its
 * picture keys and its predecessor.
 */
#include "app/vinculo/linhas_canal.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "app/graficos/tema.h"
#include "app/janela/globais.h"
#include "app/janela/imagem_direta.h"
#include "app/janela/modelo_linhas.h"
#include "app/vinculo/atualizar_modelo.h"
#include "nucleo/apps/icones.h"
#include "nucleo/apps/nomes.h"
#include "nucleo/capa/processamento.h"
#include "nucleo/capa/vu.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/imagem/redimensionar.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/estado.h"

namespace app::vinculo {

namespace {

// Tested with > before an insertion, so the cache can hold 201 entries before the next miss
// empties it.
constexpr std::size_t max_icones_cache = 200;
constexpr double segundos_sem_icone = 15;
constexpr uint32_t px_minimo = 8;
constexpr double icone_aplicativos = 22, icone_inicio = 24;
// What the name limit is before the home layout first sets it: the home
// layout's own default, rather than "…" for every name.
constexpr uint32_t limite_nome_padrao = 22;

// Compared byte for byte with the identity after "app:".
constexpr std::array<std::string_view, 25> players_midia{"spotify.exe",        "chrome.exe",
                                                         "msedge.exe",         "firefox.exe",
                                                         "opera.exe",          "brave.exe",
                                                         "vivaldi.exe",        "vlc.exe",
                                                         "deezer.exe",         "tidal.exe",
                                                         "applemusic.exe",     "itunes.exe",
                                                         "foobar2000.exe",     "wmplayer.exe",
                                                         "music.ui.exe",       "microsoft.media.player.exe",
                                                         "aimp.exe",           "musicbee.exe",
                                                         "amazon music.exe",   "qobuz.exe",
                                                         "youtube music.exe",  "youtube music desktop app.exe",
                                                         "mpc-hc64.exe",       "mpc-be64.exe",
                                                         "potplayermini64.exe"};

// Rounds to whole pixels with a floor of 8: size 22 at scale 1.5 gives 33, while size 4 at scale 1
// gives 8.
uint32_t px_de(const EstadoTela& tela, double tamanho_logico) {
  const double px = std::round(tamanho_logico * fator_escala(tela));
  return std::max<uint32_t>(px_minimo, numeros::saturar<uint32_t>(px));
}

// Turns the status dot into the number the markup reads; whatever is neither full nor hollow ends
// as 3.
int estado_som_de(const controlador::StatusCanal& s) {
  switch (controlador::ponto_status(s)) {
    case controlador::PontoStatus::cheio:
      return 1;
    case controlador::PontoStatus::vazio:
      return 2;
    case controlador::PontoStatus::nenhum:
      break;
  }
  return 3;
}

// Pictures become shared and immutable here, which lets a new row reuse the old row's pointer
// instead of copying pixels.
janela::Imagem para_ui(ImagemRgba imagem) { return std::make_shared<const ImagemRgba>(std::move(imagem)); }

}  // namespace

// A scale that is NaN, infinite, zero or negative counts as 1, so sizes multiplied by it stay
// usable.
double fator_escala(const EstadoTela& tela) {
  if (!tela.operacoes) return 1.0;
  const double f = tela.operacoes->fator_escala();
  return std::isfinite(f) && f > 0 ? f : 1.0;
}

// Successes and failures share one map. An entry with an icon is good until the map is emptied; an
// entry with a null icon only blocks another extraction for a while, then is overwritten by the
// next attempt.
janela::Imagem icone_app_cache(EstadoTela& tela, const plataforma::Sistema& sistema,
                               const std::optional<std::string>& caminho, double tamanho_logico) {
  const uint32_t px = px_de(tela, tamanho_logico);
  if (!caminho) return nullptr;
  const double agora = controlador::agora_mono(*sistema.relogio);
  // The pixel size is part of the key, so the two pages, or a change of scale, do not get each
  // other's icon: "33|path" and "36|path" are separate entries.
  const std::string chave = fmt::format("{}|{}", px, *caminho);
  if (const auto it = tela.cache_icones_app.find(chave); it != tela.cache_icones_app.end()) {
    if (it->second.icone) return it->second.icone;
    if (agora - it->second.guardado_em < segundos_sem_icone) return nullptr;
  }
  // The whole map goes at once, with no order of age kept. Icons already placed in rows survive,
  // since the rows share ownership of them.
  if (tela.cache_icones_app.size() > max_icones_cache) tela.cache_icones_app.clear();
  janela::Imagem icone;
  if (auto im = apps::icone_exe(sistema, *caminho, px, imagem::redimensionar)) icone = para_ui(std::move(*im));
  // Stored even when null: the time beside it is what holds back the next attempt.
  tela.cache_icones_app[chave] = EntradaIconeApp{icone, agora};
  return icone;
}

// Reads everything common to the rows once, then fills each row in turn: target and level, icon,
// volume picture, texts, meter, media flags. The model is only read here; the caller installs the
// result.
std::vector<LinhaCanal> montar_linhas_canal(EstadoTela& tela, controlador::Controlador& c, uint32_t tamanho_anel,
                                            bool aplicativos) {
  const auto& cfg = controlador::configuracao(c);
  const auto extras = config::canais_extras(cfg);
  // Rows 0 to canais_fixos - 1 are the controller's channels and the extras follow in
  // configuration order; later code relies on this order to split them.
  const std::size_t n = extras.size() + controlador::canais_fixos;
  const bool vu_ligado = config::ler_ajuste(cfg, &config::Ajustes::vu);
  const bool midi_conectado = controlador::midi_conectado(c);
  // A limit of 0 means that it has not been set yet.
  const uint32_t limite = tela.edicao_inicio.limite_nome ? tela.edicao_inicio.limite_nome : limite_nome_padrao;
  const plataforma::Sistema& sistema = controlador::sistema(c);
  auto& relogio = *sistema.relogio;
  const auto& motor = controlador::motor(c);
  const auto mapas = controlador::mapas_apps(c);
  const auto& acesso_midia = controlador::acesso_midia(c);

  // With no device at all (no sound server answers) no channel has a value
  // to show, whatever a pot last said.
  const bool sem_som = !motor.vol_saida && !motor.vol_entrada;

  // The rows mostradas now: a picture whose inputs did not change is taken from
  // there, neither drawn nor looked up again.
  const std::vector<LinhaCanal>* mostradas = nullptr;
  // This points into the live model, so the model must not be given new rows until this function
  // has returned.
  if (tela.modelo_canais) mostradas = &tela.modelo_canais->linhas();

  std::vector<LinhaCanal> linhas;
  linhas.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    LinhaCanal l;
    // Matched by position alone: the old row may have shown another target, so each reuse below
    // also checks the picture's inputs. A row beyond the old count has no predecessor.
    const LinhaCanal* anterior = mostradas && i < mostradas->size() ? &(*mostradas)[i] : nullptr;
    canais::Alvo alvo;
    controlador::StatusCanal status;
    bool disponivel = false, mudo = false;
    std::optional<int32_t> valor, marcador;
    if (i < controlador::canais_fixos) {
      alvo = controlador::alvo_canal(c, i);
      status = controlador::status_canal(c, i);
      disponivel = status.ativo;
      l.titulo_canal = fmt::format("PRAVEX {}", i + 1);
      const auto& pot = controlador::pot(c, i);
      // With no sound device valor stays empty, which later gives percentual -1 and a ring at
      // level 0.
      if (!sem_som) valor = pot.valor;
      mudo = controlador::canal_mudo(c, i);
      // The marker shows where the physical pot stands while it is not engatado; without a MIDI
      // connection that position is not shown.
      if (midi_conectado && !pot.engatado) marcador = pot.posicao;
    } else {
      // Index within the extras: with four fixed channels, row 5 gives k = 1 and the title "EXTRA
      // 2".
      const std::size_t k = i - controlador::canais_fixos;
      alvo = canais::ler_alvo(extras[k].first);
      // An extra without a target is unavailable, and the controller is not asked about it.
      disponivel = alvo.tipo != canais::Alvo::Tipo::nenhum && controlador::alvo_disponivel(c, alvo);
      l.titulo_canal = fmt::format("EXTRA {}", k + 1);
      if (!sem_som) valor = controlador::volume_extra(c, k);
      mudo = controlador::extra_mudo(c, k);
      status = controlador::status_extra(c, k);
    }
    const auto texto = canais::texto_alvo(alvo);
    const auto caminho = apps::caminho_exe_alvo(mapas, motor, texto);
    // The system sounds have sessions but never an executable's icon.
    const auto identidade = canais::identidade(alvo);
    if (alvo.tipo == canais::Alvo::Tipo::app) {
      const double tamanho = aplicativos ? icone_aplicativos : icone_inicio;
      l.icone = icone_app_cache(tela, sistema, caminho, tamanho);
      // Second source, tried only when the executable gave no icon. The hook is optional, and its
      // result is wrapped in a new pointer on each refresh, so pointer equality cannot tell
      // whether this icon changed.
      if (!l.icone && tela.icone_alvo)
        if (auto im = tela.icone_alvo(tela.cache_icones_alvo, texto, caminho, px_de(tela, tamanho)))
          l.icone = para_ui(std::move(*im));
      l.tem_icone = static_cast<bool>(l.icone);
    }
    l.estado_som = estado_som_de(status);
    // Positional, so the order must follow the fields of EntradasVolume. A missing value is drawn
    // as level 0; percentual is what keeps "no value" apart from a real 0.
    l.entradas_volume = {tamanho_anel, valor.value_or(0),    disponivel && !mudo, mudo,
                         marcador,     tela.estilo_aplicado, tela.tipo_tema};
    // Anything that alters the ring's look must be part of entradas_volume, or the old picture
    // would stay after a change.
    if (anterior && anterior->imagem_volume && anterior->entradas_volume == l.entradas_volume)
      l.imagem_volume = anterior->imagem_volume;
    else
      l.imagem_volume = graficos::desenhar_anel_volume(tela, tamanho_anel, l.entradas_volume.nivel,
                                                       l.entradas_volume.vivo, mudo, marcador);
    l.nome_alvo = controlador::nome_alvo(c, alvo);
    l.nome_curto = capa::encurtar_texto(l.nome_alvo, limite);
    std::tie(l.status_linha1, l.status_linha2) = controlador::linhas_status(status);
    // -1 means that there is no value to show.
    l.percentual = valor ? static_cast<int>(controlador::percentual(*valor)) : -1;
    // With the meters off, imagem_vu stays null. When they are turned on again the missing old
    // picture forces a copy, even if the version numbers happen to match.
    if (vu_ligado) {
      // The meter's picture is copied only when it changed since the copy
      // the row holds.
      const vu::MedidorVu& medidor = capa::imagem_vu_canal(tela.medidores_vu, relogio, i);
      l.versao_vu = medidor.versao;
      if (anterior && anterior->imagem_vu && anterior->versao_vu == medidor.versao)
        l.imagem_vu = anterior->imagem_vu;
      else
        l.imagem_vu = para_ui(medidor.imagem);
    }
    l.glifo = std::string(canais::dados_tipo(alvo.tipo).glifo);
    if (identidade) {
      const std::string& nome = *identidade;
      // With media access, an app counts as a media app if it is a listed player or has a media
      // session; without it only the list can answer, and app_tocando keeps its false.
      if (acesso_midia.midia) {
        l.app_midia =
            !nome.empty() && (std::find(players_midia.begin(), players_midia.end(), nome) != players_midia.end() ||
                              midia::sessao_do_app(*acesso_midia.midia, nome).has_value());
        // Only a result of exactly 1 counts as playing.
        l.app_tocando = midia::app_tocando(*acesso_midia.midia, relogio, nome) == 1;
      } else {
        l.app_midia =
            !nome.empty() && std::find(players_midia.begin(), players_midia.end(), nome) != players_midia.end();
      }
    }
    l.tem_alvo = alvo.tipo != canais::Alvo::Tipo::nenhum;
    l.canal_extra = i >= controlador::canais_fixos;
    l.indice = static_cast<int>(i);
    l.alvo_presente = disponivel;
    l.esta_mudo = mudo;
    linhas.push_back(std::move(l));
  }
  return linhas;
}

namespace {

// Both the model's role and definir_vu_linha build the key here. If they differed, a new meter
// picture would be stored under a URL that no item shows. Row 2 gives "canais.2.vu".
QString chave_vu(int indice) { return QStringLiteral("canais.%1.vu").arg(indice); }

// The pointer test comes first and spares the pixel comparison for reused pictures; two nulls are
// equal, and null differs from any picture.
bool mesma_imagem(const janela::Imagem& a, const janela::Imagem& b) { return a == b || (a && b && *a == *b); }

// Rows equal field by field; the volume and meter pictures by what they were
// drawn from (the row's inputs beside them), so a refresh that remade one with
// the same content sends the markup no new URL and compares no pixels. An icon
// (small, and from caches that may make it anew) by its pixels.
bool linhas_diferem(const LinhaCanal& antes, const LinhaCanal& nova) {
  if (!mesma_imagem(antes.icone, nova.icone)) return true;
  const auto mesma_presenca = [](const janela::Imagem& a, const janela::Imagem& b) { return !a == !b; };
  // A picture that appears or vanishes must count as a change by itself, because the pointers are
  // levelled out below.
  if (!mesma_presenca(antes.imagem_volume, nova.imagem_volume) || !mesma_presenca(antes.imagem_vu, nova.imagem_vu))
    return true;
  // The copy takes the new row's pictures so that the default comparison sees only the remaining
  // fields, entradas_volume and versao_vu among them. A field added to LinhaCanal therefore takes
  // part without a change here.
  LinhaCanal a = antes;
  a.icone = nova.icone;
  a.imagem_volume = nova.imagem_volume;
  a.imagem_vu = nova.imagem_vu;
  return !(a == nova);
}

}  // namespace

// Each role reads one field of a row. The picture roles keep the raw armazem pointer, so the store
// must outlive the model's use.
std::shared_ptr<janela::ModeloLinhas<LinhaCanal>> novo_modelo_canais(janela::ArmazemImagens* armazem) {
  using L = LinhaCanal;
  // Keys go by row index and role, not by target, as in "canais.2.icone".
  auto chave = [](const L& l, const char* campo) { return QStringLiteral("canais.%1.%2").arg(l.indice).arg(campo); };
  janela::ModeloLinhas<L>::Papeis papeis{
      {"titulo_canal", [](const L& l) { return texto_qt(l.titulo_canal); }},
      {"nome_alvo", [](const L& l) { return texto_qt(l.nome_alvo); }},
      {"nome_curto", [](const L& l) { return texto_qt(l.nome_curto); }},
      {"status_linha1", [](const L& l) { return texto_qt(l.status_linha1); }},
      {"status_linha2", [](const L& l) { return texto_qt(l.status_linha2); }},
      {"glifo", [](const L& l) { return texto_qt(l.glifo); }},
      {"icone", [armazem, chave](const L& l) { return url_imagem(armazem, chave(l, "icone"), l.icone); }},
      {"imagem_volume",
       [armazem, chave](const L& l) { return url_imagem(armazem, chave(l, "volume"), l.imagem_volume); }},
      {"imagem_vu",
       [armazem](const L& l) {
         // A stable URL: the meters change the picture behind it in place.
         return armazem ? QVariant(armazem->guardar_vivo(chave_vu(l.indice), l.imagem_vu)) : QVariant(QString());
       }},
      {"estado_som", [](const L& l) { return QVariant(l.estado_som); }},
      {"indice", [](const L& l) { return QVariant(l.indice); }},
      {"percentual", [](const L& l) { return QVariant(l.percentual); }},
      {"alvo_presente", [](const L& l) { return QVariant(l.alvo_presente); }},
      {"app_midia", [](const L& l) { return QVariant(l.app_midia); }},
      {"canal_extra", [](const L& l) { return QVariant(l.canal_extra); }},
      {"esta_mudo", [](const L& l) { return QVariant(l.esta_mudo); }},
      {"tem_alvo", [](const L& l) { return QVariant(l.tem_alvo); }},
      {"tem_icone", [](const L& l) { return QVariant(l.tem_icone); }},
      {"app_tocando", [](const L& l) { return QVariant(l.app_tocando); }},
  };
  return std::make_shared<janela::ModeloLinhas<L>>(std::move(papeis), &linhas_diferem);
}

std::size_t numero_linhas_canal(const EstadoTela& tela) {
  return tela.modelo_canais ? tela.modelo_canais->linhas().size() : 0;
}

// Does nothing for a row the model does not hold, as before the first refresh. A row with no meter
// of its own is noted at version 0.
void definir_vu_linha(EstadoTela& tela, std::size_t m, janela::Imagem imagem) {
  if (!tela.modelo_canais || m >= tela.modelo_canais->linhas().size()) return;
  // The row keeps the picture for the next refresh's comparison; the item
  // that shows it reads it again under its unchanged URL, so no binding runs
  // and no new URL is made thirty times a second.
  const uint64_t versao = m < tela.medidores_vu.medidores.size() ? tela.medidores_vu.medidores[m].versao : 0;
  // Picture and version are written together: the next refresh then finds the meter's version
  // already in the row, reuses this picture and sees no difference on its account.
  tela.modelo_canais->alterar_quieto(m, [&](LinhaCanal& l) {
    l.imagem_vu = imagem;
    l.versao_vu = versao;
  });
  // The store receives the picture before the reload is asked for, so the item reads the new one.
  if (tela.armazem) janela::ImagemDireta::recarregar(tela.armazem->guardar_vivo(chave_vu(static_cast<int>(m)), imagem));
}

void atualizar_linhas_canal(EstadoTela& tela, controlador::Controlador& c, uint32_t tamanho_anel, bool aplicativos) {
  auto linhas = montar_linhas_canal(tela, c, tamanho_anel, aplicativos);
  // Cannot wrap below zero, since the fixed channels are in the result even when there are no
  // extras.
  const std::size_t extras = linhas.size() - controlador::canais_fixos;
  // The model is made once and then kept. Replacing it on each refresh would lose the old rows
  // that the picture reuse and the comparison depend on.
  if (!tela.modelo_canais) {
    tela.modelo_canais = novo_modelo_canais(tela.armazem);
    if (tela.raiz) tela.raiz->definir_canais(tela.modelo_canais);
  }
  tela.modelo_canais->atualizar(std::move(linhas));
  // Turns false once the extras reach max_extras.
  if (tela.raiz) tela.raiz->definir_pode_adicionar_canal(extras < controlador::max_extras);
}

}  // namespace app::vinculo
