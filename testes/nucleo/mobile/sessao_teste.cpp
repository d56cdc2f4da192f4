#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "apoio_ponte.h"
#include "nucleo/mobile/sessao.h"

namespace {

using namespace apoio;

class Sessao : public PonteTeste {
 protected:
  void SetUp() override {
    PonteTeste::SetUp();
    mobile::abrir_procura(ponte);
    ASSERT_TRUE(ativa());
  }

  std::unique_ptr<ClienteCru> conectar() {
    auto c = std::make_unique<ClienteCru>(*sistema.rede, porta_tcp);
    EXPECT_TRUE(c->abrir());
    return c;
  }

  // Pairs by PIN; the pairing reply (the state message is read as well).
  Valor parear(ClienteCru& c, Valor extra = Valor::object()) {
    Valor m{{"type", "pair"}, {"pin", pin()}};
    m.update(extra);
    c.enviar_json(m);
    auto r = c.ler_json();
    if (!r) return nullptr;
    if (r->value("paired", false)) {
      EXPECT_EQ(c.ler_json()->at("type"), "state");
    }
    return *r;
  }

  std::vector<std::string> ids() {
    std::vector<std::string> r;
    for (const auto& e : mobile::lista_confiaveis(ponte)) r.push_back(e.at("id"));
    return r;
  }

  // Sends a ping and reads until its pong: the frames the bridge sent before it.
  std::vector<ClienteCru::Quadro> ate_o_pong(ClienteCru& c) {
    c.enviar(ClienteCru::quadro("marca", 9));
    std::vector<ClienteCru::Quadro> r;
    while (auto q = c.ler_quadro()) {
      if (q->opcode == 10 && q->carga == "marca") return r;
      r.push_back(*q);
    }
    ADD_FAILURE() << "sem pong";
    return r;
  }

  // Runs a phone script of the fixtures with a port and the PIN; what it
  // printed, or nothing (and a failure) when it did not end well.
  std::optional<std::string> rodar_python(const char* script, uint16_t porta) {
    return rodar_python(script, fmt::format("{} {}", porta, pin()));
  }
  std::optional<std::string> rodar_python(const char* script, const std::string& argumentos) {
    const auto comando = fmt::format("/usr/bin/python3 {}/{} {} 2>&1", PRAVEX_FIXTURES, script, argumentos);
    FILE* f = popen(comando.c_str(), "r");
    if (!f) {
      ADD_FAILURE() << comando;
      return std::nullopt;
    }
    std::string saida;
    char b[4096];
    while (auto n = fread(b, 1, sizeof b, f)) saida.append(b, n);
    if (pclose(f) != 0) {
      ADD_FAILURE() << saida;
      return std::nullopt;
    }
    return saida;
  }
};

TEST_F(Sessao, PedidosDeUpgradeRecusados) {
  struct Caso {
    std::string pedido;
    std::string resposta;  // "" : none at all
  };
  const Caso casos[] = {
      {ClienteCru::pedido("", false), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"},
      {ClienteCru::pedido("Origin: http://pagina.exemplo\r\n"), "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"},
      {std::string(9000, 'a'), ""},
  };
  for (const auto& caso : casos) {
    ClienteCru c(*sistema.rede, porta_tcp);
    c.enviar(caso.pedido);
    EXPECT_EQ(c.resposta_http(), caso.resposta);
    EXPECT_TRUE(c.fechada());
  }
}

// The Origin a mobile framework sends names the address and port the phone
// connected to: the bridge's own, as its socket sees it.
TEST_F(Sessao, OrigemDoProprioServidor) {
  struct Caso {
    std::string origem;
    bool aceita;
  };
  const Caso casos[] = {
      {fmt::format("http://127.0.0.1:{}", porta_tcp), true},
      {fmt::format("ws://127.0.0.1:{}", porta_tcp), true},
      {fmt::format("http://127.0.0.2:{}", porta_tcp), false},
      {fmt::format("http://localhost:{}", porta_tcp), false},
      {fmt::format("http://127.0.0.1:{}", porta_tcp + 1), false},
  };
  for (const auto& caso : casos) {
    ClienteCru c(*sistema.rede, porta_tcp);
    c.enviar(ClienteCru::pedido("Origin: " + caso.origem + "\r\n"));
    EXPECT_EQ(c.resposta_http().starts_with("HTTP/1.1 101"), caso.aceita) << caso.origem;
  }
}

TEST_F(Sessao, CelularCaladoNoUpgradeEhDesligado) {
  ponte.opcoes.prazo_sem_par = 200ms;  // the threads copy the handle when they start
  mobile::parar(ponte);
  ASSERT_TRUE(esperar_ate([&] { return ponte.estado.use_count() == 1; }));
  mobile::abrir_procura(ponte);
  ClienteCru c(*sistema.rede, porta_tcp);
  c.enviar("GET / HTTP/1.1\r\n");
  EXPECT_TRUE(c.fechada());
}

TEST_F(Sessao, PrazoUnicoDesdeOAceiteAtePareamento) {
  ponte.opcoes.prazo_sem_par = 400ms;
  mobile::parar(ponte);
  ASSERT_TRUE(esperar_ate([&] { return ponte.estado.use_count() == 1; }));
  mobile::abrir_procura(ponte);
  // Bytes that keep coming do not push the deadline back, before the upgrade
  // or after it.
  struct Caso {
    const char* nome;
    bool upgrade;
  };
  for (const auto& caso : {Caso{"gotejando o pedido", false}, Caso{"com pings, sem par", true}}) {
    ClienteCru c(*sistema.rede, porta_tcp);
    if (caso.upgrade) {
      ASSERT_TRUE(c.abrir());
    }
    const auto inicio = std::chrono::steady_clock::now();
    std::atomic<bool> fim{false};
    std::thread gotejar([&] {
      const auto pedido = ClienteCru::pedido();
      for (std::size_t k = 0; !fim && k < 60; ++k) {
        c.enviar(caso.upgrade ? ClienteCru::quadro("p", 9) : pedido.substr(k % 20, 1));
        std::this_thread::sleep_for(50ms);
      }
    });
    EXPECT_TRUE(c.fechada()) << caso.nome;
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 1500ms) << caso.nome;
    fim = true;
    gotejar.join();
  }
  // Paired in time, a connection stays however long it is silent.
  auto c = conectar();
  ASSERT_EQ(parear(*c)["paired"], true);
  std::this_thread::sleep_for(800ms);
  c->enviar_json({{"type", "command"}, {"command", "tocar"}});
  auto r = c->ler_json();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("data"), (Valor{{"feito", "tocar"}}));
}

TEST_F(Sessao, MilComandosPorSegundoRespondidosEmMenosDe100ms) {
  auto c = conectar();
  ASSERT_EQ(parear(*c)["paired"], true);
  controle.demora_volume = 3ms;  // what a volume change costs the UI thread, about
  constexpr int total = 1000, marcas = 10;
  std::vector<std::chrono::steady_clock::time_point> enviada(marcas + 1);
  std::thread remetente([&] {
    auto proximo = std::chrono::steady_clock::now();
    for (int i = 0; i < total; ++i) {
      c->enviar_json({{"type", "command"}, {"command", "canal_volume"}, {"indice", i % 2}, {"valor", i / 1000.0}});
      if (i % (total / marcas) == 0) {
        enviada[i / (total / marcas)] = std::chrono::steady_clock::now();
        c->enviar_json({{"type", "command"}, {"command", "marca"}, {"n", i / (total / marcas)}});
      }
      proximo += 1ms;
      std::this_thread::sleep_until(proximo);
    }
    enviada[marcas] = std::chrono::steady_clock::now();
    c->enviar_json({{"type", "command"}, {"command", "marca"}, {"n", marcas}});
  });
  int volumes = 0, recebidas = 0;
  std::chrono::steady_clock::duration pior{};
  while (recebidas <= marcas) {
    auto r = c->ler_json();
    if (!r) break;
    if (r->at("command") == "canal_volume") ++volumes;
    if (r->at("command") != "marca") continue;
    const int n = r->at("data").at("n");
    pior = std::max(pior, std::chrono::steady_clock::now() - enviada[n]);
    ++recebidas;
  }
  remetente.join();
  EXPECT_EQ(recebidas, marcas + 1);
  EXPECT_LT(pior, 100ms) << std::chrono::duration_cast<std::chrono::milliseconds>(pior).count() << " ms";
  // Every command had its answer, and the newest value of each channel won.
  EXPECT_EQ(volumes, total);
  std::lock_guard g(controle.trava);
  std::map<int, double> ultimo;
  int chegaram = 0;
  for (const auto& [nome, params] : controle.pedidos)
    if (nome == "canal_volume") {
      ultimo[params.at("indice").get<int>()] = params.at("valor").get<double>();
      ++chegaram;
    }
  EXPECT_EQ(ultimo, (std::map<int, double>{{0, 998 / 1000.0}, {1, 999 / 1000.0}}));
  EXPECT_LT(chegaram, total / 2);
}

// Bursts of 200 mixed commands five times a second for 10 s: more than the
// queue holds at once. Every command gets its answer, the newest volume of
// each target is the one applied, and no answer waits 100 ms.
TEST_F(Sessao, CargaMistaSemRespostaPerdida) {
  auto c = conectar();
  ASSERT_EQ(parear(*c)["paired"], true);
  controle.demora_volume = 3ms;
  constexpr int rajadas = 50, por_rajada = 200;
  constexpr int total = rajadas * por_rajada, marcas = total * 2 / 5;
  std::vector<std::chrono::steady_clock::time_point> enviada(marcas);
  std::atomic<int> enviadas{0};
  std::thread remetente([&] {
    auto proximo = std::chrono::steady_clock::now();
    int marca = 0;
    for (int r = 0; r < rajadas; ++r) {
      std::string rajada;
      for (int i = 0; i < por_rajada; ++i) {
        const int k = r * por_rajada + i;
        Valor m{{"type", "command"}};
        switch (i % 5) {
          case 0:
          case 1:
            m.update({{"command", "canal_volume"}, {"indice", i % 5}, {"valor", k / double(total)}});
            break;
          case 2:
            m.update({{"command", "mic_volume"}, {"valor", k / double(total)}});
            break;
          default:
            m.update({{"command", "marca"}, {"n", marca}});
            enviada[marca++] = std::chrono::steady_clock::now();
        }
        rajada += ClienteCru::quadro(json::compacto(m), 1);
      }
      if (!c->enviar(rajada)) return;
      enviadas = (r + 1) * por_rajada;
      proximo += 200ms;
      std::this_thread::sleep_until(proximo);
    }
  });
  std::map<std::string, int> respostas;
  std::vector<std::chrono::steady_clock::duration> atrasos;
  int recebidas = 0;
  while (recebidas < total) {
    auto r = c->ler_json();
    if (!r) break;
    ++recebidas;
    ++respostas[r->at("command").get<std::string>()];
    if (r->at("command") == "marca")
      atrasos.push_back(std::chrono::steady_clock::now() - enviada[r->at("data").at("n")]);
  }
  remetente.join();
  EXPECT_EQ(respostas, (std::map<std::string, int>{
                           {"canal_volume", total * 2 / 5}, {"marca", marcas}, {"mic_volume", total / 5}}));
  ASSERT_EQ(atrasos.size(), std::size_t(marcas));
  std::sort(atrasos.begin(), atrasos.end());
  const auto p99 = atrasos[atrasos.size() * 99 / 100];
  EXPECT_LT(p99, 100ms) << std::chrono::duration_cast<std::chrono::milliseconds>(p99).count() << " ms";
  // The newest value of each target reached the controller.
  std::lock_guard g(controle.trava);
  std::map<std::string, double> ultimo;
  for (const auto& [nome, params] : controle.pedidos)
    if (nome == "canal_volume" || nome == "mic_volume")
      ultimo[nome + json::compacto(params.value("indice", Valor()))] = params.at("valor").get<double>();
  EXPECT_EQ(ultimo, (std::map<std::string, double>{{"canal_volume0", (total - 200 + 195) / double(total)},
                                                   {"canal_volume1", (total - 200 + 196) / double(total)},
                                                   {"mic_volumenull", (total - 200 + 197) / double(total)}}));
}

TEST_F(Sessao, DesligarDescartaOQueAindaEsperava) {
  auto c = conectar();
  ASSERT_EQ(parear(*c)["paired"], true);
  controle.demora_volume = 300ms;
  c->enviar_json({{"type", "command"}, {"command", "canal_volume"}, {"indice", 0}, {"valor", 0.5}});
  for (int i = 0; i < 5; ++i) c->enviar_json({{"type", "command"}, {"command", "canal_mudo"}, {"indice", 1}});
  ASSERT_TRUE(esperar_ate([&] {
    const auto n = controle.nomes();
    return std::find(n.begin(), n.end(), "canal_volume") != n.end();
  }));
  // Switched off while the controller is busy: nothing that waited runs.
  mobile::parar(ponte);
  EXPECT_TRUE(c->fechada());
  std::this_thread::sleep_for(500ms);
  const auto n = controle.nomes();
  EXPECT_EQ(std::count(n.begin(), n.end(), "canal_mudo"), 0);
}

TEST_F(Sessao, QuadrosNoFio) {
  auto c = conectar();
  ASSERT_EQ(parear(*c)["paired"], true);
  // A message of exactly 8192 bytes is served.
  Valor cmd{{"type", "command"}, {"command", "tocar"}, {"pad", ""}};
  cmd["pad"] = std::string(8192 - json::compacto(cmd).size(), 'x');
  ASSERT_EQ(json::compacto(cmd).size(), 8192u);
  c->enviar(ClienteCru::quadro(json::compacto(cmd), 1));
  auto r = c->ler_json();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("data"), (Valor{{"feito", "tocar"}}));
  // A Latin-1 byte in a text frame is replaced, and the command still runs.
  c->enviar(ClienteCru::quadro("{\"type\":\"command\",\"command\":\"tocar\",\"nome\":\"Jos\xE9\"}", 1));
  r = c->ler_json();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("ok"), true);
  {
    std::lock_guard g(controle.trava);
    EXPECT_EQ(controle.pedidos.back().second.at("nome"), "Jos\uFFFD");
  }
  // A ping gets a pong with the same payload.
  c->enviar(ClienteCru::quadro("eco", 9));
  auto q = c->ler_quadro();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->opcode, 10);
  EXPECT_EQ(q->carga, "eco");
  // The phone's close is answered with an empty close frame, whatever its
  // body: none, a code with a reason, one byte, a code no peer may send, a
  // reason that is not UTF-8.
  const std::string corpos[] = {"", std::string("\x03\xE8tchau", 7), "\x03", std::string("\x03\xED", 2),
                                std::string("\x03\xE8\xFF", 3)};
  mobile::abrir_procura(ponte);  // the pairing above closed the window
  for (const auto& corpo : corpos) {
    auto x = corpo.empty() ? std::move(c) : conectar();
    x->enviar(ClienteCru::quadro(corpo, 8));
    q = x->ler_quadro();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->opcode, 8);
    EXPECT_EQ(q->carga, "");
    EXPECT_TRUE(x->fechada());
  }

  std::string comprimento_64("\x81\xFF", 2);
  comprimento_64 += std::string("\x00\x00\x00\x01\x00\x00\x00\x00", 8);  // 4 GiB, nothing behind it
  const std::string grandes[] = {
      ClienteCru::quadro(std::string(8193, 'x'), 1),
      ClienteCru::quadro(std::string(5000, 'x'), 1, false) + ClienteCru::quadro(std::string(3193, 'x'), 0),
      comprimento_64,
  };
  for (const auto& g : grandes) {
    auto x = conectar();
    x->enviar(g);
    EXPECT_TRUE(x->fechada());
  }
}

TEST_F(Sessao, ComandosDepoisDoPareamento) {
  auto c = conectar();
  c->enviar_json({{"type", "command"}, {"command", "tocar"}});
  c->enviar_json({{"type", "forget"}});
  c->enviar(ClienteCru::quadro("não é json", 1));
  EXPECT_TRUE(ate_o_pong(*c).empty());  // nothing answered before pairing
  EXPECT_TRUE(controle.nomes().empty());

  ASSERT_EQ(parear(*c, {{"device", "moto"}})["paired"], true);
  struct Caso {
    Valor comando;
    Valor resposta;
  };
  const Caso casos[] = {
      {{{"type", "command"}, {"command", "canal_volume"}, {"indice", 2}, {"valor", 90}},
       {{"type", "result"}, {"ok", true}, {"command", "canal_volume"}, {"data", {{"feito", "canal_volume"}}}}},
      {{{"type", "command"}, {"command", "falha"}},
       {{"type", "result"}, {"ok", false}, {"command", "falha"}, {"message", "Falhou."}}},
      {{{"type", "command"}, {"command", "__mobile_confiaveis"}, {"lista", Valor::array()}},
       {{"type", "result"}, {"ok", false}, {"command", "__mobile_confiaveis"}, {"message", "Comando não permitido."}}},
      {{{"type", "command"}, {"command", 7}},
       {{"type", "result"}, {"ok", true}, {"command", "7"}, {"data", {{"feito", "7"}}}}},
  };
  for (const auto& caso : casos) {
    c->enviar_json(caso.comando);
    EXPECT_EQ(c->ler_json(), caso.resposta) << json::compacto(caso.comando);
  }
  // Messages in one write, and one message a byte at a time, each answered
  // once and in order.
  std::string juntos;
  for (const auto& caso : casos) juntos += ClienteCru::quadro(json::compacto(caso.comando), 1);
  c->enviar(juntos);
  for (const auto& caso : casos) EXPECT_EQ(c->ler_json(), caso.resposta) << "juntos: " << json::compacto(caso.comando);
  for (const char b : ClienteCru::quadro(json::compacto(casos[0].comando), 1)) c->enviar(std::string(1, b));
  EXPECT_EQ(c->ler_json(), casos[0].resposta);
  // The whole message goes as the parameters; "_" names never reach the controller.
  std::lock_guard g(controle.trava);
  std::vector<std::string> nomes;
  for (auto& [n, p] : controle.pedidos) nomes.push_back(n);
  EXPECT_EQ(nomes, (std::vector<std::string>{"__mobile_confiaveis", "get_state", "canal_volume", "falha", "7",
                                             "canal_volume", "falha", "7", "canal_volume"}));
  EXPECT_EQ(controle.pedidos[2].second, casos[0].comando);
}

TEST_F(Sessao, PareamentoPorPinGuardaOCelular) {
  std::string id_longo(70, 'i'), nome_longo, nome_cortado;
  for (int i = 0; i < 70; ++i) nome_longo += "ç";  // counted in characters, not bytes
  for (int i = 0; i < 60; ++i) nome_cortado += "ç";
  auto c = conectar();
  const auto r = parear(*c, {{"device", id_longo}, {"nome", nome_longo}});
  ASSERT_EQ(r["paired"], true);
  EXPECT_EQ(r["message"], "Dispositivo pareado.");
  const std::string token = r.at("token");
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  const auto lista = mobile::lista_confiaveis(ponte);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0],
            (Valor{{"id", id_longo.substr(0, 64)}, {"hash", mobile::sha256_hex(token)}, {"nome", nome_cortado}}));
  {
    std::lock_guard g(controle.trava);
    ASSERT_EQ(controle.listas_salvas.size(), 1u);
    EXPECT_EQ(controle.listas_salvas[0], Valor(lista));
  }
  // The window closed; the phone is the connected one; the log names it.
  EXPECT_TRUE(ler([](auto& e) { return !e.pin && !e.prazo_procura; }));
  const auto texto = mobile::texto_estado(ponte);
  ASSERT_TRUE(texto);
  EXPECT_NE(log().find("[mobile] celular conectado: " + *texto), std::string::npos);

  // Pairing again with the same id replaces its entry; a ninth phone pushes out the oldest.
  for (int i = 0; i < 9; ++i) {
    mobile::abrir_procura(ponte);
    auto x = conectar();
    ASSERT_EQ(parear(*x, {{"device", i == 0 ? id_longo : "fone" + std::to_string(i)}})["paired"], true);
  }
  EXPECT_EQ(ids().size(), 8u);
  EXPECT_EQ(ids().front(), "fone1");
  EXPECT_EQ(ids().back(), "fone8");
}

TEST_F(Sessao, VariantesDoPin) {
  struct Caso {
    const char* nome;
    std::function<Valor(const std::string&)> mensagem;
    bool pareia;
  };
  const Caso casos[] = {
      {"pin como número",
       [](const std::string& p) {
         return Valor{{"type", "pair"}, {"pin", std::stoi(p)}};
       },
       true},
      {"sem device: sem token",
       [](const std::string& p) {
         return Valor{{"type", "pair"}, {"pin", p}};
       },
       true},
      {"com espaço",
       [](const std::string& p) {
         return Valor{{"type", "pair"}, {"pin", p + " "}};
       },
       false},
      {"token vazio usa o pin",
       [](const std::string& p) {
         return Valor{{"type", "pair"}, {"device", "d"}, {"token", ""}, {"pin", p}};
       },
       true},
  };
  for (const auto& caso : casos) {
    mobile::abrir_procura(ponte);
    auto c = conectar();
    c->enviar_json(caso.mensagem(pin()));
    auto r = c->ler_json();
    ASSERT_TRUE(r) << caso.nome;
    EXPECT_EQ(r->at("paired"), caso.pareia) << caso.nome;
    if (!caso.pareia) {
      EXPECT_TRUE(c->fechada());
      continue;
    }
    EXPECT_EQ(r->contains("token"), caso.mensagem("1").contains("device")) << caso.nome;
    EXPECT_EQ(c->ler_json()->at("type"), "state");
    // Authorised: commands are served.
    c->enviar_json({{"type", "command"}, {"command", "x"}});
    EXPECT_EQ(c->ler_json()->at("ok"), true) << caso.nome;
  }
  EXPECT_EQ(ids(), std::vector<std::string>{"d"});
}

// The third refused PIN closes the window, whatever hosts the guesses came
// from: the settings row has no PIN to show, and a fourth guess, right or
// wrong, is not compared. The user opens the window again.
TEST_F(Sessao, TerceiroPinErradoFechaAJanela) {
  confiar("outro", "tok");  // keeps the service going once the window closes
  const auto certo = pin();
  const char* hosts[] = {"127.0.0.2", "127.0.0.30", "127.0.0.4"};
  for (int i = 1; i <= 3; ++i) {
    ClienteCru c(hosts[i - 1], porta_tcp);
    ASSERT_TRUE(c.abrir());
    c.enviar_json({{"type", "pair"}, {"pin", "000000"}});
    EXPECT_EQ(c.ler_json(), (Valor{{"type", "pair_result"}, {"paired", false}, {"message", "PIN incorreto."}}));
    EXPECT_TRUE(c.fechada());
    EXPECT_NE(log().find(fmt::format("[mobile] PIN incorreto ({}) de {}:", i, hosts[i - 1])), std::string::npos);
  }
  EXPECT_TRUE(ler([](auto& e) { return !e.pin && !e.prazo_procura && e.ativa; }));
  ClienteCru quarto("127.0.0.5", porta_tcp);
  ASSERT_TRUE(quarto.abrir());
  quarto.enviar_json({{"type", "pair"}, {"pin", certo}});
  EXPECT_EQ(quarto.ler_json()->at("message"), "Abra a procura no PRAVEX do PC.");
  EXPECT_TRUE(quarto.fechada());
  EXPECT_EQ(ler([](auto& e) { return e.tentativas_pin; }), 3u);

  mobile::abrir_procura(ponte);
  EXPECT_EQ(ler([](auto& e) { return e.tentativas_pin; }), 0u);
  ClienteCru celular("127.0.0.5", porta_tcp);
  ASSERT_TRUE(celular.abrir());
  celular.enviar_json({{"type", "pair"}, {"pin", pin()}});
  EXPECT_EQ(celular.ler_json()->at("paired"), true);
}

TEST_F(Sessao, QuemDesligaLogoDepoisDoPalpiteNaoGanhaTentativas) {
  confiar("outro", "tok");
  const auto certo = pin();
  for (int i = 0; i < 3; ++i) {
    auto c = conectar();
    c->enviar_json({{"type", "pair"}, {"pin", "111111"}});
    c->desligar();  // gone before any reply could be read
  }
  EXPECT_TRUE(esperar_ate([&] { return ler([](auto& e) { return e.tentativas_pin; }) == 3; }));
  auto depois = conectar();
  depois->enviar_json({{"type", "pair"}, {"pin", certo}});
  EXPECT_EQ(depois->ler_json()->at("paired"), false);
  // Many guesses in flight at once from three hosts: still no more than
  // three are compared, and the right PIN after them is refused.
  mobile::abrir_procura(ponte);
  const auto novo = pin();
  std::vector<std::unique_ptr<ClienteCru>> palpites;
  const char* hosts[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  for (int i = 0; i < 12; ++i) {
    palpites.push_back(std::make_unique<ClienteCru>(hosts[i % 3], porta_tcp));
    EXPECT_TRUE(palpites.back()->abrir());
  }
  for (auto& p : palpites) p->enviar_json({{"type", "pair"}, {"pin", "222222"}});
  int comparados = 0;
  for (auto& p : palpites) {
    const auto r = p->ler_json();
    ASSERT_TRUE(r);
    comparados += r->at("message") == "PIN incorreto.";
  }
  palpites.clear();
  EXPECT_EQ(comparados, 3);
  EXPECT_EQ(ler([](auto& e) { return e.tentativas_pin; }), 3u);
  ClienteCru c("127.0.0.5", porta_tcp);
  ASSERT_TRUE(c.abrir());
  c.enviar_json({{"type", "pair"}, {"pin", novo}});
  EXPECT_EQ(c.ler_json()->at("paired"), false);
}

TEST_F(Sessao, PareamentoPorToken) {
  confiar("moto", "segredo");
  auto c = conectar();
  c->enviar_json({{"type", "pair"}, {"device", "moto"}, {"token", "segredo"}});
  EXPECT_EQ(c->ler_json(), (Valor{{"type", "pair_result"}, {"paired", true}, {"message", "Dispositivo pareado."}}));
  EXPECT_EQ(c->ler_json(), (Valor{{"type", "state"}, {"data", {{"pcName", "PC-SIMULADO"}}}}));

  struct Caso {
    Valor mensagem;
  };
  const Valor recusados[] = {
      {{"type", "pair"}, {"device", "moto"}, {"token", "outro"}},
      {{"type", "pair"}, {"device", "desconhecido"}, {"token", "segredo"}},
  };
  for (std::size_t i = 0; i < std::size(recusados); ++i) {
    auto x = conectar();
    x->enviar_json(recusados[i]);
    EXPECT_EQ(
        x->ler_json(),
        (Valor{{"type", "pair_result"}, {"paired", false}, {"esquecido", true}, {"message", "Digite o PIN de novo."}}));
    EXPECT_TRUE(x->fechada());
    EXPECT_NE(log().find(fmt::format("[mobile] chave não reconhecida ({}) de 127.0.0.1:", i + 1)), std::string::npos);
  }
  EXPECT_EQ(ler([](auto& e) { return e.chaves_recusadas; }), 2u);
}

TEST_F(Sessao, SegundoCelularTomaOLugar) {
  auto a = conectar();
  ASSERT_EQ(parear(*a)["paired"], true);
  const auto texto_a = mobile::texto_estado(ponte);
  mobile::abrir_procura(ponte);
  auto b = conectar();
  ASSERT_EQ(parear(*b)["paired"], true);
  EXPECT_TRUE(a->fechada());
  const auto texto_b = mobile::texto_estado(ponte);
  ASSERT_TRUE(texto_b);
  EXPECT_NE(texto_a, texto_b);
  // The first connection's end leaves the second registered.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(mobile::texto_estado(ponte), texto_b);
  b->desligar();
  EXPECT_TRUE(esperar_ate([&] { return !mobile::texto_estado(ponte); }));
  EXPECT_NE(log().find("[mobile] celular desconectado"), std::string::npos);
}

TEST_F(Sessao, PareamentoRecusadoDepoisLiberaOLugar) {
  auto c = conectar();
  ASSERT_EQ(parear(*c)["paired"], true);
  EXPECT_TRUE(mobile::texto_estado(ponte));
  c->enviar_json({{"type", "pair"}, {"pin", "000000"}});
  EXPECT_EQ(c->ler_json()->at("paired"), false);
  EXPECT_TRUE(c->fechada());
  EXPECT_TRUE(esperar_ate([&] { return !mobile::texto_estado(ponte); }));
  EXPECT_TRUE(ler([](auto& e) { return !e.socket_celular; }));
}

TEST_F(Sessao, EsquecerCelular) {
  auto c = conectar();
  ASSERT_EQ(parear(*c, {{"device", "moto"}})["paired"], true);
  ASSERT_EQ(ids(), std::vector<std::string>{"moto"});
  c->enviar_json({{"type", "forget"}});
  EXPECT_TRUE(c->fechada());
  EXPECT_TRUE(ids().empty());
  EXPECT_TRUE(esperar_ate([&] { return !mobile::texto_estado(ponte); }));
  // The session's state clears before its last line is logged: both lines
  // are waited for, in their order.
  auto desconectado_depois = [&](const std::string& l) {
    const auto esquecido = l.find("[mobile] celular esquecido (desconectou pelo celular)");
    return esquecido != std::string::npos && l.find("[mobile] celular desconectado", esquecido) != std::string::npos;
  };
  EXPECT_TRUE(esperar_ate([&] { return desconectado_depois(log()); })) << log();
  std::lock_guard g(controle.trava);
  EXPECT_EQ(controle.listas_salvas.back(), Valor::array());
}

TEST_F(Sessao, FalhasAoSalvarEDoGerador) {
  controle.falhar_salvar = true;
  auto c = conectar();
  EXPECT_EQ(parear(*c, {{"device", "moto"}})["paired"], true);
  EXPECT_NE(log().find("[mobile] não guardou os celulares: disco cheio"), std::string::npos);
  EXPECT_EQ(ids(), std::vector<std::string>{"moto"});

  // No token from bytes the generator did not deliver: nothing is trusted.
  mobile::abrir_procura(ponte);
  ponte.aleatorio = [](std::span<uint8_t>) { return false; };
  mobile::parar(ponte);
  ASSERT_TRUE(esperar_ate([&] { return ponte.estado.use_count() == 1; }));
  {
    std::lock_guard g(estado().trava);
    estado().ligada = true;
    estado().pin = "123456";
    estado().prazo_procura = plataforma::Instante{100, 0};
  }
  ASSERT_TRUE(mobile::iniciar(ponte));
  auto x = conectar();
  x->enviar_json({{"type", "pair"}, {"device", "novo"}, {"pin", "123456"}});
  auto r = x->ler_json();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("paired"), false);
  EXPECT_FALSE(r->contains("token"));
  EXPECT_TRUE(x->fechada());
  EXPECT_EQ(ids(), std::vector<std::string>{"moto"});
}

// The phone's side as a real WebSocket library speaks it.
TEST_F(Sessao, ClienteWebSocketReal) {
  const auto saida = rodar_python("celular.py", porta_udp);
  ASSERT_TRUE(saida);
  auto v = json::ler(*saida);
  ASSERT_TRUE(v && v->is_array() && v->size() == 8) << *saida;
  const auto& r = *v;
  EXPECT_EQ(r[0].at("port"), porta_tcp);
  EXPECT_EQ(r[1].at("paired"), true);
  EXPECT_EQ(r[1].at("token").get<std::string>().size(), 43u);
  EXPECT_EQ(r[2], (Valor{{"type", "state"}, {"data", {{"pcName", "PC-SIMULADO"}}}}));
  EXPECT_EQ(r[3], (Valor{{"type", "result"},
                         {"ok", true},
                         {"command", "set_master_volume"},
                         {"data", {{"feito", "set_master_volume"}}}}));
  EXPECT_EQ(r[4], (Valor{{"pong", true}}));
  EXPECT_EQ(r[5], (Valor{{"fechamento", 1005}}));  // a clean close answered without a status code
  EXPECT_EQ(r[6], (Valor{{"type", "pair_result"}, {"paired", true}, {"message", "Dispositivo pareado."}}));
  EXPECT_EQ(r[7].at("type"), "state");
  EXPECT_EQ(ids(), std::vector<std::string>{"pixel-7"});
  std::lock_guard g(controle.trava);
  ASSERT_GE(controle.pedidos.size(), 3u);
  EXPECT_EQ(controle.pedidos[2].second, (Valor{{"type", "command"}, {"command", "set_master_volume"}, {"valor", 0.5}}));
}

// The trusted phone gets in within 1 s of each try while four other hosts
// hold and reopen every unpaired place (silent, trickling, upgraded).
TEST_F(Sessao, CelularConfiavelEntraComAsVagasTomadas) {
  confiar("pixel-7", "segredo");
  const auto saida = rodar_python("confiavel.py", fmt::format("{} pixel-7 segredo", porta_tcp));
  ASSERT_TRUE(saida);
  const auto v = json::ler(*saida);
  ASSERT_TRUE(v && v->is_object()) << *saida;
  EXPECT_EQ(v->at("pareou"), 10) << *saida;
  EXPECT_LT(v->at("pior_ms").get<double>(), 1000.0) << *saida;
  EXPECT_GT(v->at("conexoes_hostis").get<int>(), 16) << "the places were taken back: " << *saida;
  EXPECT_LE(ler([](auto& e) { return e.conexoes_sem_par; }), 16u);
}

// Hosts that sort before and after the phone's address (127.0.0.1) hold
// every unpaired place and take it back whenever one is closed, in mixes of
// silent, trickling and upgraded connections: each fresh connection of the
// trusted phone still gets in and pairs within its second.
TEST_F(Sessao, CelularConfiavelEntraQualquerQueSejaOEnderecoDosOutros) {
  confiar("pixel-7", "segredo");
  const auto hosts = [](std::initializer_list<std::pair<int, int>> faixas) {
    Valor r = Valor::array();
    for (const auto& [de, ate] : faixas)
      for (int i = de; i <= ate; ++i) r.push_back(fmt::format("127.0.0.{}", i));
    return r;
  };
  const auto grupo = [](const char* modo, Valor h, int por_host) {
    return Valor{{"modo", modo}, {"hosts", std::move(h)}, {"por_host", por_host}};
  };
  struct Caso {
    const char* nome;
    Valor grupos;
  };
  const Caso casos[] = {
      {"16 com upgrade", Valor::array({grupo("upgrade", hosts({{2, 9}, {20, 27}}), 1)})},
      {"32 com upgrade", Valor::array({grupo("upgrade", hosts({{2, 33}}), 1)})},
      {"100 mistas de 49 hosts",
       Valor::array({grupo("calado", hosts({{2, 17}}), 2), grupo("gotejar", hosts({{18, 33}}), 2),
                     grupo("upgrade", hosts({{34, 50}}), 2)})},
      {"500 mistas de 49 hosts",
       Valor::array({grupo("calado", hosts({{2, 17}}), 10), grupo("gotejar", hosts({{18, 33}}), 10),
                     grupo("upgrade", hosts({{34, 50}}), 10)})},
  };
  for (const auto& caso : casos) {
    const auto saida =
        rodar_python("vagas.py", fmt::format("{} pixel-7 segredo 10 '{}'", porta_tcp, json::compacto(caso.grupos)));
    ASSERT_TRUE(saida) << caso.nome;
    const auto v = json::ler(*saida);
    ASSERT_TRUE(v && v->is_object()) << caso.nome << ": " << *saida;
    EXPECT_EQ(v->at("pareou"), 10) << caso.nome << ": " << *saida;
    EXPECT_LE(ler([](auto& e) { return e.conexoes_sem_par; }), 16u) << caso.nome;
  }
}

// The same library on a LAN under attack: the phone pairs past a flood and
// a slow trickle from other hosts, and its commands are answered in time.
TEST_F(Sessao, ClienteRealNoMeioDeUmaInundacao) {
  controle.demora_volume = 3ms;
  const auto saida = rodar_python("inundacao.py", porta_tcp);
  ASSERT_TRUE(saida);
  const auto v = json::ler(*saida);
  ASSERT_TRUE(v && v->is_object()) << *saida;
  EXPECT_EQ(v->at("paired"), true);
  EXPECT_EQ(v->at("marcas"), 11);
  EXPECT_LT(v->at("pior_ms").get<double>(), 100.0) << *saida;
  EXPECT_EQ(v->at("respostas_volume"), 1000);
}

}  // namespace
