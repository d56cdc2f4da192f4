#include "controlador/comandos.h"

#include <algorithm>
#include <array>
#include <limits>

#include "comum/numeros.h"
#include "config/configuracao.h"
#include "controlador/config.h"
#include "json/parametros.h"
#include "json/valores.h"
#include "macros/execucao.h"

namespace controlador {

namespace {

using json::Valor;

constexpr std::string_view valor_invalido = "Valor inválido.";
constexpr std::string_view booleano_invalido = "Booleano inválido.";
constexpr std::string_view canal_invalido = "Canal inválido.";
constexpr std::string_view banda_invalida = "Banda inválida.";
constexpr std::string_view perfil_invalido = "Perfil inválido.";
constexpr std::string_view acao_invalida = "Ação inválida.";
constexpr std::string_view tempo_invalido = "Tempo inválido.";
constexpr std::string_view identificador_invalido = "Identificador inválido.";
constexpr std::string_view equalizador_celular = "O equalizador ainda não pode ser controlado pelo celular.";
constexpr std::string_view nao_permitido = "Comando não permitido.";

constexpr std::array<std::string_view, 6> perfis_eq = {"Plano", "Jogo", "Música", "Cinema", "Voz", "Graves+"};

// The phone's media and volume keys.
struct TeclaCelular {
  std::string_view nome;
  uint32_t vk;
};
constexpr std::array<TeclaCelular, 7> teclas_celular = {{{"volume_up", 175},
                                                        {"volume_down", 174},
                                                        {"volume_mute", 173},
                                                        {"media_play_pause", 179},
                                                        {"media_next", 176},
                                                        {"media_previous", 177},
                                                        {"print", 44}}};

// A command whose operation the controller does not offer in this build:
// refused as any unknown name, after its parameters were checked.
RespostaComando indisponivel() { return erro_resposta(nao_permitido); }

template <typename T>
std::optional<RespostaComando> falha(const std::expected<T, std::string>& r) {
  if (r) return std::nullopt;
  return erro_resposta(r.error());
}

std::expected<uint32_t, std::string> param_processo(const Valor& params) {
  const Valor* v = json::membro(params, "processId");
  if (!v || !v->is_number_integer()) return std::unexpected(std::string(identificador_invalido));
  const uint64_t bits = v->is_number_unsigned() ? v->get<uint64_t>() : static_cast<uint64_t>(v->get<int64_t>());
  return static_cast<uint32_t>(bits);
}

RespostaComando comando_controlador(Controlador& c, const std::string& nome, const Valor& params) {
  if (nome == "mic_volume") {
    if (auto f = falha(param_fracao(params, "valor"))) return *f;
    return indisponivel();
  }
  if (nome == "eq_ganho") {
    const auto banda = json::texto_param(params, "banda");
    if (std::find(config::bandas_eq.begin(), config::bandas_eq.end(), banda) == config::bandas_eq.end())
      return erro_resposta(banda_invalida);
    if (!json::numero_finito(params, "valor")) return erro_resposta(valor_invalido);
    return indisponivel();
  }
  if (nome == "eq_perfil") {
    const auto perfil = json::texto_param(params, "nome");
    if (std::find(perfis_eq.begin(), perfis_eq.end(), perfil) == perfis_eq.end()) return erro_resposta(perfil_invalido);
    return indisponivel();
  }
  if (nome == "canal_volume") {
    if (auto f = falha(param_canal(c, params, "indice"))) return *f;
    if (auto f = falha(param_fracao(params, "valor"))) return *f;
    return indisponivel();
  }
  if (nome == "canal_mudo" || nome == "canal_alvo") {
    if (auto f = falha(param_canal(c, params, "indice"))) return *f;
    return indisponivel();
  }
  if (nome == "canal_trocar") {
    if (auto f = falha(param_canal(c, params, "de"))) return *f;
    if (auto f = falha(param_canal(c, params, "para"))) return *f;
    return indisponivel();
  }
  if (nome == "midia_comando") {
    const Valor* acao = json::membro(params, "acao");
    if (!acao || !acao->is_string() || (*acao != "anterior" && *acao != "tocar" && *acao != "proxima"))
      return erro_resposta(acao_invalida);
    return indisponivel();
  }
  if (nome == "midia_buscar") {
    const auto s = json::numero_finito(params, "segundos");
    if (!s || *s < 0) return erro_resposta(tempo_invalido);
    return indisponivel();
  }
  if (nome == "__mobile_confiaveis") {
    const Valor* lista = json::membro(params, "lista");
    c.config["mobile_confiaveis"] = lista && lista->is_array() ? *lista : Valor::array();
    salvar_config(c);
    return Valor::object();
  }
  return indisponivel();
}

bool comando_do_controlador(std::string_view nome) {
  constexpr std::array<std::string_view, 19> nomes = {
      "get_capa",  "get_capa_display", "get_state",   "get_pravex",   "get_display",   "get_icone",  "get_opcoes",
      "mic_mudo",  "mic_volume",       "eq_ligar",    "eq_ganho",     "eq_perfil",     "canal_volume", "canal_mudo",
      "canal_alvo", "canal_trocar",    "midia_comando", "midia_buscar", "__mobile_confiaveis"};
  return std::find(nomes.begin(), nomes.end(), nome) != nomes.end();
}

RespostaComando tecla_do_celular(Controlador& c, const TeclaCelular& t) {
  // The next and previous keys would first try a streaming site's episode
  // button; without that worker the key itself is the fallback.
  tocar_tecla(c, t.vk);
  return Valor::object();
}

RespostaComando setter_do_celular(Controlador& c, const std::string& nome, const Valor& params) {
  (void)c;
  if (nome == "set_master_volume") {
    if (auto f = falha(param_fracao(params, "value"))) return *f;
    return indisponivel();
  }
  if (nome == "set_app_volume" || nome == "set_app_mute") {
    if (auto f = falha(param_processo(params))) return *f;
    if (nome == "set_app_volume") {
      if (auto f = falha(param_fracao(params, "value"))) return *f;
    } else if (auto f = falha(param_booleano(params))) {
      return *f;
    }
    return indisponivel();
  }
  if (nome == "set_equalizer") return erro_resposta(equalizador_celular);
  // set_mic_volume and set_mic_mute test the microphone before their value.
  return indisponivel();
}

}  // namespace

RespostaComando erro_resposta(std::string_view texto) { return std::unexpected(std::string(texto)); }

std::expected<double, std::string> param_fracao(const Valor& params, std::string_view chave) {
  const auto x = json::numero_finito(params, chave);
  if (!x) return std::unexpected(std::string(valor_invalido));
  return std::clamp(*x, 0.0, 1.0);
}

std::expected<bool, std::string> param_booleano(const Valor& params) {
  const Valor* v = json::membro(params, "value");
  if (!v || !v->is_boolean()) return std::unexpected(std::string(booleano_invalido));
  return v->get<bool>();
}

std::expected<std::size_t, std::string> param_canal(const Controlador& c, const Valor& params, std::string_view chave) {
  const Valor* v = json::membro(params, chave);
  const auto invalido = std::unexpected(std::string(canal_invalido));
  if (!v || !v->is_number_integer()) return invalido;
  if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return invalido;
  const int64_t i = v->get<int64_t>();
  const int64_t ultimo = static_cast<int64_t>(canais_fixos - 1 + config::canais_extras(c.config).size());
  if (i < 0 || i > ultimo) return invalido;
  return static_cast<std::size_t>(i);
}

int32_t fracao_para_127(double fracao) { return numeros::arredondar_par_para<int32_t>(fracao * 127.0); }

void tocar_tecla(Controlador& c, uint32_t vk) { macros::tocar_tecla(*c.sistema.teclado, vk); }

RespostaComando despachar_comando(Controlador& c, const std::string& nome, const Valor& params) {
  if (comando_do_controlador(nome)) return comando_controlador(c, nome, params);
  for (const auto& t : teclas_celular)
    if (nome == t.nome) return tecla_do_celular(c, t);
  if (nome.starts_with("set_") &&
      (nome == "set_master_volume" || nome == "set_mic_volume" || nome == "set_mic_mute" || nome == "set_app_volume" ||
       nome == "set_app_mute" || nome == "set_equalizer"))
    return setter_do_celular(c, nome, params);
  return erro_resposta(nao_permitido);
}

}  // namespace controlador
