#include "nucleo/controlador/eventos.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "nucleo/comum/caminho.h"
#include "nucleo/comum/utf.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/alertas.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/midi_entrada.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/versao.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/estado.h"

namespace controlador {

namespace {

// Automatic retries after a failed check: ten in a row, one minute apart.
constexpr uint32_t max_tentativas_atualizacao = 10;
constexpr uint64_t atraso_nova_tentativa_ms = 60'000;
constexpr std::string_view parametros_instalador = "/SILENT /SUPPRESSMSGBOXES /NORESTART /SP-";
constexpr int mostrar_normal = 1;  // SW_SHOWNORMAL
constexpr int64_t acesso_negado = 5;

void ui(Controlador& c, TipoEventoUi tipo, std::string texto = {}, std::string titulo = {}) {
  EventoUi e;
  e.tipo = tipo;
  e.texto = std::move(texto);
  e.titulo = std::move(titulo);
  c.fila_ui.push_back(std::move(e));
}

// A meter's stream opens at its first read and sends its first value a few
// tens of milliseconds later. The window reads again in 33 ms, but the phone
// reads its state every few seconds and would show silence while a tone
// plays: its state waits for the value, polled at this pace and never longer
// than the bound after the request came.
constexpr uint64_t passo_espera_medidores_ms = 10;
constexpr uint64_t max_espera_medidores_ms = 80;

void responder(Controlador& c, evento::Comando& cmd, plataforma::Instante chegou) {
  // A cover is decoded and scaled on the cover's worker, which answers the
  // requester itself: a hostile picture cannot stall this thread.
  if (cmd.pedido.nome == "get_capa") {
    c.capa_celular.pedir(c.midia.midia ? midia::estado_atual(*c.midia.midia, *c.sistema.relogio) : std::nullopt,
                         [resposta = cmd.pedido.resposta](json::Valor v) { (void)resposta.enviar(std::move(v)); });
    return;
  }
  c.medidores.leitura_pendente = false;
  auto r = despachar_comando(c, cmd.pedido.nome, cmd.pedido.params);
  // Only a read may run again: a setter's reply must not repeat the setter.
  if (std::exchange(c.medidores.leitura_pendente, false) && cmd.pedido.nome == "get_state" &&
      c.sistema.relogio->monotonico() < somar_ms(chegou, max_espera_medidores_ms)) {
    if (c.medidores.adiados.empty()) agendar(c, passo_espera_medidores_ms, TipoTarefa::responder_adiados);
    c.medidores.adiados.emplace_back(std::move(cmd), chegou);
    return;
  }
  if (!r && r.error().empty()) r = std::unexpected(std::string("Falha no comando."));
  // A requester that gave up has dropped its receiver: the reply is lost.
  (void)cmd.pedido.resposta.enviar(std::move(r));
}

void botao_barra(Controlador& c, const std::string& texto) {
  if (texto == "microfone") {
    alternar_mudo_mic(c);
    return;
  }
  const auto snapshot = midia::estado_atual(*c.midia.midia, *c.sistema.relogio);
  if (texto == "tocar" && snapshot) midia::marcar_tocar_atual(*c.midia.midia, *c.sistema.relogio, *snapshot);
  ComandoMidiaBotao cmd{c.midia.comandos_midia, snapshot ? std::optional(snapshot->app) : std::nullopt, texto};
  if ((texto == "anterior" || texto == "proxima") && c.troca_episodio) {
    c.troca_episodio->pedir_troca_episodio(texto,
                                           [cmd = std::move(cmd)]() mutable { enviar_comando_midia(std::move(cmd)); });
  } else {
    enviar_comando_midia(std::move(cmd));
  }
  c.alterado = true;
}

void status_display(Controlador& c) {
  json::Valor copia;
  {
    auto& e = *c.display_usb.estado;
    std::lock_guard g(e.trava);
    copia = e.status.is_object() ? e.status : json::Valor::object();
    copia["ultima"] = e.porta_lembrada;
  }
  const auto* status = json::membro(copia, "status");
  const auto* porta = json::membro(copia, "porta");
  if (status && *status == "conectado" && porta && porta->is_string() &&
      !porta->get_ref<const std::string&>().empty()) {
    auto& d = config::display_mut(c.config);
    const auto* ultima = json::membro(d, "ultima");
    if (!ultima || *ultima != *porta) {
      d["ultima"] = *porta;
      salvar_config(c);
    }
  }
  c.alterado = true;
}

// A version is newer when its numbers compare greater, element by element,
// a longer list winning a common prefix.
bool mais_nova(std::string_view publicada, std::string_view instalada) {
  return numeros_versao(publicada) > numeros_versao(instalada);
}

void verificacao_concluida(Controlador& c, const json::Valor& manifesto, bool manual) {
  const auto* v = json::membro(manifesto, "versao");
  const std::string publicada = !v || v->is_null() ? "0"
                                : v->is_string()   ? v->get<std::string>()
                                                   : json::texto_valor(v);
  c.atualizador.tentativas_atualizacao = 0;
  erros::anotar(c.sistema, fmt::format("[att] verificado: publicada {}, instalada {}", publicada, c.versao));
  const auto* url = json::membro(manifesto, "url");
  const bool tem_url = url && url->is_string() && !url->get_ref<const std::string&>().empty();
  if (mais_nova(publicada, c.versao) && tem_url) {
    const auto* sha = json::membro(manifesto, "sha256");
    const auto* notas = json::membro(manifesto, "notas");
    c.atualizador.atualizacao =
        json::Valor{{"estado", "disponivel"},
                    {"versao", publicada},
                    {"url", *url},
                    {"sha256", sha && sha->is_string() ? utf::minusculas(sha->get<std::string>()) : ""},
                    {"notas", notas ? *notas : json::Valor()}};
    const bool notas_texto = notas && notas->is_string() && !notas->get_ref<const std::string&>().empty();
    adicionar_alerta(c, "atualizacao", "atualizacao", fmt::format("Nova versão {} disponível", texto_versao(publicada)),
                     notas_texto ? notas->get<std::string>() : "Uma nova versão do PRAVEX está pronta para instalar.",
                     "atualizar", "Ver atualização");
    if (!manual && !c.atualizador.aviso_atualizacao_mostrado) {
      c.atualizador.aviso_atualizacao_mostrado = true;
      ui(c, TipoEventoUi::notificacao,
         fmt::format("Nova versão {} disponível. Abra Configurações para atualizar.", texto_versao(publicada)),
         "PRAVEX");
    }
  } else {
    c.atualizador.atualizacao = json::Valor{{"estado", "atual"}};
    remover_alerta(c, "atualizacao");
  }
  c.alterado = true;
}

void verificacao_falhou(Controlador& c, const std::string& erro, bool manual) {
  c.atualizador.atualizacao =
      json::Valor{{"estado", "erro"}, {"erro", manual ? erro : std::string("Não foi possível verificar agora.")}};
  erros::anotar(c.sistema, fmt::format("[att] falhou: {}", erro));
  if (!manual && c.atualizador.tentativas_atualizacao < max_tentativas_atualizacao) {
    ++c.atualizador.tentativas_atualizacao;
    agendar(c, atraso_nova_tentativa_ms, TipoTarefa::verificar_atualizacao, 0);
  }
  c.alterado = true;
}

// A folder goes into the installer's command line only when it cannot end
// the quoted argument or smuggle in another one.
bool pasta_segura(std::string_view pasta) {
  return std::none_of(pasta.begin(), pasta.end(),
                      [](char ch) { return ch == '"' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; });
}

// The installer did not start: back to "disponivel", the message and the
// folder with the file in it.
void instalador_falhou(Controlador& c, const std::string& instalador, int64_t resultado) {
  erros::anotar(c.sistema, fmt::format("abrir instalador: código {}", resultado));
  c.atualizador.atualizacao["estado"] = "disponivel";
  const bool existe = c.sistema.arquivos->existe(instalador);
  std::string mensagem;
  if (!existe)
    mensagem =
        "O instalador da atualização sumiu logo depois de baixar.\n\nQuase sempre é o antivírus apagando o arquivo. "
        "Adicione a pasta abaixo às exceções do antivírus e tente de novo:\n" +
        caminho::pasta(instalador);
  else if (resultado == acesso_negado)
    mensagem = c.sistema.textos->instalador_bloqueado;
  else
    mensagem = fmt::format(
        "Não consegui abrir o instalador da atualização (código {}).\n\nVou abrir a pasta: dê dois cliques em "
        "PRAVEX-Setup para atualizar à mão.",
        resultado);
  ui(c, TipoEventoUi::mensagem_erro, std::move(mensagem));
  if (existe && c.sistema.shell) (void)c.sistema.shell->iniciar_processo("explorer", {"/select," + instalador});
  c.alterado = true;
}

// A download that is not a Windows installer: a program of the system is
// started as it is, and the program quits for it to replace it; any other
// file (a package, say) goes to the desktop's handler and the program goes
// on, since nothing says that file will replace it.
void instalar_baixado(Controlador& c, plataforma::Shell& shell, const std::string& arquivo) {
  const bool programa = shell.preparar_programa(arquivo);
  const int64_t resultado = shell.executar("open", arquivo, std::nullopt, std::nullopt, mostrar_normal);
  if (resultado <= 32) return instalador_falhou(c, arquivo, resultado);
  if (programa) return ui(c, TipoEventoUi::sair);
  c.atualizador.atualizacao["estado"] = "disponivel";
  c.alterado = true;
}

void instalar(Controlador& c, const std::string& instalador) {
  c.atualizador.atualizacao["estado"] = "instalando";
  const auto* notas = json::membro(c.atualizador.atualizacao, "notas");
  config::definir_ajuste(c.config, &config::Ajustes::novidades,
                         notas && notas->is_string() ? notas->get<std::string>() : "");
  salvar_config(c);
  if (c.sistema.shell && !c.sistema.shell->instalador_windows())
    return instalar_baixado(c, *c.sistema.shell, instalador);

  std::string parametros(parametros_instalador);
  std::string verbo = "open";
  bool recusada = false;
  const auto com_pasta = [&](const std::string& pasta, std::string_view sufixo) {
    if (!pasta_segura(pasta)) {
      recusada = true;
      return;
    }
    parametros += fmt::format(" /DIR=\"{}\" {}", pasta, sufixo);
  };
  if (auto p = c.acoes.pasta_instalacao(c)) {
    com_pasta(p->pasta, p->todos_usuarios ? "/ALLUSERS" : "/CURRENTUSER");
    if (p->todos_usuarios) verbo = "runas";
  } else if (auto exe = c.acoes.pasta_executavel(c)) {
    com_pasta(*exe, "/CURRENTUSER");
  }

  int64_t resultado = 0;
  if (!recusada && c.sistema.shell)
    resultado = c.sistema.shell->executar(verbo, instalador, parametros, std::nullopt, mostrar_normal);
  if (resultado > 32) {
    ui(c, TipoEventoUi::sair);
    return;
  }
  instalador_falhou(c, instalador, resultado);
}

}  // namespace

void enviar_comando_midia(ComandoMidiaBotao comando) {
  (void)comando.comandos.enviar(midia::ComandoPorNome{comando.app.value_or(""), comando.texto});
}

void responder_adiados(Controlador& c) {
  for (auto& [cmd, chegou] : std::exchange(c.medidores.adiados, {})) responder(c, cmd, chegou);
}

void tratar_evento(Controlador& c, EventoControlador e) {
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, evento::Comando>) {
          responder(c, v, c.sistema.relogio->monotonico());
        } else if constexpr (std::is_same_v<T, evento::DadosMidi>) {
          dados_midi(c, v.status, v.dado1, v.dado2);
        } else if constexpr (std::is_same_v<T, evento::MidiConectado>) {
          midi_conectado(c);
        } else if constexpr (std::is_same_v<T, evento::ExecutarMacro>) {
          executar_macro(c, v.id);
        } else if constexpr (std::is_same_v<T, evento::AtalhoPrincipal>) {
          ui(c, TipoEventoUi::alternar);
        } else if constexpr (std::is_same_v<T, evento::AtalhoWidget>) {
          ui(c, TipoEventoUi::alternar_widget);
        } else if constexpr (std::is_same_v<T, evento::BotaoBarra>) {
          botao_barra(c, v.texto);
        } else if constexpr (std::is_same_v<T, evento::Atualizar>) {
          c.alterado = true;
        } else if constexpr (std::is_same_v<T, evento::StatusDisplay>) {
          status_display(c);
        } else if constexpr (std::is_same_v<T, evento::VerificacaoConcluida>) {
          verificacao_concluida(c, v.manifesto, v.manual);
        } else if constexpr (std::is_same_v<T, evento::VerificacaoFalhou>) {
          verificacao_falhou(c, v.erro, v.manual);
        } else if constexpr (std::is_same_v<T, evento::DownloadProgresso>) {
          if (const auto* s = json::membro(c.atualizador.atualizacao, "estado"); s && *s == "baixando") {
            c.atualizador.atualizacao["progresso"] = v.percentual;
            c.alterado = true;
          }
        } else if constexpr (std::is_same_v<T, evento::DownloadConcluido>) {
          instalar(c, v.caminho);
        } else if constexpr (std::is_same_v<T, evento::DownloadFalhou>) {
          c.atualizador.atualizacao["estado"] = "disponivel";
          ui(c, TipoEventoUi::mensagem_erro, v.erro);
          c.alterado = true;
        } else if constexpr (std::is_same_v<T, evento::Mostrar>) {
          ui(c, TipoEventoUi::mostrar);
        } else if constexpr (std::is_same_v<T, evento::Sair>) {
          ui(c, TipoEventoUi::sair);
        }
      },
      e);
}

}  // namespace controlador
