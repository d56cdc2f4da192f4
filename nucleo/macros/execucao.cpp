/*
 * Turns a macro into a flat list of steps and supplies what running those steps needs. expandir
 * unrolls repetitions up front, so a runner only has to walk an index through plain actions.
 * Synthetic keys go through tecla, which sends the event and then updates the caller's set, and
 * soltar_todas relies on that set to know what is still down. The remaining functions keep no
 * state and translate action parameters into key codes, a channel index or a volume.
 */
#include "nucleo/macros/execucao.h"

#include <algorithm>
#include <array>

#include "nucleo/comum/numeros.h"
#include "nucleo/json/valores.h"

namespace macros {

namespace {

using json::Valor;

// Keys Windows sends with the extended flag: Page Up/Down, End, Home, the
// arrows, Insert, Delete, the Windows keys, keypad divide, Num Lock and the
// media keys.
bool estendida(uint32_t vk) {
  return (vk >= 33 && vk <= 40) || vk == 45 || vk == 46 || vk == 91 || vk == 92 || vk == 111 || vk == 144 ||
         (vk >= 173 && vk <= 179);
}

// A non-negative integer, else `padrao`.
uint64_t natural(const Valor* v, uint64_t padrao) {
  // A non-negative integer may be stored as signed or unsigned, so both forms are accepted.
  // Negative numbers, floats and texts give the default.
  if (!v) return padrao;
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  if (v->is_number_integer() && v->get<int64_t>() >= 0) return static_cast<uint64_t>(v->get<int64_t>());
  return padrao;
}

}  // namespace

EstadoMacro estado_ocioso(plataforma::Relogio& relogio) {
  EstadoMacro e;
  e.inicio = relogio.monotonico();
  return e;
}

// Activity is read from the JSON shown to the user, so changing that text also changes what counts
// as running. A missing or non-string state is inactive.
bool macro_ativa(const EstadoMacro& e) {
  const Valor* s = json::membro(e.estado, "estado");
  return s && s->is_string() && *s == "running";
}

std::expected<std::vector<Valor>, std::string> expandir(const Valor& macro) {
  const std::string excesso = "a macro ficou com mais de " + std::to_string(max_etapas) + " etapas";
  std::vector<Valor> etapas;
  const Valor* acoes = json::membro(macro, "acoes");
  if (acoes && acoes->is_array()) {
    for (const auto& a : *acoes) {
      const Valor* tipo = json::membro(a, "tipo");
      if (!(tipo && tipo->is_string() && *tipo == "repetir")) {
        if (etapas.size() >= max_etapas) return std::unexpected(excesso);
        etapas.push_back(a);
        continue;
      }
      const Valor* p = json::membro(a, "params");
      const uint64_t quantas = natural(p ? json::membro(*p, "quantas") : nullptr, 1);
      // An explicit 0 is kept and adds no steps; only a missing or invalid count becomes 1.
      const uint64_t vezes = natural(p ? json::membro(*p, "vezes") : nullptr, 1);
      // Walking back, each step id counts once, so repeating a repetition
      // finds fewer distinct steps than it passes.
      std::vector<std::size_t> colhidas;
      std::vector<Valor> ids;
      // For steps A, B, B, B and quantas 2, the walk takes index 3, skips two duplicates and takes
      // index 0.
      for (std::size_t i = etapas.size(); i-- > 0 && colhidas.size() < quantas;) {
        const Valor id = etapas[i].value("id", Valor());
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        ids.push_back(id);
        colhidas.push_back(i);
      }
      // Collected from last to first, so they are put back in playing order.
      std::reverse(colhidas.begin(), colhidas.end());
      // Dividing the room left avoids overflowing a product. With 4990 steps and 3 collected, 10 /
      // 3 allows 3 rounds and a fourth is refused. The size never exceeds max_etapas, so the
      // subtraction cannot wrap.
      if (!colhidas.empty() && vezes > (max_etapas - etapas.size()) / colhidas.size()) return std::unexpected(excesso);
      for (uint64_t v = 0; v < vezes; ++v)
        for (std::size_t i : colhidas) etapas.push_back(etapas[i]);
    }
  }
  const Valor* cfg = json::membro(macro, "config");
  const uint64_t repeticoes = natural(cfg ? json::membro(*cfg, "repeticoes") : nullptr, 1);
  // Checked before reserving memory: 1200 steps allow 5000 / 1200 = 4 passes. Zero passes give an
  // empty list.
  if (!etapas.empty() && repeticoes > max_etapas / etapas.size()) return std::unexpected(excesso);
  std::vector<Valor> final;
  final.reserve(etapas.size() * repeticoes);
  for (uint64_t r = 0; r < repeticoes; ++r) final.insert(final.end(), etapas.begin(), etapas.end());
  return final;
}

void tecla(plataforma::Teclado& teclado, std::set<uint32_t>& presas, uint32_t vk, bool soltar) {
  const plataforma::EventoTecla e{static_cast<uint16_t>(vk), soltar, estendida(vk)};
  teclado.enviar(std::span(&e, 1));
  if (soltar)
    presas.erase(vk);
  else
    presas.insert(vk);
}

void soltar_todas(plataforma::Teclado& teclado, std::set<uint32_t>& presas) {
  // tecla erases from presas, which would invalidate an iterator over the set, so the loop runs
  // over a copy.
  const std::vector<uint32_t> todas(presas.begin(), presas.end());
  for (uint32_t vk : todas) tecla(teclado, presas, vk, true);
}

void tocar_tecla(plataforma::Teclado& teclado, uint32_t vk) {
  std::set<uint32_t> proprias;
  tecla(teclado, proprias, vk, false);
  tecla(teclado, proprias, vk, true);
}

std::vector<uint32_t> teclas_da_acao(const Valor& params) {
  std::vector<uint32_t> r;
  if (const Valor* mods = json::membro(params, "mods"); mods && mods->is_array())
    for (const auto& m : *mods) {
      const std::string nome = m.is_string() ? m.get<std::string>() : std::string();
      // Any other name, or an entry that is not text, becomes the Windows key.
      r.push_back(nome == "alt" ? 18 : nome == "shift" ? 16 : nome == "ctrl" ? 17 : 91);
    }
  r.push_back(static_cast<uint32_t>(natural(json::membro(params, "vk"), 0)));
  return r;
}

uint32_t tecla_de_midia(std::string_view comando) {
  if (comando == "mudo") return 173;
  if (comando == "proxima") return 176;
  if (comando == "anterior") return 177;
  if (comando == "volume_mais") return 175;
  if (comando == "volume_menos") return 174;
  return 179;
}

std::size_t indice_do_canal(std::string_view alvo) {
  // Skips six characters, the length of "canal:", without checking them; a shorter text leaves
  // nothing and ends up as channel 1.
  std::string_view resto = alvo.substr(std::min<std::size_t>(alvo.size(), 6));
  if (!resto.empty() && resto[0] == '+') resto.remove_prefix(1);
  uint64_t n = 0;
  bool ok = !resto.empty();
  for (char ch : resto) {
    if (ch < '0' || ch > '9') {
      ok = false;
      break;
    }
    // The cap keeps a long run of digits from overflowing.
    n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(ch - '0'), 1000);
  }
  if (!ok) n = 1;
  // "canal:3" gives 2, "canal:0" gives 0 and "canal:9" gives 3.
  return static_cast<std::size_t>(std::clamp<uint64_t>(n, 1, 4) - 1);
}

int32_t valor_canal(std::string_view acao, double valor, std::optional<int32_t> atual) {
  // The step is rounded on its own: 64 + 12.7 is 64 + 13.
  const int64_t passo = numeros::arredondar_para<int32_t>(valor * 127.0 / 100.0);
  if (acao == "definir") return static_cast<int32_t>(passo);
  // The sum is done in 64 bits so it cannot overflow before saturating. Lowering an unknown
  // channel by 10 gives 64 - 13 = 51.
  const int64_t base = atual ? *atual : 64;
  return numeros::saturar<int32_t>(static_cast<double>(acao == "diminuir" ? base - passo : base + passo));
}

double fracao_alvo(std::string_view acao, double valor, std::optional<int> atual) {
  const double passo = valor / 100.0;
  double f = passo;
  if (acao != "definir") {
    const double corrente = atual ? *atual / 127.0 : 0.5;
    // Lowering an unreadable volume by 30 gives 0.5 - 0.3 = 0.2.
    f = acao == "diminuir" ? corrente - passo : corrente + passo;
  }
  if (!(f >= 0)) return 0;  // NaN as well
  return std::min(f, 1.0);
}

}  // namespace macros
