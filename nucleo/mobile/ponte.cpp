#include "mobile/ponte.h"

#include "json/valores.h"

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

std::vector<json::Valor> lista_confiaveis(PonteCelular& ponte) {
  std::lock_guard g(ponte.trava);
  std::vector<json::Valor> r;
  r.reserve(ponte.confiaveis.size());
  for (const auto& c : ponte.confiaveis) r.push_back(para_json(c));
  return r;
}

std::optional<std::string> texto_estado(PonteCelular& ponte) {
  std::lock_guard g(ponte.trava);
  return ponte.texto_estado;
}

}  // namespace mobile
