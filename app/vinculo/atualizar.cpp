/*
 * Copies the controller's state into the window's properties, first what is common to the pages
 * and then the blocks of the page on show. Theme and volume style are settled first, because the
 * blocks that follow draw pictures with them. The window state keeps the ring cache, the decoded
 * cover and the key of the last media background, so that a refresh repeats costly image work only
 * when its inputs have changed. The microphone block serves three pages, with a larger picture on
 * its own page.
 */
#include "app/vinculo/atualizar.h"

#include <algorithm>
#include <memory>

#include "app/graficos/tema.h"
#include "app/vinculo/ajustes_tela.h"
#include "app/vinculo/atualizar_midia.h"
#include "app/vinculo/equalizador_tela.h"
#include "app/vinculo/inicio.h"
#include "app/vinculo/linhas_canal.h"
#include "nucleo/apps/nomes.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/imagem/decodificar.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/estado.h"

namespace app::vinculo {

namespace {

constexpr uint32_t anel_microfone = 100, anel_microfone_grande = 240;
constexpr uint32_t anel_aplicativos = 140;
constexpr double icone_midia = 20;

// The values must match the page numbers that the root returns, since atualizar_tela switches on
// them.
enum Pagina { inicio = 0, aplicativos = 1, microfone = 2, equalizador = 3, ajustes = 4 };

bool estilo_deslizante(const json::Valor& config) {
  return config::ler_ajuste(config, &config::Ajustes::estilo_volume) == "deslizante";
}

}  // namespace

void atualizar_microfone(EstadoTela& tela, const plataforma::Sistema& sistema, const audio::MotorAudio& motor,
                         audio::Ouvir ouvir, bool grande) {
  janela::Raiz& raiz = *tela.raiz;
  const auto leitura = audio::ler_volume_endpoint(motor.vol_entrada);
  // An unknown mute state stands for a missing microphone: the ring is drawn at 0 and the
  // percentage is 0, whatever volume was read.
  const bool ausente = leitura.mudo == audio::Mudo::desconhecido;
  const auto imagem = graficos::desenhar_anel_volume(tela, grande ? anel_microfone_grande : anel_microfone,
                                                     ausente ? 0 : leitura.volume, leitura.mudo == audio::Mudo::nao,
                                                     leitura.mudo == audio::Mudo::sim, std::nullopt);
  std::string nome;
  // Flow 1 is the microphone side. The name stays empty without an audio system, a default device
  // or a device name.
  if (sistema.audio)
    if (auto d = audio::dispositivo_padrao(*sistema.audio, 1); d && d->nome) nome = *d->nome;
  raiz.definir_microfone_nome(nome);
  raiz.definir_microfone_presente(!ausente);
  raiz.definir_microfone_percentual(ausente ? 0 : static_cast<int>(controlador::percentual(leitura.volume)));
  // No microphone (or no sound server) reads as muted: nothing is captured,
  // and the mute button says so.
  raiz.definir_microfone_mudo(leitura.mudo != audio::Mudo::nao);
  raiz.definir_ouvindo_microfone(ouvir == audio::Ouvir::ligado);
  if (grande)
    raiz.definir_imagem_volume_microfone_grande(imagem);
  else
    raiz.definir_imagem_volume_microfone(imagem);
}

// With no session the card is only marked inactive; its other properties and the cached cover keep
// their last values.
void atualizar_midia(EstadoTela& tela, controlador::Controlador& c) {
  janela::Raiz& raiz = *tela.raiz;
  const auto& acesso = controlador::acesso_midia(c);
  const auto m = acesso.midia ? midia::estado_atual(*acesso.midia, *controlador::sistema(c).relogio) : std::nullopt;
  if (!m) {
    raiz.definir_midia_ativa(false);
    return;
  }
  raiz.definir_midia_ativa(true);
  raiz.definir_midia_titulo(m->titulo);
  raiz.definir_midia_artista(m->artista);

  const auto exe = midia::exe_da_sessao(*m);
  const std::string nome = controlador::nome_app_midia(c, *m);
  janela::Imagem icone;
  // Without an executable for the session the icon stays null, which also clears the flag that
  // says there is one.
  if (exe)
    icone = icone_app_cache(tela, controlador::sistema(c),
                            apps::caminho_exe_alvo(controlador::mapas_apps(c), controlador::motor(c), "app:" + *exe),
                            icone_midia);
  raiz.definir_midia_tem_icone_app(static_cast<bool>(icone));
  raiz.definir_midia_icone_app(icone);
  raiz.definir_midia_app(nome);
  raiz.definir_midia_tocando(m->tocando);
  raiz.definir_midia_posicao(static_cast<float>(m->posicao));
  raiz.definir_midia_duracao(static_cast<float>(m->duracao));

  // Setting the id to 0 forgets the last cover, so the same cover is decoded again if it comes
  // back.
  if (!m->capa || m->capa->empty()) {
    tela.id_capa = 0;
    tela.capa_decodificada.reset();
    raiz.definir_midia_tem_capa(false);
  } else if (m->capa_id != tela.id_capa) {
    // The id is stored before decoding, so a cover that fails to decode is not tried again on each
    // refresh while its id stays the same.
    tela.id_capa = m->capa_id;
    tela.capa_decodificada = imagem::decodificar(*m->capa, imagem::pixels_capa);
    if (!tela.capa_decodificada) {
      raiz.definir_midia_tem_capa(false);
    } else {
      raiz.definir_midia_capa(std::make_shared<const ImagemRgba>(capa_cartao(*tela.capa_decodificada)));
      raiz.definir_midia_tem_capa(true);
    }
  }

  // The background is made to the card's size, so it waits until the card has been measured.
  if (!tela.tem_cartao_midia) return;
  // The background depends on the cover, the card's size and whether the theme is light. While all
  // of them match the last key, the picture already set is kept.
  const ChaveFundoMidia chave{tela.id_capa, tela.largura_cartao_midia, tela.altura_cartao_midia, tela.tipo_tema == 2};
  if (tela.chave_fundo_midia == chave) return;
  tela.chave_fundo_midia = chave;
  // The key is recorded even without a cover; the background property then keeps its last picture.
  if (tela.capa_decodificada)
    raiz.definir_imagem_fundo_midia(std::make_shared<const ImagemRgba>(
        fundo_midia(*tela.capa_decodificada, chave.largura, chave.altura, chave.claro)));
}

void atualizar_tela(EstadoTela& tela, controlador::Controlador& c) {
  if (!tela.raiz) return;
  janela::Raiz& raiz = *tela.raiz;

  const auto& alertas = controlador::alertas(c);
  raiz.definir_notificacoes_nao_lidas(static_cast<int>(
      std::count_if(alertas.begin(), alertas.end(), [](const controlador::Alerta& a) { return !a.lida; })));

  const auto& cfg = controlador::configuracao(c);
  // Must come before the page blocks, which draw with the theme and compare its type.
  graficos::aplicar_tema(tela, cfg);

  const bool deslizante = estilo_deslizante(cfg);
  // Cached rings belong to the style they were drawn in, so a change of style empties the cache.
  // Comparing with the applied style keeps the cache across ordinary refreshes.
  if (deslizante != tela.estilo_aplicado) {
    tela.estilo_aplicado = deslizante;
    tela.cache_aneis = graficos::CacheAneis{};
  }
  if (tela.aparencia) tela.aparencia->definir_estilo_deslizante(deslizante);
  if (tela.aparencia) {
    tela.aparencia->definir_volume_pela_roda(config::ler_ajuste(cfg, &config::Ajustes::volume_roda));
  }

  // With the meters off, the media meter is dropped and both pictures are cleared, so that no last
  // level stays on screen.
  if (!config::ler_ajuste(cfg, &config::Ajustes::vu)) {
    tela.medidor_midia.reset();
    raiz.definir_imagem_visual_midia(nullptr);
    raiz.definir_imagem_nivel_microfone(nullptr);
  }

  const int pagina = raiz.pagina();

  // Written on every page: a model name gives "<name> conectado", none gives the searching text.
  const auto modelo = controlador::modelo_controle_midi(c);
  raiz.definir_controle_conectado(modelo.has_value());
  raiz.definir_status_controle(modelo ? *modelo + " conectado" : std::string("Procurando o controle\u2026"));

  switch (pagina) {
    case inicio:
      atualizar_inicio(tela, c);
      atualizar_linhas_canal(tela, c, tela.edicao_inicio.tamanho_anel_inicio, false);
      atualizar_microfone(tela, controlador::sistema(c), controlador::motor(c), controlador::ouvir_mic(c), false);
      atualizar_midia(tela, c);
      break;
    case aplicativos:
      atualizar_linhas_canal(tela, c, anel_aplicativos, true);
      atualizar_microfone(tela, controlador::sistema(c), controlador::motor(c), controlador::ouvir_mic(c), false);
      break;
    case microfone:
      atualizar_microfone(tela, controlador::sistema(c), controlador::motor(c), controlador::ouvir_mic(c), true);
      break;
    case equalizador:
      atualizar_equalizador(tela, c);
      break;
    case ajustes:
      atualizar_ajustes(tela, controlador::vista_ajustes(c));
      break;
    default:
      break;
  }
}

}  // namespace app::vinculo
