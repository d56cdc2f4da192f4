#include "plataforma/simulada/maquina.h"

#include <cstdio>
#include <fstream>

#include "json/escrita.h"

namespace plataforma::simulada {

Maquina::Maquina(std::filesystem::path raiz)
    : relogio_(std::make_shared<RelogioVirtual>()),
      ambiente_(std::make_shared<AmbienteSimulado>()),
      arquivos_(std::make_shared<ArquivosSimulados>(std::move(raiz))),
      captura_(std::make_shared<CapturaSimulada>(relogio_)),
      serial_(std::make_shared<SerialSimulada>(relogio_)) {}

nlohmann::json Maquina::descricao_padrao() {
  return nlohmann::json::parse(R"({
    "captura": {
      "saida_padrao": "alto-falantes",
      "saidas": {"alto-falantes": {"sinal": {"tipo": "seno", "frequencia": 220, "amplitude": 0.3}}}
    },
    "ambiente": {
      "APPDATA": "C:\\Users\\usuario\\AppData\\Roaming",
      "COMPUTERNAME": "PC-SIMULADO",
      "WINDIR": "C:\\Windows"
    },
    "pasta_atual": "C:\\Users\\usuario",
    "relogio": {"hora_local": "2026-03-07T09:05:02"}
  })");
}

std::expected<void, std::string> Maquina::carregar(const nlohmann::json& d) {
  if (!d.is_object()) return std::unexpected("A descrição da máquina deve ser um objeto JSON.");
  if (auto a = d.find("ambiente"); a != d.end()) {
    if (!a->is_object()) return std::unexpected("\"ambiente\" deve ser um objeto de textos.");
    for (const auto& [nome, valor] : a->items()) {
      if (valor.is_null()) ambiente_->remover(nome);
      else if (valor.is_string()) ambiente_->definir(nome, valor.get<std::string>());
      else return std::unexpected("A variável de ambiente " + nome + " deve ser um texto.");
    }
  }
  if (auto p = d.find("pasta_atual"); p != d.end()) {
    if (!p->is_string()) return std::unexpected("\"pasta_atual\" deve ser um texto.");
    ambiente_->definir_pasta_atual(p->get<std::string>());
  }
  if (auto r = d.find("relogio"); r != d.end()) {
    if (!r->is_object()) return std::unexpected("\"relogio\" deve ser um objeto.");
    if (auto h = r->find("hora_local"); h != r->end()) {
      HoraLocal hl;
      if (!h->is_string() || std::sscanf(h->get<std::string>().c_str(), "%d-%d-%dT%d:%d:%d", &hl.ano, &hl.mes,
                                         &hl.dia, &hl.hora, &hl.minuto, &hl.segundo) != 6)
        return std::unexpected("\"relogio.hora_local\" deve ter a forma AAAA-MM-DDTHH:MM:SS.");
      relogio_->definir_hora_local(hl);
    }
    if (auto t = r->find("ticks_1601"); t != r->end()) {
      if (!t->is_number_integer()) return std::unexpected("\"relogio.ticks_1601\" deve ser um inteiro.");
      relogio_->definir_ticks_1601(t->get<int64_t>());
    }
  }
  if (auto c = d.find("captura"); c != d.end()) {
    if (auto r = captura_->carregar(*c); !r) return r;
  }
  if (auto p = d.find("serial"); p != d.end()) {
    if (auto r = serial_->carregar(*p); !r) return r;
  }
  return {};
}

std::expected<void, std::string> Maquina::carregar_arquivo(const std::filesystem::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return std::unexpected("Não foi possível ler a descrição da máquina: " + caminho.string());
  std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto v = json::ler(texto);
  if (!v) return std::unexpected("A descrição da máquina não é um JSON válido: " + caminho.string());
  return carregar(*v);
}

Sistema Maquina::sistema() const {
  Sistema s;
  s.relogio = relogio_;
  s.ambiente = ambiente_;
  s.arquivos = arquivos_;
  s.captura = captura_;
  s.serial = serial_;
  return s;
}

Sistema Maquina::sistema_sobre(const Sistema& nativo) const {
  Sistema s = sistema();
  s.relogio = nativo.relogio;
  s.ambiente = nativo.ambiente;
  s.arquivos = nativo.arquivos;
  s.captura = captura_->com_relogio(nativo.relogio);  // packets paced by the real clock
  s.serial = nativo.serial && !serial_->descrita() ? nativo.serial : serial_->com_relogio(nativo.relogio);
  return s;
}

}  // namespace plataforma::simulada
