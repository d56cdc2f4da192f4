/*
 * Turns the equalizer's JSON state into labels, slider positions and a curve picture for a given
 * card size. Members that are absent or of the wrong type read as empty text, 0 or false, so a
 * partial state still gives a full card. montar_cartao_eq settles the action label first, because
 * its presence shortens the plot area. The band points then serve both the sliders and the curve,
 * which therefore passes through the slider positions.
 */
#include "nucleo/inicio/cartao_eq.h"

#include <fmt/format.h>

#include <algorithm>

#include "nucleo/equalizador/apo.h"
#include "nucleo/json/valores.h"

namespace inicio {

namespace {

constexpr Rgb acento_inicio{61, 123, 255}, acento_fim{140, 82, 255};

std::string virgula(std::string s) {
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string texto(const json::Valor& obj, std::string_view chave) {
  const json::Valor* v = json::membro(obj, chave);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Matches by position, so `bandas` must follow the order of equalizador::bandas_eq; bands past its
// end count as 0 dB.
double ganho_da_banda(const json::Valor& estado, std::size_t i) {
  const json::Valor* bandas = json::membro(estado, "bandas");
  if (!bandas || !bandas->is_array() || i >= bandas->size()) return 0;
  const json::Valor* g = json::membro((*bandas)[i], "ganho");
  return g && g->is_number() ? g->get<double>() : 0;
}

}  // namespace

std::string rotulo_acao_eq(const std::string& estado, const std::string& aviso, bool eq_do_sistema) {
  if (eq_do_sistema) return {};
  // The status outranks the notice: "ausente" with a notice still offers the download.
  if (estado == "sem_permissao") return "Permitir acesso";
  if (estado == "ausente") return "Baixar Equalizer APO";
  if (!aviso.empty()) return "Ativar nesta saída";
  return {};
}

CartaoEq montar_cartao_eq(const json::Valor& estado, int32_t largura, int32_t altura, std::array<Rgb, 2> paleta,
                          bool eq_do_sistema) {
  CartaoEq r;
  const json::Valor* ligado = json::membro(estado, "ligado");
  r.ligado = ligado && ligado->is_boolean() && ligado->get<bool>();
  const std::string estado_apo = texto(estado, "estado");
  r.ok = estado_apo == "ok";
  r.rotulo_acao = rotulo_acao_eq(estado_apo, texto(estado, "aviso"), eq_do_sistema);
  r.perfil = texto(estado, "perfil");

  const double wc = largura, hc = altura;
  // A label takes 26 more pixels at the bottom. At height 300 without one, base is 264 and 0 dB
  // falls at y = 264 - 0.5 * 194 = 167.
  const double base = r.rotulo_acao.empty() ? hc - 36 : hc - 62;
  // The 7 has to equal the size of bandas_eq for the columns to fill the width.
  const double bw = (wc - 24) / 7;
  const double meia = std::min(bw / 2, 34.0);
  std::vector<std::pair<double, double>> pontos;
  for (std::size_t i = 0; i < equalizador::bandas_eq.size(); ++i) {
    const auto& b = equalizador::bandas_eq[i];
    const double g = ganho_da_banda(estado, i);
    const double x = (i + 0.5) * bw + 12;
    // -12 dB at the bottom, +12 dB 70 pixels from the top.
    const double y = base - (g + 12) / 24 * (base - 70);
    pontos.emplace_back(x, y);
    BandaCartaoEq linha;
    linha.chave = b.chave;
    if (bw >= 80)
      linha.rotulo = b.nome;
    else
      linha.rotulo = i < 3 ? fmt::format("{}", b.freq) : virgula(fmt::format("{}k", b.freq / 1000));
    const std::string sinal = g > 0 ? "+" : "";
    // Columns under 52 pixels drop the unit: 3.5 becomes "+3,5" instead of "+3,5 dB".
    linha.texto_ganho = virgula(bw < 52 ? fmt::format("{}{}", sinal, g) : fmt::format("{}{:.1f} dB", sinal, g));
    const double t = g >= 0 ? 0.75 : 0.15;
    linha.cor_destaque = misturar(acento_inicio, acento_fim, t);
    linha.cor_paleta = misturar(paleta[0], paleta[1], t);
    linha.x = static_cast<float>(x);
    linha.meia_largura = static_cast<float>(meia);
    linha.y = static_cast<float>(y);
    r.bandas.push_back(std::move(linha));
  }
  std::vector<std::pair<double, double>> controle;
  // Repeating the outer bands' heights near the card's sides makes the curve run level there.
  controle.emplace_back(14, pontos.front().second);
  controle.insert(controle.end(), pontos.begin(), pontos.end());
  controle.emplace_back(wc - 14, pontos.back().second);
  const Rgb cor = r.ligado && r.ok ? misturar(acento_inicio, acento_fim, 0.6) : misturar(paleta[0], paleta[1], 0.6);
  // A negative size would become huge as unsigned, so it is raised to 0 first.
  r.curva = desenhar_curva(static_cast<uint32_t>(std::max(largura, 0)), static_cast<uint32_t>(std::max(altura, 0)),
                           amostrar_curva(controle), cor);
  return r;
}

}  // namespace inicio
