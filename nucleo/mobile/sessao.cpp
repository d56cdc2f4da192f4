#include "mobile/sessao.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

#include "comum/utf.h"
#include "controlador/pedidos.h"
#include "erros/registro.h"
#include "json/valores.h"
#include "mobile/protocolo.h"
#include "mobile/servidor.h"

namespace mobile {

namespace {

constexpr std::size_t max_id = 64;
constexpr std::size_t max_nome = 60;
constexpr std::size_t bytes_token = 32;
constexpr uint32_t max_tentativas_pin = 3;
constexpr uint32_t max_chaves_recusadas = 19;  // above it only a pairing window keeps the service

constexpr std::string_view texto_grande = "mensagem grande demais";
constexpr std::string_view texto_proibido = "Comando não permitido.";
constexpr std::string_view texto_pin_errado = "PIN incorreto.";
constexpr std::string_view texto_procura_fechada = "Abra a procura no PRAVEX do PC.";
constexpr std::string_view texto_chave_recusada = "Digite o PIN de novo.";
constexpr std::string_view texto_pareado = "Dispositivo pareado.";
constexpr std::string_view texto_sem_token = "Não foi possível criar a chave do celular. Tente de novo.";

void anotar(const PonteCelular& p, std::string_view m) { erros::anotar(p.sistema, m); }

controlador::RespostaComando pedir(const PonteCelular& p, const std::string& nome, json::Valor params) {
  if (!p.comando) return std::unexpected(std::string(controlador::sem_resposta));
  return p.comando(nome, std::move(params));
}

class CanalSocket final : public CanalBytes {
 public:
  explicit CanalSocket(plataforma::ConexaoTcp& s) : s_(s) {}
  std::optional<std::size_t> ler(std::span<uint8_t> b) override {
    auto r = s_.ler(b);
    if (!r) return std::nullopt;
    return *r;
  }
  bool escrever(std::span<const uint8_t> d) override {
    while (!d.empty()) {
      auto r = s_.escrever(d);
      if (!r || *r == 0) return false;
      d = d.subspan(*r);
    }
    return true;
  }

 private:
  plataforma::ConexaoTcp& s_;
};

bool enviar_bytes(CanalBytes& c, std::string_view s) {
  return c.escrever({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

bool enviar_texto(CanalBytes& c, const json::Valor& mensagem) {
  return enviar_bytes(c, codificar_quadro(json::compacto(mensagem), 1));
}

// The locked half of closing the pairing window; true when the service must
// stop as well (no trusted phone keeps it, or too many unknown tokens came).
bool fechar_procura_travado(EstadoPonte& e) {
  e.prazo_procura.reset();
  e.pin.reset();
  return !(e.ligada && !e.confiaveis.empty()) || e.chaves_recusadas > max_chaves_recusadas;
}

void terminar_fechamento(const PonteCelular& p, bool parar_servico) {
  if (parar_servico) parar_descoberta(p);
  avisar(p);
}

enum class Seguir { sim, nao };

// The phone's "command": forwarded to the controller, answered by "result".
Seguir tratar_comando(const PonteCelular& p, CanalBytes& canal, const json::Valor& m) {
  const auto nome = texto_de(json::membro(m, "command"));
  json::Valor r{{"type", "result"}, {"command", nome}};
  // Internal commands such as "__mobile_confiaveis" stay out of the phone's reach.
  if (nome.starts_with("_")) {
    r["ok"] = false;
    r["message"] = texto_proibido;
  } else {
    auto v = pedir(p, nome, m);
    r["ok"] = v.has_value();
    if (v)
      r["data"] = std::move(*v);
    else
      r["message"] = v.error();
  }
  return enviar_texto(canal, r) ? Seguir::sim : Seguir::nao;
}

Seguir recusar(CanalBytes& canal, Conexao& c, json::Valor resposta) {
  c.autorizado = false;
  (void)enviar_texto(canal, resposta);
  return Seguir::nao;
}

// The phone's "pair": by stored token, or by the PIN of the open window.
Seguir tratar_par(const PonteCelular& p, plataforma::ConexaoTcp& socket, CanalBytes& canal, Conexao& c,
                  const json::Valor& m) {
  auto& e = *p.estado;
  c.id_celular = utf::prefixo_caracteres(texto_de(json::membro(m, "device")), max_id);
  const auto* token = json::membro(m, "token");
  std::optional<std::string> novo_token;

  if (!c.id_celular.empty() && token && token->is_string() && !token->get_ref<const std::string&>().empty()) {
    c.autorizado = token_confere(p, c.id_celular, token->get<std::string>());
    if (!c.autorizado) {
      uint32_t n;
      {
        std::lock_guard t(e.trava);
        n = ++e.chaves_recusadas;
      }
      anotar(p, fmt::format("[mobile] chave não reconhecida ({}) de {}", n, c.texto_par));
      return recusar(
          canal, c,
          {{"type", "pair_result"}, {"paired", false}, {"esquecido", true}, {"message", texto_chave_recusada}});
    }
  } else {
    // Window, attempt count, comparison and the count of a failure in one
    // critical section, before anything is sent: a phone that hangs up
    // right after a guess gets no extra tries.
    const auto agora = p.sistema.relogio->monotonico();
    bool aberta, confere, fechar = false, parar_servico = false;
    uint32_t n = 0;
    {
      std::lock_guard t(e.trava);
      aberta = procura_aberta(e, agora) && e.tentativas_pin < max_tentativas_pin;
      confere = aberta && pin_confere(m, e.pin);
      if (!confere) {
        n = ++e.tentativas_pin;
        if (n >= max_tentativas_pin) {
          fechar = true;
          parar_servico = fechar_procura_travado(e);
        }
      }
    }
    if (!confere) {
      anotar(p, fmt::format("[mobile] PIN incorreto ({}) de {}", n, c.texto_par));
      recusar(
          canal, c,
          {{"type", "pair_result"}, {"paired", false}, {"message", aberta ? texto_pin_errado : texto_procura_fechada}});
      if (fechar) terminar_fechamento(p, parar_servico);
      return Seguir::nao;
    }
    c.autorizado = true;
    if (!c.id_celular.empty()) {
      const auto nome = utf::prefixo_caracteres(texto_de(json::membro(m, "nome")), max_nome);
      novo_token = parear(p, c.id_celular, nome);
      if (!novo_token) {
        anotar(p, "[mobile] o gerador aleatório falhou; o celular não foi pareado");
        return recusar(canal, c, {{"type", "pair_result"}, {"paired", false}, {"message", texto_sem_token}});
      }
    }
  }

  json::Valor ok{{"type", "pair_result"}, {"paired", true}, {"message", texto_pareado}};
  if (novo_token) ok["token"] = *novo_token;
  if (!enviar_texto(canal, ok)) return Seguir::nao;

  // Registered as the connected phone; the previous one's connection ends.
  auto dup = socket.duplicar();
  if (!dup) return Seguir::nao;
  std::unique_ptr<plataforma::ConexaoTcp> anterior;
  {
    std::lock_guard t(e.trava);
    anterior = std::exchange(e.socket_celular, std::move(*dup));
    e.endereco_celular = c.par;
    e.celular_conectado = c.texto_par;
    if (c.sem_par) {
      --e.conexoes_sem_par;
      c.sem_par = false;
    }
  }
  if (anterior) anterior->encerrar();
  anterior.reset();
  fechar_procura(p);
  anotar(p, fmt::format("[mobile] celular conectado: {}", c.texto_par));

  auto estado = pedir(p, "get_state", json::Valor::object());
  json::Valor msg{{"type", "state"}, {"data", estado ? std::move(*estado) : json::Valor()}};
  return enviar_texto(canal, msg) ? Seguir::sim : Seguir::nao;
}

}  // namespace

std::expected<void, std::string> sessao_websocket(const PonteCelular& p, plataforma::ConexaoTcp& socket, Conexao& c) {
  CanalSocket canal(socket);
  (void)socket.definir_prazo_recepcao(p.opcoes.prazo_upgrade);
  const auto pedido = coletar_pedido(canal);
  if (!pedido) return {};
  const auto resposta = responder_upgrade(ler_pedido(*pedido));
  if (!enviar_bytes(canal, resposta.texto)) return std::unexpected("falha ao responder ao pedido de conexão");
  if (!resposta.aceito) return {};
  // From now on a read waits until the phone sends or the socket is closed.
  (void)socket.definir_prazo_recepcao(std::nullopt);

  std::string bruta;
  for (;;) {
    const auto fim = ler_mensagem(canal, bruta);
    if (fim == FimLeitura::grande_demais) return std::unexpected(std::string(texto_grande));
    if (fim != FimLeitura::mensagem) return {};
    const auto m = ler_json_mensagem(bruta);
    if (!m) continue;
    const auto& tipo = (*m)["type"].get_ref<const std::string&>();
    if (tipo == "command") {
      if (c.autorizado && tratar_comando(p, canal, *m) == Seguir::nao) return {};
    } else if (tipo == "forget") {
      if (!c.autorizado) continue;
      if (!c.id_celular.empty()) esquecer_celular(p, c.id_celular);
      return {};
    } else if (tipo == "pair") {
      if (tratar_par(p, socket, canal, c, *m) == Seguir::nao) return {};
    }
  }
}

bool token_confere(const PonteCelular& p, const std::string& id, const std::string& token) {
  const auto h = sha256_hex(token);
  std::lock_guard t(p.estado->trava);
  bool achou = false;
  for (const auto& c : p.estado->confiaveis)
    achou |= c.id == id && c.hash.size() == h.size() && CRYPTO_memcmp(c.hash.data(), h.data(), h.size()) == 0;
  return achou;
}

bool pin_confere(const json::Valor& m, const std::optional<std::string>& pin) {
  return pin && texto_de(json::membro(m, "pin")) == *pin;
}

void fechar_procura(const PonteCelular& p) {
  bool parar_servico;
  {
    std::lock_guard t(p.estado->trava);
    parar_servico = fechar_procura_travado(*p.estado);
  }
  terminar_fechamento(p, parar_servico);
}

std::optional<std::string> parear(const PonteCelular& p, const std::string& id, const std::string& nome) {
  const auto bytes = bytes_aleatorios(p, bytes_token);
  if (!bytes) return std::nullopt;
  auto token = base64_url(*bytes);
  const auto hash = sha256_hex(token);
  {
    std::lock_guard t(p.estado->trava);
    auto& l = p.estado->confiaveis;
    std::erase_if(l, [&](const CelularConfiavel& c) { return c.id == id; });
    l.push_back({id, hash, json::Valor(nome)});
    if (l.size() > max_confiaveis) l.erase(l.begin(), l.end() - max_confiaveis);
  }
  salvar_confiaveis(p);
  return token;
}

void esquecer_celular(const PonteCelular& p, const std::string& id) {
  std::size_t removidos;
  {
    std::lock_guard t(p.estado->trava);
    removidos = std::erase_if(p.estado->confiaveis, [&](const CelularConfiavel& c) { return c.id == id; });
  }
  if (removidos == 0) return;
  salvar_confiaveis(p);
  anotar(p, "[mobile] celular esquecido (desconectou pelo celular)");
}

void salvar_confiaveis(const PonteCelular& p) {
  json::Valor lista = json::Valor::array();
  for (auto& c : lista_confiaveis(p)) lista.push_back(std::move(c));
  auto r = pedir(p, "__mobile_confiaveis", json::Valor{{"lista", std::move(lista)}});
  if (!r) anotar(p, fmt::format("[mobile] não guardou os celulares: {}", r.error()));
}

}  // namespace mobile
