/*
 * Runs named commands with JSON parameters by looking the name up in a fixed table; a name outside
 * it is refused. Handlers return either a JSON value or an error text, and those that need a
 * channel, a number or a switch check it before changing the controller. Channel, equalizer and
 * media commands go through the controller's functions and answer with the general state. The
 * "set_" volume and mute commands write to the audio engine directly, then read the channels back
 * and answer with the phone's state.
 */
#include "nucleo/controlador/comandos.h"

#include <algorithm>
#include <array>
#include <limits>

#include "nucleo/apps/escolha.h"
#include "nucleo/apps/icones.h"
#include "nucleo/apps/nomes.h"
#include "nucleo/audio/motor.h"
#include "nucleo/capa/respostas.h"
#include "nucleo/comum/base64.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/imagem/redimensionar.h"
#include "nucleo/json/parametros.h"
#include "nucleo/json/valores.h"
#include "nucleo/macros/execucao.h"
#include "nucleo/midia/estado.h"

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
constexpr std::string_view player_sem_busca = "Este player não deixa mudar o tempo.";
constexpr std::string_view sem_microfone = "Nenhum microfone encontrado.";
constexpr std::string_view sem_saida = "Nenhuma saída de som encontrada.";
constexpr std::string_view sem_sessao =
    "Sessão de áudio do aplicativo não encontrada. Verifique se ele está reproduzindo áudio.";
constexpr std::string_view equalizador_celular = "O equalizador ainda não pode ser controlado pelo celular.";
constexpr std::string_view nao_permitido = "Comando não permitido.";

// The accepted profile names, compared exactly, capitals and accents included.
constexpr std::array<std::string_view, 6> perfis_eq = {"Plano", "Jogo", "Música", "Cinema", "Voz", "Graves+"};

// The phone's media and volume keys.
struct TeclaCelular {
  // The name is the command the phone sends and vk the Windows virtual-key code it presses.
  std::string_view nome;
  uint32_t vk;
};
// The position in this list is the template argument of cmd_tecla, so a new key needs a row in
// tabela_comandos at the matching place.
constexpr std::array<TeclaCelular, 7> teclas_celular = {{{"volume_up", 175},
                                                         {"volume_down", 174},
                                                         {"volume_mute", 173},
                                                         {"media_play_pause", 179},
                                                         {"media_next", 176},
                                                         {"media_previous", 177},
                                                         {"print", 44}}};

constexpr uint32_t tamanho_icone = 64;
// Passed along with a volume when the mute is to stay as it is.
constexpr audio::Mudo mudo_inalterado = audio::Mudo::desconhecido;

// Takes JSON integers only: 12 is accepted, while 12.0 and "12" are refused.
std::expected<uint32_t, std::string> param_processo(const Valor& params) {
  const Valor* v = json::membro(params, "processId");
  if (!v || !v->is_number_integer()) return std::unexpected(std::string(identificador_invalido));
  // Signed and unsigned JSON integers are stored apart, so each is read with its own type before
  // the low 32 bits are kept.
  const uint64_t bits = v->is_number_unsigned() ? v->get<uint64_t>() : static_cast<uint64_t>(v->get<int64_t>());
  return static_cast<uint32_t>(bits);
}

RespostaComando geral(Controlador& c) { return estado_geral(c, false); }

std::vector<apps::EntradaAlvo> opcoes(Controlador& c) { return listar_alvos(c).entradas; }

// A step that fails, from finding the executable to encoding the image, leaves png empty. The
// answer is still a success and names the target, so the caller can match it to its request.
Valor icone(Controlador& c, const std::string& alvo) {
  std::string png;
  if (auto caminho = apps::caminho_exe_alvo(mapas_apps(c), c.motor, alvo))
    if (auto img = apps::icone_exe(c.sistema, *caminho, tamanho_icone, imagem::redimensionar))
      if (auto bytes = apps::codificar_png(*img)) png = base64::codificar(*bytes);
  return Valor{{"alvo", alvo}, {"png", png}};
}

void comando_midia(Controlador& c, const std::string& acao) {
  auto& relogio = *c.sistema.relogio;
  // Without a media module or a session there is no snapshot, and the command goes out with an
  // empty application id.
  const auto foto = c.midia.midia ? midia::estado_atual(*c.midia.midia, relogio) : std::nullopt;
  // Play is noted on the current session before the command is sent, using the same snapshot that
  // names the application in it.
  if (acao == "tocar" && foto) midia::marcar_tocar_atual(*c.midia.midia, relogio, *foto);
  midia::ComandoMidia cmd = midia::ComandoPorNome{foto ? foto->app : std::string(), acao};
  // Play, and every action when there is no episode switcher, is sent straight away.
  if (acao == "tocar" || !c.troca_episodio) {
    (void)c.midia.comandos_midia.enviar(std::move(cmd));
    return;
  }
  // Previous and next go to the episode switcher, with the plain media command as a callback. The
  // callback owns copies of the sender and the command, so it does not refer to this call's locals
  // or to the controller.
  c.troca_episodio->pedir_troca_episodio(
      acao, [envio = c.midia.comandos_midia, cmd = std::move(cmd)] { (void)envio.enviar(cmd); });
}

RespostaComando capa_display(Controlador& c) {
  return capa::get_capa_display(c.sistema,
                                c.midia.midia ? midia::estado_atual(*c.midia.midia, *c.sistema.relogio) : std::nullopt,
                                c.capa_display);
}

RespostaComando canal_volume(Controlador& c, std::size_t indice, double fracao) {
  // From here on the value is on the pots' scale: a fraction of 0.5 becomes 64.
  const int32_t v = fracao_para_127(fracao);
  if (indice < canais_fixos) {
    // A fixed channel is only queued here, while the extra in the other branch is written at once.
    definir_pot(c, indice, v, agora_mono(*c.sistema.relogio));
    // definir_pot does not raise this flag itself, whereas the calls in the other branch do.
    c.alterado = true;
    c.pedido_mostrador.fixo = indice;
  } else {
    const std::size_t e = indice - canais_fixos;
    volume_extra_de_pot(c, e, v);
    mostrar_extra(c, e, true, std::clamp(v, 0, 127));
  }
  return geral(c);
}

RespostaComando canal_mudo_cmd(Controlador& c, std::size_t indice) {
  if (indice < canais_fixos) {
    alternar_mudo_canal(c, indice, true);
    c.pedido_mostrador.fixo = indice;
  } else {
    const std::size_t e = indice - canais_fixos;
    alternar_mudo_extra(c, e, true);
    // The toggle gives no volume back, so it is read for the display. When it cannot be read, the
    // display is told that there is no value instead of being shown 0.
    const auto v = audio::ler_volume_alvo(c.motor, resolver_leitura(alvo_extra(c, e)));
    mostrar_extra(c, e, v.has_value(), v.value_or(0));
  }
  return geral(c);
}

RespostaComando canal_alvo(Controlador& c, std::size_t indice, const std::string& alvo) {
  // Only a target offered in the current list may be set, so the list is built again for each
  // request. An entry without a value equals no text and cannot be chosen this way.
  const auto lista = opcoes(c);
  if (std::none_of(lista.begin(), lista.end(), [&](const auto& e) { return e.valor == alvo; }))
    return erro_resposta("Aplicativo inválido.");
  const auto lido = canais::ler_alvo(alvo);
  if (indice < canais_fixos)
    definir_alvo_canal(c, indice, lido);
  else
    definir_alvo_extra(c, indice - canais_fixos, lido);
  return geral(c);
}

RespostaComando cmd_get_capa(Controlador& c, const Valor&) {
  const auto e = c.midia.midia ? midia::estado_atual(*c.midia.midia, *c.sistema.relogio) : std::nullopt;
  // An answer already prepared for this cover's id is used first; otherwise the cover is made from
  // the snapshot, which may be empty.
  if (auto pronta = e ? c.capa_celular.pronta(e->capa_id) : std::nullopt) return std::move(*pronta);
  return capa::get_capa(e);
}

RespostaComando cmd_get_capa_display(Controlador& c, const Valor&) { return capa_display(c); }
RespostaComando cmd_get_state(Controlador& c, const Valor&) { return estado_celular(c); }
RespostaComando cmd_get_pravex(Controlador& c, const Valor&) { return geral(c); }
RespostaComando cmd_get_display(Controlador& c, const Valor&) { return estado_geral(c, true); }
RespostaComando cmd_get_icone(Controlador& c, const Valor& params) {
  return icone(c, json::texto_param(params, "alvo"));
}

// Entries without a value are sent with a null target and keep their label.
RespostaComando cmd_get_opcoes(Controlador& c, const Valor&) {
  Valor r = Valor::array();
  for (const auto& e : opcoes(c))
    r.push_back({{"alvo", e.valor ? Valor(*e.valor) : Valor(nullptr)}, {"nome", e.rotulo}});
  return Valor{{"opcoes", std::move(r)}};
}

RespostaComando cmd_mic_mudo(Controlador& c, const Valor&) {
  alternar_mudo_mic(c);
  return geral(c);
}

RespostaComando cmd_mic_volume(Controlador& c, const Valor& params) {
  auto f = param_fracao(params, "valor");
  if (!f) return erro_resposta(f.error());
  // The fraction passes through the 0..127 scale here, unlike in cmd_set_mic_volume, which hands
  // it to the endpoint unrounded.
  volume_mic_de_pot(c, fracao_para_127(*f));
  return geral(c);
}

RespostaComando cmd_eq_ligar(Controlador& c, const Valor&) {
  alternar_eq(c);
  return geral(c);
}

RespostaComando cmd_eq_ganho(Controlador& c, const Valor& params) {
  const auto banda = json::texto_param(params, "banda");
  // The band must be one of the configuration's own, so no unknown key reaches the equalizer
  // settings.
  if (std::find(config::bandas_eq.begin(), config::bandas_eq.end(), banda) == config::bandas_eq.end())
    return erro_resposta(banda_invalida);
  const auto valor = json::numero_finito(params, "valor");
  if (!valor) return erro_resposta(valor_invalido);
  definir_ganho_eq(c, banda, *valor);
  return geral(c);
}

RespostaComando cmd_eq_perfil(Controlador& c, const Valor& params) {
  const auto perfil = json::texto_param(params, "nome");
  if (std::find(perfis_eq.begin(), perfis_eq.end(), perfil) == perfis_eq.end()) return erro_resposta(perfil_invalido);
  aplicar_perfil_eq(c, perfil);
  return geral(c);
}

RespostaComando cmd_canal_volume(Controlador& c, const Valor& params) {
  // The position is checked before the value, so when both are wrong the answer speaks of the
  // channel.
  auto i = param_canal(c, params, "indice");
  if (!i) return erro_resposta(i.error());
  auto f = param_fracao(params, "valor");
  if (!f) return erro_resposta(f.error());
  return canal_volume(c, *i, *f);
}

RespostaComando cmd_canal_mudo(Controlador& c, const Valor& params) {
  auto i = param_canal(c, params, "indice");
  if (!i) return erro_resposta(i.error());
  return canal_mudo_cmd(c, *i);
}

RespostaComando cmd_canal_alvo(Controlador& c, const Valor& params) {
  auto i = param_canal(c, params, "indice");
  if (!i) return erro_resposta(i.error());
  return canal_alvo(c, *i, json::texto_param(params, "alvo"));
}

// Both positions are checked before anything moves, so a wrong second one leaves the first
// untouched. Two equal positions are accepted and change nothing.
RespostaComando cmd_canal_trocar(Controlador& c, const Valor& params) {
  auto de = param_canal(c, params, "de");
  if (!de) return erro_resposta(de.error());
  auto para = param_canal(c, params, "para");
  if (!para) return erro_resposta(para.error());
  mover_canal(c, *de, *para);
  return geral(c);
}

RespostaComando cmd_midia_comando(Controlador& c, const Valor& params) {
  const Valor* acao = json::membro(params, "acao");
  // The type is tested before the text, so a number or null is refused as an invalid action and
  // never reaches the conversion below.
  if (!acao || !acao->is_string() || (*acao != "anterior" && *acao != "tocar" && *acao != "proxima"))
    return erro_resposta(acao_invalida);
  comando_midia(c, acao->get<std::string>());
  return geral(c);
}

RespostaComando cmd_midia_buscar(Controlador& c, const Valor& params) {
  const auto s = json::numero_finito(params, "segundos");
  // Zero is valid and seeks to the start; negative, missing and non-finite times are refused.
  if (!s || *s < 0) return erro_resposta(tempo_invalido);
  if (!midia::buscar_posicao(c.midia, *c.sistema.relogio, *s)) return erro_resposta(player_sem_busca);
  return geral(c);
}

RespostaComando cmd_mobile_confiaveis(Controlador& c, const Valor& params) {
  const Valor* lista = json::membro(params, "lista");
  // The list given replaces the stored one as a whole; a missing value or one that is not an array
  // stores an empty list.
  config::definir_celulares_confiaveis(c.config, lista && lista->is_array() ? *lista : Valor::array());
  salvar_config(c);
  return Valor::object();
}

RespostaComando tecla_do_celular(Controlador& c, const TeclaCelular& t) {
  // The next and previous keys go to the episode switcher when there is one, with the key press as
  // a callback. The callback copies the keyboard pointer and the code and does not hold the
  // controller. The other keys are pressed at once.
  if ((t.nome == "media_next" || t.nome == "media_previous") && c.troca_episodio) {
    c.troca_episodio->pedir_troca_episodio(
        t.nome == "media_next" ? "proxima" : "anterior",
        [teclado = c.sistema.teclado, vk = t.vk] { macros::tocar_tecla(*teclado, vk); });
  } else {
    tocar_tecla(c, t.vk);
  }
  return Valor::object();
}

// Turns a position in teclas_celular into a plain function with the signature the table needs:
// cmd_tecla<4> presses media_next.
template <std::size_t I>
RespostaComando cmd_tecla(Controlador& c, const Valor&) {
  return tecla_do_celular(c, teclas_celular[I]);
}

// An endpoint whose mute state cannot be read counts as absent, the same test volume_mic_de_pot
// uses.
bool microfone_presente(const Controlador& c) {
  return audio::ler_volume_endpoint(c.motor.vol_entrada).mudo != audio::Mudo::desconhecido;
}

// Reading back first lets the answer and the pots show the new volume. Passing false keeps the
// phone's own change, say from 64 to 100, from being logged as one made outside the program.
RespostaComando depois_do_setter(Controlador& c) {
  atualizar_volumes(c, false);
  return estado_celular(c);
}

RespostaComando cmd_set_master_volume(Controlador& c, const Valor& params) {
  auto f = param_fracao(params, "value");
  if (!f) return erro_resposta(f.error());
  // The first flag picks the output instead of the microphone and the second asks for the volume
  // to be written.
  if (!audio::definir_endpoint(c.motor, false, true, static_cast<float>(*f), mudo_inalterado))
    return erro_resposta(sem_saida);
  return depois_do_setter(c);
}

RespostaComando cmd_set_mic_volume(Controlador& c, const Valor& params) {
  // The microphone is checked before the parameters, so its absence is reported even when the
  // value is wrong too.
  if (!microfone_presente(c)) return erro_resposta(sem_microfone);
  auto f = param_fracao(params, "value");
  if (!f) return erro_resposta(f.error());
  (void)audio::definir_endpoint(c.motor, true, true, static_cast<float>(*f), mudo_inalterado);
  return depois_do_setter(c);
}

RespostaComando cmd_set_mic_mute(Controlador& c, const Valor& params) {
  if (!microfone_presente(c)) return erro_resposta(sem_microfone);
  // Only the mute is written in this command: the volume flag below is false, so the 0.0 beside it
  // does not set the volume.
  auto b = param_booleano(params);
  if (!b) return erro_resposta(b.error());
  (void)audio::definir_endpoint(c.motor, true, false, 0.0f, *b ? audio::Mudo::sim : audio::Mudo::nao);
  return depois_do_setter(c);
}

RespostaComando cmd_set_app_volume(Controlador& c, const Valor& params) {
  auto pid = param_processo(params);
  if (!pid) return erro_resposta(pid.error());
  auto f = param_fracao(params, "value");
  if (!f) return erro_resposta(f.error());
  // The write goes by process id to the output sessions and leaves their mute alone. A false
  // result is reported as no session found.
  if (!audio::aplicar_sessoes_processo(c.motor.sessoes_saida, *c.sistema.processos, *pid, true, static_cast<float>(*f),
                                       mudo_inalterado))
    return erro_resposta(sem_sessao);
  return depois_do_setter(c);
}

RespostaComando cmd_set_app_mute(Controlador& c, const Valor& params) {
  auto pid = param_processo(params);
  if (!pid) return erro_resposta(pid.error());
  auto b = param_booleano(params);
  if (!b) return erro_resposta(b.error());
  // The counterpart of the volume command: the flag is false, so the mute changes and the 0.0 is
  // not applied.
  if (!audio::aplicar_sessoes_processo(c.motor.sessoes_saida, *c.sistema.processos, *pid, false, 0.0f,
                                       *b ? audio::Mudo::sim : audio::Mudo::nao))
    return erro_resposta(sem_sessao);
  return depois_do_setter(c);
}

// Keeping the name in the table gives the phone this specific answer instead of the general
// refusal for unknown names.
RespostaComando cmd_set_equalizer(Controlador&, const Valor&) { return erro_resposta(equalizador_celular); }

// Names and handlers side by side, so that no allowed name can lack its own
// handler; the key rows follow the order of teclas_celular.
constexpr auto tabela_comandos = std::to_array<Comando>({
    {"get_capa", cmd_get_capa},
    {"get_capa_display", cmd_get_capa_display},
    {"get_state", cmd_get_state},
    {"get_pravex", cmd_get_pravex},
    {"get_display", cmd_get_display},
    {"get_icone", cmd_get_icone},
    {"get_opcoes", cmd_get_opcoes},
    {"mic_mudo", cmd_mic_mudo},
    {"mic_volume", cmd_mic_volume},
    {"eq_ligar", cmd_eq_ligar},
    {"eq_ganho", cmd_eq_ganho},
    {"eq_perfil", cmd_eq_perfil},
    {"canal_volume", cmd_canal_volume},
    {"canal_mudo", cmd_canal_mudo},
    {"canal_alvo", cmd_canal_alvo},
    {"canal_trocar", cmd_canal_trocar},
    {"midia_comando", cmd_midia_comando},
    {"midia_buscar", cmd_midia_buscar},
    {"__mobile_confiaveis", cmd_mobile_confiaveis},
    {"volume_up", cmd_tecla<0>},
    {"volume_down", cmd_tecla<1>},
    {"volume_mute", cmd_tecla<2>},
    {"media_play_pause", cmd_tecla<3>},
    {"media_next", cmd_tecla<4>},
    {"media_previous", cmd_tecla<5>},
    {"print", cmd_tecla<6>},
    {"set_master_volume", cmd_set_master_volume},
    {"set_mic_volume", cmd_set_mic_volume},
    {"set_mic_mute", cmd_set_mic_mute},
    {"set_app_volume", cmd_set_app_volume},
    {"set_app_mute", cmd_set_app_mute},
    {"set_equalizer", cmd_set_equalizer},
});

// Finds the first key's row and compares the rows after it with teclas_celular one by one.
// Swapping two key rows, or putting another command between them, stops the build. If the first
// key is absent, the bounds test fails at once.
constexpr bool teclas_na_ordem() {
  std::size_t primeira = 0;
  while (primeira < tabela_comandos.size() && tabela_comandos[primeira].nome != teclas_celular[0].nome) ++primeira;
  for (std::size_t i = 0; i < teclas_celular.size(); ++i)
    if (primeira + i >= tabela_comandos.size() || tabela_comandos[primeira + i].nome != teclas_celular[i].nome)
      return false;
  return true;
}
static_assert(teclas_na_ordem(), "each key row must press its own key");

// despachar_comando stops at the first match, so a second row with the same name would never run.
constexpr bool nomes_unicos() {
  for (std::size_t i = 0; i < tabela_comandos.size(); ++i)
    for (std::size_t j = i + 1; j < tabela_comandos.size(); ++j)
      if (tabela_comandos[i].nome == tabela_comandos[j].nome) return false;
  return true;
}
static_assert(nomes_unicos());

}  // namespace

RespostaComando erro_resposta(std::string_view texto) { return std::unexpected(std::string(texto)); }

// A finite number outside the range is pulled in, not refused: 1.5 gives 1 and -0.2 gives 0. A
// missing or non-numeric value is an error.
std::expected<double, std::string> param_fracao(const Valor& params, std::string_view chave) {
  const auto x = json::numero_finito(params, chave);
  if (!x) return std::unexpected(std::string(valor_invalido));
  return std::clamp(*x, 0.0, 1.0);
}

// Only JSON true and false pass; 1 and "true" are refused.
std::expected<bool, std::string> param_booleano(const Valor& params) {
  const Valor* v = json::membro(params, "value");
  if (!v || !v->is_boolean()) return std::unexpected(std::string(booleano_invalido));
  return v->get<bool>();
}

std::expected<std::size_t, std::string> param_canal(const Controlador& c, const Valor& params, std::string_view chave) {
  const Valor* v = json::membro(params, chave);
  const auto invalido = std::unexpected(std::string(canal_invalido));
  if (!v || !v->is_number_integer()) return invalido;
  // An unsigned value above the int64 maximum is refused before the conversion, which could turn
  // it into a negative number.
  if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return invalido;
  const int64_t i = v->get<int64_t>();
  // With two extras the last valid position is 4 - 1 + 2 = 5, and with none it is 3. The count is
  // taken at each call, so a position that was valid can stop being so after an extra is removed.
  const int64_t ultimo = static_cast<int64_t>(canais_fixos - 1 + config::canais_extras(c.config).size());
  if (i < 0 || i > ultimo) return invalido;
  return static_cast<std::size_t>(i);
}

// Ties go to the even number: 0.5 gives 63.5 and so 64. The callers pass fractions already limited
// to 0..1, which keeps the result within 0..127.
int32_t fracao_para_127(double fracao) { return numeros::arredondar_par_para<int32_t>(fracao * 127.0); }

void tocar_tecla(Controlador& c, uint32_t vk) { macros::tocar_tecla(*c.sistema.teclado, vk); }

// The view is over a constant table and stays valid for the whole run.
std::span<const Comando> comandos() { return tabela_comandos; }

// The name must match exactly, and the handler runs before this returns, on the caller's thread.
RespostaComando despachar_comando(Controlador& c, const std::string& nome, const Valor& params) {
  for (const auto& cmd : tabela_comandos)
    if (cmd.nome == nome) return cmd.tratar(c, params);
  return erro_resposta(nao_permitido);
}

}  // namespace controlador
