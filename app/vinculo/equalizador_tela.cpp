/*
 * Refreshes the equalizer page from the controller's state and draws its response curve as a
 * picture. The state is read once per refresh and blended with the earlier one while a preset
 * transition runs; status, band rows, preset names and curve are then all taken from that one
 * value, so sliders and curve move together. EstadoTela carries what lasts between refreshes: the
 * running transition and the key of the last curve drawn. The curve comes last, because an
 * unchanged key ends the refresh early.
 */
#include "app/vinculo/equalizador_tela.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/janela/modelo_linhas.h"
#include "app/vinculo/atualizar_modelo.h"
#include "nucleo/capa/processamento.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/equalizador/sistema.h"
#include "nucleo/graficos/tela.h"
#include "nucleo/json/escrita.h"

namespace app::vinculo {

namespace {

// The curve's vertical scale is tied to this height: 0 dB lies at row 51 and 15 dB spans 48 rows,
// so the limits fall on rows 3 and 99 and leave room for the stroke.
constexpr int32_t altura_curva = 102;
constexpr int32_t largura_minima_curva = 100;
constexpr double margem_curva = 128;
constexpr std::array<uint8_t, 3> cor_grade{44, 46, 72};
constexpr std::array<uint8_t, 3> cor_zero{59, 62, 96};
constexpr graficos::CorRgb cor_curva_ativa{108, 98, 255};
constexpr graficos::CorRgb cor_curva_inativa{89, 86, 126};

std::string texto(const json::Valor& obj, std::string_view chave) {
  const auto* v = obj.is_object() ? json::membro(obj, chave) : nullptr;
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Returns a reference into `obj`, so the caller must keep that value alive while using the list.
// The fallback is static for the same reason: it has to outlive the call.
const json::Valor& lista(const json::Valor& obj, std::string_view chave) {
  static const json::Valor vazia = json::Valor::array();
  const auto* v = obj.is_object() ? json::membro(obj, chave) : nullptr;
  return v && v->is_array() ? *v : vazia;
}

// The second item of a curve point, when it is one with a number there.
json::Valor* ganho_ponto(json::Valor& p) {
  if (!p.is_array() || p.size() < 2 || !p[1].is_number()) return nullptr;
  return &p[1];
}

json::Valor misturado(double antes, double depois, double e) {
  // Rounds to tenths: from 3 to 6 at e = 0.875 gives 5.625, shown as 5.6. A result that is not
  // finite becomes a JSON null.
  const double v = numeros::arredondar((antes + e * (depois - antes)) * 10) / 10;
  return std::isfinite(v) ? json::Valor(v) : json::Valor();
}

// By `estado` first, then `aviso`:
//   sem_permissao -> permission text, "Permitir acesso"
//   ausente       -> download text,   the download label
//   aviso set     -> aviso + hint,    "Ativar nesta saída"
//   ligado        -> the active text, no button, the presets
//   otherwise     -> "Equalizador desligado", no button, the presets
// The system's equalizer: "ok" as above but active in PipeWire, anything
// else the PipeWire-missing text in the warning's colours and neither a
// button nor the presets.
}  // namespace

// With the system's own equalizer, `aviso` and `textos` are not consulted at all. Otherwise a
// missing permission or a missing equalizer wins over `aviso`, and `ligado` matters only when none
// of the three applies.
StatusEq status_eq(const std::string& estado, const std::string& aviso, bool ligado,
                   const plataforma::TextosSistema& textos, bool eq_do_sistema) {
  if (eq_do_sistema) {
    if (estado != "ok")
      return {
          "PipeWire não encontrado. No Linux, o equalizador é aplicado pelo PipeWire; sem ele, os ajustes não "
          "mudam o som.",
          "", true, false};
    return {ligado ? "Equalizador ativo no PipeWire" : "Equalizador desligado", "", false};
  }
  if (estado == "sem_permissao") return {std::string(textos.eq_sem_permissao), "Permitir acesso", true, false};
  if (estado == "ausente") return {std::string(textos.eq_ausente), std::string(textos.acao_baixar_eq), true, false};
  if (!aviso.empty())
    return {aviso + " Abra o Device Selector, marque essa saída, clique em OK e reinicie o PC.", "Ativar nesta saída",
            true, false};
  return {ligado ? std::string(textos.eq_ativo) : "Equalizador desligado", "", false};
}

namespace {

graficos::CorRgb rgb(std::array<uint8_t, 3> c) {
  return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

// Picture width in logical pixels: window width less the menu and the margin. A 1500-pixel window
// at scale 1.5 with a 200-wide menu gives 1000 - 200 - 128 = 672.
int32_t largura_curva(const EstadoTela& tela) {
  // Estimate used when there is no platform window or its scale is not a positive finite number.
  double janela = tela.raiz->largura_conteudo() + tela.raiz->largura_menu() + 64;
  if (tela.operacoes) {
    const double f = tela.operacoes->fator_escala();
    if (std::isfinite(f) && f > 0) janela = tela.operacoes->tamanho().first / f;
  }
  const int64_t w = numeros::saturar<int64_t>(janela) - numeros::saturar<int64_t>(tela.raiz->largura_menu()) -
                    static_cast<int64_t>(margem_curva);
  // The upper bound is applied before narrowing to 32 bits and also limits the size of the
  // picture.
  return w < largura_minima_curva + 1 ? largura_minima_curva : static_cast<int32_t>(std::min<int64_t>(w, 8192));
}

std::shared_ptr<ModeloDe<LinhaBandaEq>> novo_modelo_bandas() {
  using L = LinhaBandaEq;
  return novo_modelo<L>({{"chave", [](const L& l) { return texto_qt(l.chave); }},
                         {"nome", [](const L& l) { return texto_qt(l.nome); }},
                         {"freq", [](const L& l) { return texto_qt(l.freq); }},
                         {"ganho", [](const L& l) { return QVariant(static_cast<double>(l.ganho)); }}});
}

}  // namespace

// Works on its own copy of `depois`, so everything except the gains already has its final value
// from the first step.
json::Valor interpolar_eq(const json::Valor& antes, json::Valor depois, double t) {
  // Ease-out: halfway through, at t = 0.5, e is already 0.875.
  const double e = 1 - std::pow(1 - t, 3);
  if (!depois.is_object()) return depois;
  if (auto* bandas = depois.contains("bandas") ? &depois["bandas"] : nullptr; bandas && bandas->is_array()) {
    const auto& velhas = lista(antes, "bandas");
    // Bands are paired by position, not by key; those without an old counterpart keep their final
    // gain.
    for (std::size_t j = 0; j < bandas->size() && j < velhas.size(); ++j) {
      auto& b = (*bandas)[j];
      const auto& v = velhas[j];
      if (!b.is_object() || !v.is_object()) continue;
      const auto* g = json::membro(b, "ganho");
      const auto* gv = json::membro(v, "ganho");
      if (!g || !gv || !g->is_number() || !gv->is_number()) continue;
      b["ganho"] = misturado(gv->get<double>(), g->get<double>(), e);
    }
  }
  if (auto* curva = depois.contains("curva") ? &depois["curva"] : nullptr; curva && curva->is_array()) {
    const auto& velha = lista(antes, "curva");
    for (std::size_t j = 0; j < curva->size() && j < velha.size(); ++j) {
      json::Valor* g = ganho_ponto((*curva)[j]);
      // Copied because ganho_ponto takes a mutable reference and the old list is const.
      json::Valor vv = velha[j];
      const json::Valor* gv = ganho_ponto(vv);
      if (!g || !gv) continue;
      *g = misturado(gv->get<double>(), g->get<double>(), e);
    }
  }
  return depois;
}

ImagemRgba desenhar_curva_eq(const std::vector<std::pair<double, double>>& pontos, bool ativo, uint8_t tema,
                             int32_t largura, const FuncaoCorTema& cor_tema) {
  const auto w = static_cast<size_t>(std::max(largura, 1));
  const auto h = static_cast<size_t>(altura_curva);
  Tela tela(w, h);
  const auto no_tema = [&](std::array<uint8_t, 3> c) { return rgb(cor_tema ? cor_tema(tema, c) : c); };
  const graficos::CorRgb grade = no_tema(cor_grade), zero = no_tema(cor_zero);

  for (const double f : {100.0, 1000.0, 10000.0}) {
    // Logarithmic axis over three decades from 20 Hz at column 0. With w = 600, the lines for 100,
    // 1000 and 10000 Hz fall on columns 140, 340 and 540.
    const auto col = std::min(numeros::saturar<size_t>(numeros::arredondar(w * std::log10(f / 20) / 3)), w - 1);
    // The vertical lines run from the +12 dB row (13) to just above the -12 dB row (89), in dashes
    // of three rows on and three off.
    for (size_t y = 13; y <= 88; ++y)
      if ((y - 13) % 6 < 3) graficos::misturar_pixel(tela, col, y, grade, 1);
  }
  for (const double g : {-12.0, -6.0, 0.0, 6.0, 12.0}) {
    const auto linha = std::min(numeros::saturar<size_t>(numeros::arredondar(51 + 48 * g / -15)), h - 1);
    for (size_t x = 0; x < w; ++x) {
      if (g == 0)
        graficos::misturar_pixel(tela, x, linha, zero, 1);
      else if (x % 6 < 3)
        graficos::misturar_pixel(tela, x, linha, grade, 1);
    }
  }

  // Segments are gathered here by maximum and blended once at the end. Blending each one directly
  // would paint the joints twice and make them heavier than the rest of the line.
  std::vector<float> cobertura(w * h, 0.0f);
  const auto ponto = [&](const std::pair<double, double>& p) {
    return std::pair<float, float>{static_cast<float>(w * std::log10(p.first / 20) / 3),
                                   static_cast<float>(51 + 48 * std::clamp(p.second, -15.0, 15.0) / -15)};
  };
  for (size_t k = 0; k + 1 < pontos.size(); ++k) {
    const auto [ax, ay] = ponto(pontos[k]);
    const auto [bx, by] = ponto(pontos[k + 1]);
    // A frequency of 0 or below has no finite logarithm; segments touching such a point are left
    // out before their coordinates become integers.
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) continue;
    // Only the segment's bounding box is visited, widened by 3 pixels to hold the stroke and cut
    // to the picture. A segment wholly outside sideways gives an empty range.
    const int64_t x0 = numeros::saturar<int64_t>(std::max(std::min(ax, bx) - 3.0f, 0.0f));
    const int64_t x1 = numeros::saturar<int64_t>(std::min(std::max(ax, bx) + 3.0f, static_cast<float>(w - 1)));
    const int64_t y0 = numeros::saturar<int64_t>(std::max(std::min(ay, by) - 3.0f, 0.0f));
    const int64_t y1 = numeros::saturar<int64_t>(std::min(std::max(ay, by) + 3.0f, static_cast<float>(h - 1)));
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        const float d = capa::distancia_segmento(x + 0.5f, y + 0.5f, ax, ay, bx, by).distancia;
        float& c = cobertura[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
        // Full colour up to 1 pixel from the segment, fading to nothing at 2.
        c = std::max(c, std::clamp(0.5f + 1.5f - d, 0.0f, 1.0f));
      }
  }
  const graficos::CorRgb cor = ativo ? cor_curva_ativa : cor_curva_inativa;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) graficos::misturar_pixel(tela, x, y, cor, cobertura[y * w + x]);
  return graficos::imagem_para_ui(tela);
}

// Needs `tela.raiz` and the system's `textos` to be set, as both are dereferenced unchecked.
void atualizar_equalizador(EstadoTela& tela, controlador::Controlador& c) {
  janela::Raiz& raiz = *tela.raiz;
  const plataforma::Sistema& sistema = controlador::sistema(c);
  // Comes before estado_eq so that the state read next can reflect the new check; skipped without
  // file access.
  if (sistema.arquivos) controlador::reverificar_apo(c);
  json::Valor estado = controlador::estado_eq(c);

  if (tela.transicao_eq) {
    // Share of the transition elapsed: 0.11 s after the start gives 0.5. Past the end, or when not
    // finite, the transition is dropped and the state is shown as it is; a negative share is held
    // at 0.
    const double t = (controlador::agora_mono(*sistema.relogio) - tela.transicao_eq->inicio) / duracao_transicao_eq;
    if (t >= 1 || !std::isfinite(t))
      tela.transicao_eq.reset();
    else
      estado = interpolar_eq(tela.transicao_eq->anterior, std::move(estado), std::max(t, 0.0));
  }

  const auto* lig = json::membro(estado, "ligado");
  const bool ligado = lig && lig->is_boolean() && lig->get<bool>();
  const std::string est = texto(estado, "estado");
  const StatusEq s = status_eq(est, texto(estado, "aviso"), ligado, *sistema.textos, sistema.equalizador != nullptr);
  raiz.definir_equalizador_ligado(ligado);
  raiz.definir_estado_equalizador(s.texto);
  raiz.definir_mostrar_acao_equalizador(s.acao);
  raiz.definir_rotulo_acao_equalizador(s.rotulo);
  raiz.definir_mostrar_perfis_equalizador(s.perfis);
  raiz.definir_perfil_equalizador(texto(estado, "perfil"));

  std::vector<LinhaBandaEq> bandas;
  // A malformed band still yields a row, with empty texts or a gain of 0, so rows keep the
  // positions of the state's list.
  for (const auto& b : lista(estado, "bandas")) {
    LinhaBandaEq l;
    l.chave = texto(b, "chave");
    l.nome = texto(b, "nome");
    l.freq = texto(b, "freq");
    const auto* g = b.is_object() ? json::membro(b, "ganho") : nullptr;
    l.ganho = g && g->is_number() ? static_cast<float>(g->get<double>()) : 0.0f;
    bandas.push_back(std::move(l));
  }
  // The band count normally stays the same during a transition, so the model is kept and only rows
  // whose gain moved are written.
  atualizar_no_lugar<LinhaBandaEq>(raiz.bandas_equalizador(), std::move(bandas), novo_modelo_bandas,
                                   [&](janela::tipos::modelo m) { raiz.definir_bandas_equalizador(m); });

  std::vector<std::string> perfis;
  for (const auto& p : lista(estado, "perfis")) perfis.push_back(p.is_string() ? p.get<std::string>() : "");
  // Set only on a difference, which spares the bindings on an unchanged list.
  if (raiz.perfis_equalizador() != perfis) raiz.definir_perfis_equalizador(perfis);

  const auto& curva = lista(estado, "curva");
  std::vector<std::pair<double, double>> pontos;
  for (const auto& p : curva) {
    const bool arr = p.is_array();
    // Unreadable values fall back to 20 Hz and 0 dB, the left end of the zero line.
    const double f = arr && !p.empty() && p[0].is_number() ? p[0].get<double>() : 20;
    const double g = arr && p.size() >= 2 && p[1].is_number() ? p[1].get<double>() : 0;
    pontos.emplace_back(f, g);
  }
  // Holds every input of the drawing that can vary here except the colour function. The curve text
  // is taken after blending, so each transition step that moves a point gives a new key.
  ChaveCurva chave{json::compacto(curva), est == "ok" && ligado,
                   static_cast<uint8_t>(tela.tipo_tema == 255 ? 0 : tela.tipo_tema), largura_curva(tela)};
  // Leaves the whole function, so any step added below would run only when the curve is redrawn.
  if (tela.curva_desenhada == chave) return;
  raiz.definir_curva_equalizador(std::make_shared<const ImagemRgba>(
      desenhar_curva_eq(pontos, chave.ativo, chave.tema, chave.largura, tela.cor_tema)));
  // Stored after the picture is set: if drawing throws, the old key remains and the next refresh
  // tries again.
  tela.curva_desenhada = std::move(chave);
}

}  // namespace app::vinculo
