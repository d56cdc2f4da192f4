/*
 * Lays out the alerts as a panel of wrapped, vertically stacked entries and handles its opening,
 * closing and clearing. Opening borrows the controller's state, has montar_notificacoes break the
 * texts with quebrar_linhas and place each entry below the one before, then updates the list in
 * place, shows the panel and marks the alerts read. Times are worded by texto_quando, which needs
 * the offset that deslocamento_local works out from the UTC and local clocks. Borrows of the state
 * are kept short, so that each ends before the next one or the refresh step begins.
 */
#include "app/vinculo/notificacoes.h"

#include <fmt/format.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "nucleo/comum/numeros.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/erros/registro.h"

namespace notificacoes {

namespace {

// The byte length of the UTF-8 character at the start of `s` (1 for a bad
// byte), and its code point (U+FFFD for a bad one).
std::pair<std::size_t, char32_t> proximo(std::string_view s) {
  // `s` must not be empty.
  const auto b = static_cast<unsigned char>(s[0]);
  // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte in this
  // place matches nothing and gives 0.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || n > s.size()) return {1, U'\uFFFD'};
  // Keeps the lead byte's payload bits; each later byte adds six. For C3 A9: 3, then 3 * 64 + 0x29
  // = 0xE9.
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto x = static_cast<unsigned char>(s[i]);
    // A broken sequence uses up one byte only, so decoding resumes at the next byte and callers
    // still advance.
    if ((x >> 6) != 2) return {1, U'\uFFFD'};
    c = (c << 6) | (x & 0x3F);
  }
  return {n, c};
}

}  // namespace

letra::Fonte carregar_fonte_inter(letra::CacheFontes& cache, float peso) {
  return letra::carregar_fonte(cache, "", peso);
}

bool texto_cabe(std::string_view texto, const letra::FonteCarregada& face, double tamanho, double largura) {
  // The fallback avoids a division by zero for a face that reports no units.
  const double unidades = face.unidades_em() > 0 ? face.unidades_em() : 1000;
  double total = 0;
  while (!texto.empty()) {
    const auto [n, c] = proximo(texto);
    // Rounding each advance differs from rounding the sum: three advances of 7.4 count as 21, not
    // 22.
    total += numeros::arredondar(face.avanco(face.glifo(c)) * tamanho / unidades);
    texto.remove_prefix(n);
  }
  return total <= largura;
}

// Greedy filling: `c` is the line being built, and it is pushed when the next word no longer fits.
// Each paragraph ends with a push, so empty text gives one empty line and "a\n" gives "a" and an
// empty line.
std::vector<std::string> quebrar_linhas(std::string_view texto, const letra::FonteCarregada& face, double tamanho,
                                        double largura) {
  std::vector<std::string> linhas;
  const auto cabe = [&](std::string_view s) { return texto_cabe(s, face, tamanho, largura); };
  for (;;) {
    const auto fim = texto.find('\n');
    std::string_view paragrafo = texto.substr(0, fim);
    while (paragrafo.ends_with('\r')) paragrafo.remove_suffix(1);
    std::string c;
    for (;;) {
      const auto branco = paragrafo.find(' ');
      const std::string_view palavra = paragrafo.substr(0, branco);
      // While the line is empty the word goes in without a blank before it, so blanks at the start
      // of a paragraph vanish; repeated blanks inside a line are kept.
      std::string candidata = c.empty() ? std::string(palavra) : c + " " + std::string(palavra);
      if (cabe(candidata)) {
        c = std::move(candidata);
      } else {
        if (!c.empty()) linhas.push_back(std::exchange(c, {}));
        std::string_view resto = palavra;
        // Counts the characters on the current line, so that one wider than the whole width still
        // gets a line of its own instead of producing empty ones.
        std::size_t caracteres = 0;
        while (!resto.empty()) {
          const auto n = proximo(resto).first;
          const std::string letra(resto.substr(0, n));
          resto.remove_prefix(n);
          c += letra;
          ++caracteres;
          if (caracteres > 1 && !cabe(c)) {
            // Takes the character that overflowed back off and starts the next line with it. Where
            // four characters fit, "abcdefghij" gives "abcd" and "efgh", and "ij" stays in `c` for
            // the next word to join.
            c.resize(c.size() - letra.size());
            linhas.push_back(std::exchange(c, letra));
            caracteres = 1;
          }
        }
      }
      if (branco == std::string_view::npos) break;
      paragrafo.remove_prefix(branco + 1);
    }
    linhas.push_back(std::move(c));
    if (fim == std::string_view::npos) break;
    texto.remove_prefix(fim + 1);
  }
  return linhas;
}

}  // namespace notificacoes

namespace app::vinculo {

namespace {

constexpr std::size_t max_entradas = 6;
constexpr double y_primeira = 60, altura_vazia = 138;
constexpr double tamanho_titulo = 15, largura_titulo = 270, linha_titulo = 22;
constexpr double tamanho_texto = 13, largura_texto = 340, linha_texto = 18;
constexpr float peso_titulo = 600, peso_texto = 400;
constexpr int64_t segundos_dia = 86400;

struct Civil {
  int64_t ano;
  unsigned mes, dia;
};

// Proleptic Gregorian date of a day count (day 0 = 1970-01-01).
Civil data_civil(int64_t dias) {
  // Moves day 0 to 1 March of year 0, which puts the leap day at the end of each counted year. Day
  // 0 becomes 719468: era 4, year 369 of the era, day 306 of that year, hence 1 January 1970.
  dias += 719468;
  // An era is 400 years, or 146097 days; the adjustment makes the division round down for negative
  // counts as well.
  const int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const auto doe = static_cast<unsigned>(dias - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the counted year, so they belong to the next calendar year.
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Rounds towards minus infinity, where plain division would round towards zero: -1 second falls in
// day -1, not day 0.
int64_t divisao_piso(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void rodar_passo(const ContextoUi& ctx) {
  if (auto passo = ctx.atualizar; passo && *passo) (*passo)();
}

std::shared_ptr<ModeloDe<ItemNotificacao>> novo_modelo_notificacoes() {
  using L = ItemNotificacao;
  const auto modelo = [](const std::shared_ptr<ModeloTextos>& m) {
    // The variant carries a bare pointer; the item's shared_ptr is what keeps the inner model
    // alive while the markup uses it.
    return QVariant::fromValue<QObject*>(static_cast<QAbstractItemModel*>(m.get()));
  };
  return novo_modelo<L>({
      {"id_acao", [](const L& l) { return texto_qt(l.id_acao); }},
      {"rotulo_acao", [](const L& l) { return texto_qt(l.rotulo_acao); }},
      {"quando", [](const L& l) { return texto_qt(l.quando); }},
      {"tipo_alerta", [](const L& l) { return texto_qt(l.tipo_alerta); }},
      {"linhas_titulo", [modelo](const L& l) { return modelo(l.linhas_titulo); }},
      {"linhas_texto", [modelo](const L& l) { return modelo(l.linhas_texto); }},
      {"y_topo", [](const L& l) { return QVariant(static_cast<double>(l.y_topo)); }},
      {"y_texto", [](const L& l) { return QVariant(static_cast<double>(l.y_texto)); }},
      {"y_acao", [](const L& l) { return QVariant(static_cast<double>(l.y_acao)); }},
      {"y_fim", [](const L& l) { return QVariant(static_cast<double>(l.y_fim)); }},
  });
}

// Runs after the current callback, on the UI thread.
void adiar(std::function<void()> f) {
  // Without an application object there is no event loop to post to, so the function runs at once.
  if (auto* app = QCoreApplication::instance())
    QTimer::singleShot(0, app, std::move(f));
  else
    f();
}

}  // namespace

int deslocamento_local(plataforma::Relogio& relogio) {
  const auto local = relogio.hora_local();
  // Ticks of 100 ns since 1601 become seconds since 1970.
  const int64_t utc = divisao_piso(relogio.ticks_desde_1601(), 10'000'000) - 11'644'473'600;
  const int64_t dia_utc = divisao_piso(utc, segundos_dia);
  const int64_t resto = utc - dia_utc * segundos_dia;
  const auto civil = data_civil(dia_utc);
  const int hora_utc = static_cast<int>(resto / 3600), minuto_utc = static_cast<int>(resto % 3600 / 60);
  const int s = (local.hora - hora_utc) * 60 + (local.minuto - minuto_utc);
  // `s` compares the times of day alone; `u` adds the difference in the day of the month, which is
  // right except across the end of a month.
  const int u = (local.dia - static_cast<int>(civil.dia)) * 1440 + s;
  // Offsets beyond 14 hours mean that the month changed between the two dates. Local 22:00 on the
  // 31st against 01:00 UTC on the 1st gives s = 1260 and a huge u, so the result is 1260 - 1440 =
  // -180.
  if (u >= -840 && u <= 840) return u;
  return u > 840 ? s - 1440 : s + 1440;
}

std::string texto_quando(double agora, double hora, int deslocamento_min) {
  // An alert dated in the future counts as age 0 and reads "agora".
  const int64_t d = numeros::saturar<int64_t>(std::max(agora - hora, 0.0));
  if (d < 60) return "agora";
  if (d < 3600) return fmt::format("há {} min", d / 60);
  if (d < segundos_dia) return fmt::format("há {} h", d / 3600);
  // The offset is added first, so that the day and the hour are both split from local time.
  const int64_t local = numeros::saturar<int64_t>(hora) + int64_t{deslocamento_min} * 60;
  const int64_t dia = divisao_piso(local, segundos_dia);
  const int64_t resto = local - dia * segundos_dia;
  const auto civil = data_civil(dia);
  return fmt::format("{:02}/{:02} {:02}:{:02}", civil.dia, civil.mes, resto / 3600, resto % 3600 / 60);
}

// Each entry starts 4 below the end of the last. With one title line, one message line and an
// action, the first has y_topo 60, y_texto 99, y_acao 125 and y_fim 157, and the next starts at
// 161; without the action it would end at 131.
PainelNotificacoes montar_notificacoes(const std::vector<controlador::Alerta>& alertas, double agora,
                                       int deslocamento_min, const letra::FonteCarregada& titulo,
                                       const letra::FonteCarregada& texto) {
  PainelNotificacoes p;
  double y = y_primeira;
  for (std::size_t i = 0; i < alertas.size() && i < max_entradas; ++i) {
    const auto& a = alertas[i];
    auto linhas_t = notificacoes::quebrar_linhas(a.titulo, titulo, tamanho_titulo, largura_titulo);
    auto linhas_m = notificacoes::quebrar_linhas(a.texto, texto, tamanho_texto, largura_texto);
    ItemNotificacao it;
    it.y_topo = static_cast<float>(y);
    const double y_texto = y + 12 + linha_titulo * static_cast<double>(linhas_t.size()) + 5;
    const double fim_texto = y_texto + linha_texto * static_cast<double>(linhas_m.size());
    it.y_texto = static_cast<float>(y_texto);
    it.y_acao = static_cast<float>(fim_texto + 8);
    double fim = fim_texto;
    if (a.acao) {
      it.id_acao = *a.acao;
      it.rotulo_acao = fmt::format("{}  \u203A", a.rotulo.value_or("Abrir"));
      fim += 26;
    }
    it.y_fim = static_cast<float>(fim + 14);
    y = it.y_fim + 4;
    it.quando = texto_quando(agora, a.hora, deslocamento_min);
    it.tipo_alerta = a.tipo;
    // The lines are moved away only now, after their counts have set the heights.
    it.linhas_titulo = modelo_de_textos(std::move(linhas_t));
    it.linhas_texto = modelo_de_textos(std::move(linhas_m));
    p.itens.push_back(std::move(it));
  }
  p.altura = p.itens.empty() ? altura_vazia : p.itens.back().y_fim + 12;
  return p;
}

// Works as a toggle: an open panel is just closed, with no refresh and no alert marked read.
void atualizar_notificacoes(janela::Raiz& raiz, ContextoUi& ctx) {
  if (raiz.notificacoes_abertas()) {
    raiz.definir_notificacoes_abertas(false);
    return;
  }
  raiz.fechar_escolha();
  letra::CacheFontes fontes(ctx.sistema);
  const auto titulo = notificacoes::carregar_fonte_inter(fontes, peso_titulo);
  const auto texto = notificacoes::carregar_fonte_inter(fontes, peso_texto);
  if (!titulo || !texto) {
    // The font is part of the program: without it the build is broken.
    erros::anotar(ctx.sistema, "falha: Inter do programa");
    std::abort();
  }
  PainelNotificacoes painel;
  {
    // The read borrow ends with this block, before the window is written to and before the mutable
    // borrow further down.
    const auto c = ctx.estado->emprestar();
    auto& relogio = *controlador::sistema(*c).relogio;
    painel = montar_notificacoes(controlador::alertas(*c), controlador::agora_relogio(relogio),
                                 deslocamento_local(relogio), *titulo, *texto);
  }
  atualizar_no_lugar<ItemNotificacao>(
      raiz.notificacoes(), std::move(painel.itens), novo_modelo_notificacoes,
      [&](janela::tipos::modelo m) { raiz.definir_notificacoes(m); },
      [](ItemNotificacao& nova, const ItemNotificacao& velha) {
        // The layout made new line models, and items compare these by pointer. Keeping the old
        // model when the texts match lets an unchanged entry compare equal.
        if (mesmos_textos(nova.linhas_titulo, velha.linhas_titulo)) nova.linhas_titulo = velha.linhas_titulo;
        if (mesmos_textos(nova.linhas_texto, velha.linhas_texto)) nova.linhas_texto = velha.linhas_texto;
      });
  raiz.definir_altura_notificacoes(painel.altura);
  raiz.definir_notificacoes_abertas(true);
  // The mutable borrow lasts for this statement only, so it is over when the refresh step runs.
  controlador::marcar_alertas_lidas(*ctx.estado->emprestar_mut());
  rodar_passo(ctx);
}

void limpar_alertas(janela::Raiz& raiz, ContextoUi& ctx) {
  controlador::limpar_alertas(*ctx.estado->emprestar_mut());
  // The alerts are already gone, but the panel closes after the current callback has returned. The
  // window is captured by plain pointer and must outlive the queued call; the step is copied, so
  // ctx need not.
  adiar([r = &raiz, passo = ctx.atualizar] {
    r->definir_notificacoes_abertas(false);
    if (passo && *passo) (*passo)();
  });
}

}  // namespace app::vinculo
