/*
 * Builds the phone bridge's handle and reads or updates the state its copies share. criar puts
 * state, notification and generation counter behind shared pointers, so copies of the handle see
 * the same ones. lista_confiaveis, texto_estado and esta_ativa take the lock themselves and, the
 * mutex not being recursive, must not be called with it held; procura_aberta and the `_travado`
 * functions take none and rely on the caller's.
 */
#include "nucleo/mobile/ponte.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "nucleo/json/valores.h"

namespace mobile {

namespace {
const std::string* texto_nao_vazio(const json::Valor& obj, std::string_view chave) {
  const auto* v = json::membro(obj, chave);
  if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return nullptr;
  return &v->get_ref<const std::string&>();
}
}  // namespace

std::vector<CelularConfiavel> confiaveis_da_config(const json::Valor& lista) {
  std::vector<CelularConfiavel> r;
  if (!lista.is_array()) return r;
  for (const auto& e : lista) {
    // Counts accepted entries, not list positions: with two unusable ones first, the eighth phone
    // kept is the tenth in the list.
    if (r.size() == max_confiaveis) break;
    const auto* id = texto_nao_vazio(e, "id");
    const auto* hash = texto_nao_vazio(e, "hash");
    if (!id || !hash) continue;
    const auto* nome = json::membro(e, "nome");
    r.push_back({*id, *hash, nome ? *nome : json::Valor()});
  }
  return r;
}

json::Valor para_json(const CelularConfiavel& c) {
  json::Valor v{{"id", c.id}, {"hash", c.hash}};
  if (!c.nome.is_null()) v["nome"] = c.nome;
  return v;
}

PonteCelular criar(plataforma::Sistema sistema, std::vector<CelularConfiavel> confiaveis,
                   mensagens::FuncaoComando comando, std::function<void()> avisar, OpcoesPonte opcoes) {
  PonteCelular p;
  p.estado = std::make_shared<EstadoPonte>();
  p.estado->confiaveis = std::move(confiaveis);
  p.comando = std::move(comando);
  p.avisar = std::make_shared<const std::function<void()>>(std::move(avisar));
  p.contador_geracao = std::make_shared<std::atomic<uint64_t>>(0);
  p.sistema = std::move(sistema);
  p.opcoes = opcoes;
  return p;
}

std::vector<json::Valor> lista_confiaveis(EstadoPonte& estado) {
  std::lock_guard g(estado.trava);
  std::vector<json::Valor> r;
  r.reserve(estado.confiaveis.size());
  for (const auto& c : estado.confiaveis) r.push_back(para_json(c));
  return r;
}
std::vector<json::Valor> lista_confiaveis(const PonteCelular& ponte) { return lista_confiaveis(*ponte.estado); }

std::optional<std::string> texto_estado(EstadoPonte& estado) {
  std::lock_guard g(estado.trava);
  return estado.celular_conectado;
}
std::optional<std::string> texto_estado(const PonteCelular& ponte) { return texto_estado(*ponte.estado); }

bool procura_aberta(const EstadoPonte& e, plataforma::Instante agora) {
  return e.ativa && e.prazo_procura && agora < *e.prazo_procura;
}

bool esta_ativa(const PonteCelular& ponte, uint64_t g) {
  const auto agora = ponte.sistema.relogio->monotonico();
  auto& e = *ponte.estado;
  std::lock_guard t(e.trava);
  // A thread from an earlier start ends here even while a newer generation serves.
  if (e.geracao != g || !e.ativa) return false;
  // An open pairing window is reason enough to serve, even with no trusted phone yet; afterwards
  // it takes both `ligada` and a trusted one.
  if (e.prazo_procura && agora < *e.prazo_procura) return true;
  // Refused tokens never stop the service: they are turned away by address.
  return e.ligada && !e.confiaveis.empty();
}

void acordar_servico_travado(EstadoPonte& e) {
  for (const auto& s : e.sinais_servico) s->levantar();
}

std::string chave_endereco(plataforma::EnderecoRede e) {
  // The address is passed by value, so clearing its port leaves the caller's intact.
  e.porta = 0;
  return plataforma::texto_endereco(e);
}

bool endereco_pareado_travado(const EstadoPonte& e, const std::string& chave) {
  return std::find(e.enderecos_pareados.begin(), e.enderecos_pareados.end(), chave) != e.enderecos_pareados.end();
}

void lembrar_pareado_travado(EstadoPonte& e, const std::string& chave) {
  auto& l = e.enderecos_pareados;
  // Removing first keeps an address from appearing twice and moves a returning one to the end; a
  // seventeenth address then pushes out the front, the one paired longest ago.
  std::erase(l, chave);
  l.push_back(chave);
  if (l.size() > max_enderecos_pareados) l.erase(l.begin(), l.end() - max_enderecos_pareados);
}

void avisar(const PonteCelular& ponte) {
  if (ponte.avisar && *ponte.avisar) (*ponte.avisar)();
}

std::optional<std::vector<uint8_t>> bytes_aleatorios(const PonteCelular& ponte, std::size_t n) {
  std::vector<uint8_t> b(n);
  if (n == 0) return b;
  // RAND_bytes takes an int length, so a larger n fails here rather than being cut by the cast;
  // only a return of 1 counts as success.
  const bool ok =
      ponte.aleatorio ? ponte.aleatorio(b) : (n <= INT_MAX && RAND_bytes(b.data(), static_cast<int>(n)) == 1);
  if (!ok) return std::nullopt;
  return b;
}

}  // namespace mobile
