/*
 * Turns the gains of the seven bands into the text of pravex_eq.txt and hooks that file into
 * Equalizer APO's config.txt. The text comes out of a chain: resposta_eq samples the summed curve,
 * estado_eq_sistema takes its peak for the preamp, and texto_arquivo_eq prints the result. The
 * functions that touch files work in EqualizadorApo::pasta_config and do nothing without it. A
 * refused write leaves its description in ultimo_erro.
 */
#include "nucleo/equalizador/apo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "nucleo/comum/caminho.h"
#include "nucleo/comum/utf.h"
#include "nucleo/registro/registro.h"

namespace equalizador {

// The text in tipo is both printed in the filter line and used to pick the formula in
// coeficientes. A chave that is not among the keys of GanhosEq reads as 0 dB without any error, so
// the two must be spelled alike. Changing the number of bands also means changing the array of
// filters in resposta_eq.
const std::array<BandaEq, 7> bandas_eq = {{
    {"subgraves", "Subgraves", "LSC", 60, 0.71},
    {"graves", "Graves", "PK", 150, 1.0},
    {"medgraves", "Médio-graves", "PK", 400, 1.0},
    {"medios", "Médios", "PK", 1000, 1.0},
    {"medagudos", "Médio-agudos", "PK", 2500, 1.0},
    {"presenca", "Presença", "PK", 6000, 1.0},
    {"agudos", "Agudos", "HSC", 12000, 0.71},
}};

namespace {

constexpr std::string_view cabecalho =
    "# Gerado automaticamente pelo PRAVEX (Kestrin). Alteracoes manuais serao perdidas.";
constexpr std::string_view linha_desligado = "# Equalizador desligado";
constexpr std::string_view include_normalizado = "include:pravex_eq.txt";
constexpr std::string_view sufixo_pasta = "\\EqualizerAPO\\config";
constexpr std::string_view pasta_fixa = "C:\\Program Files\\EqualizerAPO\\config";
constexpr double taxa = 48000.0;
constexpr int pontos_preamp = 200;

// The system's description of a failure, as the platform prints it.
std::string texto_falha(const plataforma::FalhaArquivo& f) {
  int codigo = 31;  // ERROR_GEN_FAILURE
  switch (f.tipo) {
    case plataforma::ErroArquivo::nao_existe:
      codigo = 2;
      break;
    case plataforma::ErroArquivo::sem_permissao:
      codigo = 5;
      break;
    case plataforma::ErroArquivo::somente_leitura:
      codigo = 19;
      break;
    case plataforma::ErroArquivo::nao_comum:
    case plataforma::ErroArquivo::outro:
      break;
  }
  return fmt::format("{} (os error {})", f.texto, codigo);
}

double ganho(const GanhosEq& g, std::string_view chave) {
  auto it = g.find(std::string(chave));
  return it == g.end() ? 0.0 : it->second;
}

struct Biquad {
  double b0, b1, b2, a0, a1, a2;
};

// The cookbook's filters (not normalised by a0: only ratios are used).
Biquad coeficientes(const BandaEq& b, double g) {
  // A is the square root of the linear gain: 6 dB gives about 1.41, whose square is about 2. At 0
  // dB A is 1, numerator and denominator become equal, and the band adds nothing to the curve.
  const double A = std::pow(10.0, g / 40.0);
  const double w0 = 2 * std::numbers::pi * b.freq / taxa;
  const double c = std::cos(w0), s = std::sin(w0);
  const double alpha = s / (2 * b.q);
  const double ra = std::sqrt(A);
  if (b.tipo == "LSC")
    return {A * ((A + 1) - (A - 1) * c + 2 * ra * alpha),
            2 * A * ((A - 1) - (A + 1) * c),
            A * ((A + 1) - (A - 1) * c - 2 * ra * alpha),
            (A + 1) + (A - 1) * c + 2 * ra * alpha,
            -2 * ((A - 1) + (A + 1) * c),
            (A + 1) + (A - 1) * c - 2 * ra * alpha};
  if (b.tipo == "PK") return {1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A};
  // Every type other than LSC and PK ends here and is computed as a high shelf, so a new type
  // needs its own branch above.
  return {A * ((A + 1) + (A - 1) * c + 2 * ra * alpha),
          -2 * A * ((A - 1) + (A + 1) * c),
          A * ((A + 1) + (A - 1) * c - 2 * ra * alpha),
          (A + 1) - (A - 1) * c + 2 * ra * alpha,
          2 * ((A - 1) - (A + 1) * c),
          (A + 1) - (A - 1) * c - 2 * ra * alpha};
}

std::string frequencia(double f) {
  // Whole frequencies print without a decimal part, 60 as "60". The bound keeps the cast within
  // int64_t and also turns infinity away.
  if (std::trunc(f) == f && std::abs(f) < 1e15) return fmt::format("{}", static_cast<int64_t>(f));
  return fmt::format("{}", f);  // shortest form that reads back the same
}

std::string limpar_linha(std::string_view l) {
  std::string s = utf::minusculas(l);
  // Blanks and tabs go everywhere, not just at the ends, so "Include: pravex_eq.txt" and "INCLUDE
  // :pravex_eq.txt" both become the form tem_include looks for. A line commented out with # keeps
  // that sign and does not match.
  std::erase_if(s, [](char c) { return c == ' ' || c == '\t'; });
  // Other white space at both ends goes too.
  auto branco = [](unsigned char c) { return c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && branco(static_cast<unsigned char>(s.back()))) s.pop_back();
  while (!s.empty() && branco(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  return s;
}

bool tem_include(const std::string& texto) {
  std::size_t inicio = 0;
  // The bound includes size() so that empty text, or the empty piece after a final newline, still
  // makes one valid pass.
  while (inicio <= texto.size()) {
    auto fim = texto.find('\n', inicio);
    const auto linha =
        std::string_view(texto).substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (limpar_linha(linha) == include_normalizado) return true;
    if (fim == std::string::npos) break;
    inicio = fim + 1;
  }
  return false;
}

}  // namespace

std::string_view texto_estado_apo(uint8_t estado) {
  switch (estado) {
    case apo_ausente:
      return "ausente";
    case apo_sem_permissao:
      return "sem_permissao";
    case apo_ok:
      return "ok";
    default:
      return "pendente";
  }
}

std::optional<std::string> achar_pasta_config(const plataforma::Sistema& s) {
  // The order is the preference: the 64-bit registry view, the 32-bit one, the environment
  // folders, then the fixed path. Nothing is tested while collecting; the first candidate that is
  // an existing folder wins, so a stale registry entry does not hide a later good one.
  std::vector<std::string> candidatos;
  if (s.registro)
    for (auto visao : {plataforma::VisaoRegistro::de64, plataforma::VisaoRegistro::de32})
      if (auto k = registro::abrir_chave(*s.registro, plataforma::RaizRegistro::maquina_local, "SOFTWARE\\EqualizerAPO",
                                         visao))
        if (auto v = registro::ler_texto(*k, "ConfigPath")) candidatos.push_back(*v);
  if (s.ambiente) {
    for (const char* var : {"ProgramW6432", "ProgramFiles"})
      if (auto v = s.ambiente->obter(var)) candidatos.push_back(*v + std::string(sufixo_pasta));
  }
  candidatos.emplace_back(pasta_fixa);
  if (!s.arquivos) return std::nullopt;
  for (const auto& c : candidatos)
    if (!c.empty() && s.arquivos->eh_pasta(c)) return c;
  return std::nullopt;
}

uint8_t garantir_include(plataforma::Arquivos& arquivos, EqualizadorApo& apo) {
  if (!apo.pasta_config) return apo_ausente;
  const auto& pasta = *apo.pasta_config;
  const auto config = caminho::juntar(pasta, "config.txt");
  // A config.txt that cannot be read counts as empty, which leads on to the append below.
  const auto bruto = arquivos.ler(config).value_or(std::string());
  // Invalid UTF-8 is replaced before the lines are compared.
  const auto texto = utf::de_utf16(utf::para_utf16(bruto));
  if (!tem_include(texto)) {
    std::string linha;
    // Without this newline the include would be glued to an unfinished last line, and neither
    // would be read as its own line.
    if (!bruto.empty() && bruto.back() != '\n') linha = "\n";
    linha += "Include: ";
    linha += nome_arquivo_eq;
    linha += "\n";
    if (auto r = arquivos.anexar(config, linha); !r) {
      apo.ultimo_erro = texto_falha(r.error());
      return apo_sem_permissao;
    }
  }
  const auto eq = caminho::juntar(pasta, nome_arquivo_eq);
  // A file that already exists is not rewritten here, so the settings in it survive the check;
  // only a missing one is created, in the switched-off form.
  if (!arquivos.existe(eq)) {
    if (auto r = arquivos.escrever(eq, texto_arquivo_eq(false, {})); !r) {
      apo.ultimo_erro = texto_falha(r.error());
      return apo_sem_permissao;
    }
    return apo_ok;
  }
  if (auto t = arquivos.tamanho(eq); !t) {
    apo.ultimo_erro = texto_falha(t.error());
    return apo_sem_permissao;
  }
  // A trial open for appending, writing nothing: a read-only file or a
  // refused open both say "no permission" without a new error text.
  return arquivos.anexar(eq, "") ? apo_ok : apo_sem_permissao;
}

plataforma::EstadoEqSistema estado_eq_sistema(bool ligado, const GanhosEq& ganhos, std::string perfil) {
  plataforma::EstadoEqSistema e;
  e.ligado = ligado;
  e.perfil = std::move(perfil);
  if (ligado) {
    // Starting at 0 means the preamp only ever lowers the level. With one band at +6 dB and the
    // rest at 0 the peak is about 6, so the preamp is about -6; a curve made only of cuts leaves
    // it at zero.
    double maior = 0.0;
    for (const auto& [_, db] : resposta_eq(ganhos, pontos_preamp))
      if (db > maior) maior = db;
    e.preamp = -maior;
  }
  // The filters are filled in even when the equalizer is off; ligado tells the receiver whether
  // they count.
  for (const auto& b : bandas_eq) e.filtros.push_back({std::string(b.tipo), b.freq, ganho(ganhos, b.chave), b.q});
  return e;
}

std::string texto_arquivo_eq(bool ligado, const GanhosEq& ganhos) {
  std::string t(cabecalho);
  t += '\n';
  if (!ligado) {
    t += linha_desligado;
    t += '\n';
    return t;
  }
  const auto e = estado_eq_sistema(ligado, ganhos);
  t += fmt::format("Preamp: {:.1f} dB\n", e.preamp);
  for (const auto& f : e.filtros)
    t += fmt::format("Filter: ON {} Fc {} Hz Gain {:.1f} dB Q {:.2f}\n", f.tipo, frequencia(f.freq), f.ganho, f.q);
  return t;
}

std::vector<std::pair<double, double>> resposta_eq(const GanhosEq& ganhos, int n) {
  std::vector<std::pair<double, double>> r;
  // The axis below divides by n - 1, so fewer than two points are raised to two, the ends of the
  // range.
  if (n < 2) n = 2;
  r.reserve(static_cast<std::size_t>(n));
  std::array<Biquad, 7> filtros;
  for (std::size_t i = 0; i < bandas_eq.size(); ++i)
    filtros[i] = coeficientes(bandas_eq[i], ganho(ganhos, bandas_eq[i].chave));
  for (int i = 0; i < n; ++i) {
    // The exponent runs from 0 to 1, so the first point is 20 Hz and the last 20 kHz; with n = 3
    // the middle one is about 632 Hz.
    const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / (n - 1));
    const double w = 2 * std::numbers::pi * f / taxa;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    double soma = 0.0;
    for (const auto& q : filtros) {
      const double num = std::abs(q.b0 + q.b1 * z1 + q.b2 * z2);
      const double den = std::abs(q.a0 + q.a1 * z1 + q.a2 * z2);
      // The filters act one after another, so their gains multiply and their decibels add. The
      // floor of 1e-9, or -180 dB, keeps the logarithm finite when a numerator reaches zero.
      soma += 20.0 * std::log10(std::max(num / den, 1e-9));
    }
    r.emplace_back(f, soma);
  }
  return r;
}

bool gravar_arquivo_eq(plataforma::Arquivos& arquivos, EqualizadorApo& apo, bool ligado, const GanhosEq& ganhos) {
  if (!apo.pasta_config) return false;
  if (auto r = arquivos.escrever(caminho::juntar(*apo.pasta_config, nome_arquivo_eq), texto_arquivo_eq(ligado, ganhos));
      !r) {
    apo.ultimo_erro = texto_falha(r.error());
    return false;
  }
  return true;
}

}  // namespace equalizador
