#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "apoio_ponte.h"
#include "nucleo/controlador/celular.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/mobile/sessao.h"
#include "testes/apoio/trocas_thread.h"

namespace {

using namespace apoio;

class Servidor : public PonteTeste {
 protected:
  // Asks for discovery from a loopback UDP socket; the reply, if one came.
  std::optional<std::string> descobrir(std::string_view pedido, std::chrono::milliseconds espera = 2000ms) {
    auto s = *sistema.rede->abrir_udp(laco(0));
    (void)s->definir_prazo_recepcao(espera);
    (void)s->enviar({reinterpret_cast<const uint8_t*>(pedido.data()), pedido.size()}, laco(porta_udp));
    std::array<uint8_t, 1024> b{};
    auto r = s->receber(b);
    if (!r) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(b.data()), r->tamanho);
  }
};

TEST_F(Servidor, DescobertaRespondeSoAsPalavrasCertas) {
  mobile::abrir_procura(ponte);
  ASSERT_TRUE(ativa());
  const auto resposta =
      fmt::format(R"({{"name":"PC-SIMULADO","port":{},"pravex":true,"protocol":3,"type":"pravex_bridge"}})", porta_tcp);
  struct Caso {
    std::string pedido;
    bool responde;
  };
  const Caso casos[] = {
      {"PRAVEX_DISCOVER_V2", true},
      {"  PRAVEX_DISCOVER_V2\r\n", true},
      {"\tPRAVEX_DISCOVER\n", true},
      {"pravex_discover_v2", false},
      {"PRAVEX_DISCOVER_V3", false},
      {"PRAVEX_DISCOVERY", false},
      {"x PRAVEX_DISCOVER", false},
      {std::string(600, 'A'), false},  // longer than the buffer: dropped, the responder
                                       // goes on
      {"PRAVEX_DISCOVER_V2", true},
  };
  for (const auto& c : casos) {
    const auto r = descobrir(c.pedido, c.responde ? 2000ms : 300ms);
    EXPECT_EQ(r.has_value(), c.responde) << c.pedido;
    if (r) {
      EXPECT_EQ(*r, resposta);
    }
  }
  EXPECT_TRUE(ativa());

  // Without COMPUTERNAME the host's own name answers.
  maquina.maquina().ambiente().remover("COMPUTERNAME");
  mobile::parar(ponte);
  ASSERT_TRUE(esperar_ate([&] { return ponte.estado.use_count() == 1; }));
  mobile::abrir_procura(ponte);
  const auto r = descobrir("PRAVEX_DISCOVER");
  ASSERT_TRUE(r);
  EXPECT_EQ(json::ler(*r)->at("name"), sistema.rede->nome_host().value_or("PC"));
}

TEST_F(Servidor, JanelaDePareamentoEPin) {
  std::vector<std::string> pins;
  for (int i = 0; i < 20; ++i) {
    mobile::abrir_procura(ponte);
    pins.push_back(pin());
  }
  for (const auto& p : pins) {
    ASSERT_EQ(p.size(), 6u);
    EXPECT_GE(std::stoi(p), 100000);
  }
  EXPECT_GT(std::set<std::string>(pins.begin(), pins.end()).size(), 15u);  // a new PIN every time
  const auto prazo = ler([](auto& e) { return *e.prazo_procura; });
  EXPECT_EQ(prazo.segundos, maquina.maquina().relogio().monotonico().segundos + 30);
  EXPECT_TRUE(ler([](auto& e) { return e.ligada && e.tentativas_pin == 0 && e.geracao == 1; }));
  EXPECT_EQ(ponte.contador_geracao->load(), 1u);  // reopening does not restart the threads

  // The PIN's bytes, read big-endian, mod 900000 plus 100000.
  ponte.aleatorio = [](std::span<uint8_t> b) {
    const uint8_t v[] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::copy_n(v, 4, b.data());
    return true;
  };
  mobile::abrir_procura(ponte);
  EXPECT_EQ(pin(), std::to_string(4294967295u % 900000 + 100000));

  // A failed generator makes no PIN and leaves the window shut.
  ponte.aleatorio = [](std::span<uint8_t>) { return false; };
  const int antes = avisos;
  mobile::abrir_procura(ponte);
  EXPECT_TRUE(ler([](auto& e) { return !e.pin && !e.prazo_procura && e.erro.has_value(); }));
  EXPECT_GT(avisos, antes);
}

TEST_F(Servidor, FimDaJanelaParaOServicoSemCelularesConfiaveis) {
  mobile::abrir_procura(ponte);
  ASSERT_TRUE(ativa());
  maquina.maquina().relogio().avancar(29s);
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(ativa());
  const int antes = avisos;
  maquina.maquina().relogio().avancar(1s);
  EXPECT_TRUE(esperar_ate([&] { return !ativa(); }, 2000ms));
  EXPECT_GT(avisos, antes);
  EXPECT_TRUE(ler([](auto& e) { return !e.pin && !e.prazo_procura && e.geracao == 0; }));
}

// Reopened, the window ends 30 s after the new PIN: the serving threads,
// which waited for the first end, wait for the second.
TEST_F(Servidor, JanelaReabertaTerminaNoNovoPrazo) {
  mobile::abrir_procura(ponte);
  ASSERT_TRUE(ativa());
  maquina.maquina().relogio().avancar(20s);
  mobile::abrir_procura(ponte);
  maquina.maquina().relogio().avancar(15s);  // past the first window's end
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(ativa());
  maquina.maquina().relogio().avancar(15s);
  EXPECT_TRUE(esperar_ate([&] { return !ativa(); }, 2000ms));
}

// Serving and idle, the responder and the listener sleep on their sockets,
// not on a period; what ends their service still wakes them at once: here
// the phone that kept it, forgotten while no window is open.
TEST_F(Servidor, OciosoNaoAcordaEParaAoPerderOUltimoConfiavel) {
  confiar("antigo", "tok");
  mobile::iniciar_confiaveis(ponte);
  ASSERT_TRUE(ativa());
  std::this_thread::sleep_for(100ms);
  const auto trocas = [] {
    return apoio::trocas_da_thread("mobile-descober") + apoio::trocas_da_thread("mobile-espera");
  };
  const auto antes = trocas();
  std::this_thread::sleep_for(500ms);  // a period of 100 ms would wake them 10 times
  EXPECT_LE(trocas() - antes, 2u);

  mobile::esquecer_celular(ponte, "antigo");
  EXPECT_TRUE(esperar_ate([&] { return !ativa(); }, 50ms));
  EXPECT_TRUE(esperar_ate([&] { return ler([](auto& e) { return e.threads_servindo == 0u; }); }, 50ms));
}

TEST_F(Servidor, CelularesConfiaveisMantemOServico) {
  confiar("antigo", "tok");
  mobile::iniciar_confiaveis(ponte);
  ASSERT_TRUE(ativa());
  EXPECT_TRUE(ler([](auto& e) { return e.ligada && !e.pin; }));
  mobile::abrir_procura(ponte);
  maquina.maquina().relogio().avancar(40s);
  std::this_thread::sleep_for(800ms);
  EXPECT_TRUE(ativa());
  // The window counts as closed while its PIN stays shown.
  EXPECT_FALSE(pin().empty());
  ClienteCru c(*sistema.rede, porta_tcp);
  ASSERT_TRUE(c.abrir());
  c.enviar_json({{"type", "pair"}, {"pin", pin()}});
  EXPECT_EQ(c.ler_json()->at("message"), "Abra a procura no PRAVEX do PC.");

  // Forged tokens are turned away by address, after three: never the service.
  for (int i = 0; i < 3; ++i) {
    ClienteCru x(*sistema.rede, porta_tcp);
    ASSERT_TRUE(x.abrir());
    x.enviar_json({{"type", "pair"}, {"device", "antigo"}, {"token", "errado"}});
    ASSERT_TRUE(x.ler_json());
    EXPECT_TRUE(x.fechada());
  }
  ClienteCru barrado(*sistema.rede, porta_tcp);
  EXPECT_FALSE(barrado.abrir());
  EXPECT_TRUE(barrado.fechada());
  // However many there were, the trusted phone on its own address pairs.
  ler([](auto& e) { return e.chaves_recusadas = 500; });
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(ativa());
  ClienteCru celular("127.0.0.2", porta_tcp);
  ASSERT_TRUE(celular.abrir());
  celular.enviar_json({{"type", "pair"}, {"device", "antigo"}, {"token", "tok"}});
  EXPECT_EQ(celular.ler_json()->at("paired"), true);
  EXPECT_TRUE(ativa());
}

TEST_F(Servidor, ChavesForjadasAfastamOEnderecoCadaVezMais) {
  confiar("antigo", "tok");
  mobile::iniciar_confiaveis(ponte);
  const auto forjar = [&] {
    ClienteCru x(*sistema.rede, porta_tcp);
    if (!x.abrir()) return false;
    x.enviar_json({{"type", "pair"}, {"device", "antigo"}, {"token", "errado"}});
    return x.ler_json()->value("esquecido", false);
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(forjar());
  EXPECT_FALSE(forjar());
  // One second away after the third, then two after the fourth.
  std::this_thread::sleep_for(1100ms);
  EXPECT_TRUE(forjar());
  EXPECT_FALSE(forjar());
  std::this_thread::sleep_for(1100ms);
  EXPECT_FALSE(forjar());
  std::this_thread::sleep_for(1000ms);
  // The right token clears the address's count.
  ClienteCru x(*sistema.rede, porta_tcp);
  ASSERT_TRUE(x.abrir());
  x.enviar_json({{"type", "pair"}, {"device", "antigo"}, {"token", "tok"}});
  EXPECT_EQ(x.ler_json()->at("paired"), true);
  EXPECT_TRUE(ler([](auto& e) { return e.recusas_chave.empty(); }));
  EXPECT_TRUE(ativa());
}

TEST_F(Servidor, PortaEmUso) {
  for (bool udp : {true, false}) {
    std::unique_ptr<plataforma::SocketUdp> u;
    std::unique_ptr<plataforma::OuvinteTcp> t;
    if (udp)
      u = std::move(*sistema.rede->abrir_udp(laco(porta_udp)));
    else
      t = std::move(*sistema.rede->ouvir_tcp(laco(porta_tcp), 1));
    mobile::abrir_procura(ponte);
    EXPECT_FALSE(ativa());
    EXPECT_TRUE(ler([](auto& e) { return e.erro == "porta em uso" && !e.prazo_procura && e.pin; })) << udp;
  }
  EXPECT_NE(log().find("[mobile] não abriu a procura: porta em uso"), std::string::npos);
  // Freed: the next opening clears the error and serves.
  mobile::abrir_procura(ponte);
  EXPECT_TRUE(ativa());
  EXPECT_TRUE(ler([](auto& e) { return !e.erro && e.prazo_procura; }));
}

TEST_F(Servidor, GeracoesAntigasNaoParamANova) {
  mobile::abrir_procura(ponte);
  mobile::parar(ponte);
  EXPECT_FALSE(ativa());
  ASSERT_TRUE(esperar_ate([&] { return ponte.estado.use_count() == 1; }));
  mobile::abrir_procura(ponte);
  EXPECT_EQ(ler([](auto& e) { return e.geracao; }), 2u);
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(ativa());
  EXPECT_TRUE(descobrir("PRAVEX_DISCOVER"));
}

TEST_F(Servidor, PararDesligaOCelularSemAnotarDesconexao) {
  mobile::abrir_procura(ponte);
  ClienteCru c(*sistema.rede, porta_tcp);
  ASSERT_TRUE(c.abrir());
  c.enviar_json({{"type", "pair"}, {"pin", pin()}});
  ASSERT_EQ(c.ler_json()->at("paired"), true);
  ASSERT_TRUE(c.ler_json());  // state
  EXPECT_TRUE(mobile::texto_estado(ponte)->starts_with("127.0.0.1:"));
  mobile::parar(ponte);
  EXPECT_TRUE(c.fechada());
  EXPECT_FALSE(mobile::texto_estado(ponte));
  EXPECT_TRUE(ler([](auto& e) { return !e.ligada && !e.ativa && !e.socket_celular; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(log().find("celular desconectado"), std::string::npos);
}

TEST_F(Servidor, ConexoesSemParLimitadas) {
  ponte.opcoes.prazo_chance = 0ms;  // every connection has had its chance at once
  mobile::abrir_procura(ponte);
  const auto esperando = [&] { return ler([](auto& e) { return e.conexoes_sem_par; }); };
  const auto por_endereco = [&] { return ler([](auto& e) { return e.sem_par_por_endereco; }); };
  std::vector<std::unique_ptr<ClienteCru>> quietos;
  for (int i = 0; i < 4; ++i) {
    quietos.push_back(std::make_unique<ClienteCru>(*sistema.rede, porta_tcp));
    ASSERT_TRUE(esperar_ate([&] { return esperando() == std::size_t(i) + 1; }));
  }
  // A fifth from the same host takes the place of that host's oldest.
  ClienteCru quinto(*sistema.rede, porta_tcp);
  EXPECT_TRUE(quinto.abrir());
  EXPECT_TRUE(quietos.front()->fechada());
  EXPECT_EQ(esperando(), 4u);
  for (const char* host : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
    for (int i = 0; i < 4; ++i) quietos.push_back(std::make_unique<ClienteCru>(host, porta_tcp));
  ASSERT_TRUE(esperar_ate([&] { return esperando() == 16; }));
  // All places taken: a new host still gets in, in the place of one of a
  // host holding the most.
  ClienteCru novo("127.0.0.5", porta_tcp);
  EXPECT_TRUE(novo.abrir());
  EXPECT_EQ(esperando(), 16u);
  auto contagem = por_endereco();
  EXPECT_EQ(contagem["127.0.0.5:0"], 1u);
  std::vector<uint32_t> outros;
  for (const auto& [k, n] : contagem)
    if (k != "127.0.0.5:0") outros.push_back(n);
  std::sort(outros.begin(), outros.end());
  EXPECT_EQ(outros, (std::vector<uint32_t>{3, 4, 4, 4}));
  // A connection that pairs frees its place.
  novo.enviar_json({{"type", "pair"}, {"pin", pin()}});
  ASSERT_EQ(novo.ler_json()->at("paired"), true);
  ASSERT_TRUE(esperar_ate([&] { return esperando() == 15; }));
  quietos.clear();
  quinto.desligar();
  EXPECT_TRUE(esperar_ate([&] { return esperando() == 0; }));
  EXPECT_TRUE(ler([](auto& e) { return e.sem_par_por_endereco.empty() && e.vagas_sem_par.empty(); }));
}

// Connections that have not finished their upgrade in 2 s give their place
// first, however old the upgraded ones are.
TEST_F(Servidor, SemUpgradeEm2sSaiPrimeiro) {
  mobile::abrir_procura(ponte);
  const auto esperando = [&] { return ler([](auto& e) { return e.conexoes_sem_par; }); };
  std::vector<std::unique_ptr<ClienteCru>> c;
  for (int i = 0; i < 4; ++i) {
    c.push_back(std::make_unique<ClienteCru>("127.0.0.2", porta_tcp));
    ASSERT_TRUE(c.back()->abrir());
  }
  for (int i = 0; i < 4; ++i) c.push_back(std::make_unique<ClienteCru>("127.0.0.3", porta_tcp));
  for (const char* host : {"127.0.0.4", "127.0.0.5"})
    for (int i = 0; i < 4; ++i) {
      c.push_back(std::make_unique<ClienteCru>(host, porta_tcp));
      ASSERT_TRUE(c.back()->abrir());
    }
  ASSERT_TRUE(esperar_ate([&] { return esperando() == 16; }));
  std::this_thread::sleep_for(2100ms);
  ClienteCru novo("127.0.0.6", porta_tcp);
  EXPECT_TRUE(novo.abrir());
  const auto contagem = ler([](auto& e) { return e.sem_par_por_endereco; });
  EXPECT_EQ(contagem,
            (std::map<std::string, uint32_t>{
                {"127.0.0.2:0", 4}, {"127.0.0.3:0", 3}, {"127.0.0.4:0", 4}, {"127.0.0.5:0", 4}, {"127.0.0.6:0", 1}}));
  EXPECT_TRUE(c[4]->fechada());  // the oldest of those
}

// Sixteen hosts hold every place, each with one upgraded connection past its
// first moments. The phone's new connection takes the oldest's place; the
// hosts taking their places back push out the old ones and are then turned
// away, while the phone's connection, still young, stays and pairs.
TEST_F(Servidor, ConexaoRecemChegadaNaoEhDesalojada) {
  confiar("pixel", "segredo");
  ponte.opcoes.prazo_chance = 500ms;
  mobile::abrir_procura(ponte);
  const auto host = [](int i) { return fmt::format("127.0.0.{}", i < 8 ? 2 + i : 12 + i); };  // .2-.9, .20-.27
  std::vector<std::unique_ptr<ClienteCru>> velhos, novos;
  for (int i = 0; i < 16; ++i) {
    velhos.push_back(std::make_unique<ClienteCru>(host(i).c_str(), porta_tcp));
    ASSERT_TRUE(velhos.back()->abrir());
  }
  std::this_thread::sleep_for(600ms);
  auto celular = std::make_unique<ClienteCru>(*sistema.rede, porta_tcp);
  ASSERT_TRUE(celular->abrir());
  EXPECT_TRUE(velhos[0]->fechada());  // the oldest
  for (int i = 0; i < 16; ++i) {
    novos.push_back(std::make_unique<ClienteCru>(host(i).c_str(), porta_tcp));
    (void)novos.back()->abrir();
  }
  EXPECT_TRUE(novos.back()->fechada());  // no place left that had its chance
  EXPECT_EQ(ler([](auto& e) { return e.sem_par_por_endereco["127.0.0.1:0"]; }), 1u);
  celular->enviar_json({{"type", "pair"}, {"device", "pixel"}, {"token", "segredo"}});
  const auto r = celular->ler_json();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("paired"), true);
}

TEST_F(Servidor, CelularPareiaNoMeioDeUmaInundacao) {
  mobile::abrir_procura(ponte);
  // 200 connections that say nothing and 16 that trickle their request, each
  // group from a host of its own.
  std::vector<std::unique_ptr<ClienteCru>> hostis, lentos;
  for (int i = 0; i < 200; ++i) hostis.push_back(std::make_unique<ClienteCru>(*sistema.rede, porta_tcp));
  for (int i = 0; i < 16; ++i) lentos.push_back(std::make_unique<ClienteCru>("127.0.0.3", porta_tcp));
  std::atomic<bool> fim{false};
  std::thread gotejar([&] {
    const auto pedido = ClienteCru::pedido();
    for (std::size_t k = 0; k < pedido.size() && !fim; ++k) {
      for (auto& l : lentos) l->enviar(pedido.substr(k, 1));
      std::this_thread::sleep_for(100ms);
    }
  });
  ClienteCru celular("127.0.0.2", porta_tcp);
  ASSERT_TRUE(celular.abrir());
  celular.enviar_json({{"type", "pair"}, {"device", "pixel"}, {"pin", pin()}});
  EXPECT_EQ(celular.ler_json()->at("paired"), true);
  EXPECT_EQ(ler([](auto& e) { return e.sem_par_por_endereco["127.0.0.1:0"]; }), 4u);
  fim = true;
  gotejar.join();
}

TEST_F(Servidor, DescobertaRespondeDezVezesPorSegundoAoMesmoEndereco) {
  mobile::abrir_procura(ponte);
  auto s = *sistema.rede->abrir_udp(laco(0));
  (void)s->definir_prazo_recepcao(300ms);
  const auto respostas = [&](int pedidos) {
    const std::string_view p = "PRAVEX_DISCOVER_V2";
    for (int i = 0; i < pedidos; ++i)
      (void)s->enviar({reinterpret_cast<const uint8_t*>(p.data()), p.size()}, laco(porta_udp));
    int n = 0;
    std::array<uint8_t, 1024> b{};
    while (s->receber(b)) ++n;
    return n;
  };
  EXPECT_EQ(respostas(30), 10);
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(respostas(1), 1);
}

// Requests from thousands of addresses, each new, keep coming: the real
// phone's discovery still has its answer within three tries.
TEST_F(Servidor, DescobertaSobInundacaoDeEnderecos) {
  mobile::abrir_procura(ponte);
  std::atomic<bool> fim{false};
  std::atomic<int> enviados{0};
  std::thread inundar([&] {
    const std::string_view p = "PRAVEX_DISCOVER_V2";
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(porta_udp);
    destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // 127.1.0.0/16: every request from an address of its own, none twice.
    for (uint32_t n = 0; !fim && n < 65536; ++n) {
      const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in origem{};
      origem.sin_family = AF_INET;
      origem.sin_addr.s_addr = htonl(0x7F010000u | n);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&origem), sizeof origem) == 0)
        (void)::sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&destino), sizeof destino);
      ::close(fd);
      if (++enviados % 5 == 0) std::this_thread::sleep_for(1ms);  // some 5000 a second
    }
  });
  ASSERT_TRUE(esperar_ate([&] { return enviados >= 5000; }, 10s));
  int tentativas = 0;
  bool respondeu = false;
  {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in celular{};
    celular.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.2", &celular.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&celular), sizeof celular), 0);
    timeval espera{0, 300'000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(porta_udp);
    destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string_view p = "PRAVEX_DISCOVER_V2";
    while (!respondeu && tentativas < 3) {
      ++tentativas;
      (void)::sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&destino), sizeof destino);
      char b[512];
      respondeu = ::recv(fd, b, sizeof b, 0) > 0;
    }
    ::close(fd);
  }
  const int durante = enviados;
  fim = true;
  inundar.join();
  EXPECT_TRUE(respondeu) << tentativas << " tentativas, " << durante << " pedidos forjados";
  EXPECT_TRUE(ativa());
}

// Floods of discovery requests spend the responder's budgets for the second:
// from 49 hosts asking again and again, from 5000 that repeat, and from 5000
// that repeat along with forged sources that are each new. The phone that
// paired from 127.0.0.1 still has every answer.
TEST_F(Servidor, CelularPareadoDescobreSobInundacao) {
  mobile::abrir_procura(ponte);
  {
    ClienteCru c(*sistema.rede, porta_tcp);
    ASSERT_TRUE(c.abrir());
    c.enviar_json({{"type", "pair"}, {"device", "pixel"}, {"pin", pin()}});
    ASSERT_EQ(c.ler_json()->at("paired"), true);
  }
  struct Caso {
    const char* nome;
    std::function<uint32_t(uint32_t)> origem;  // the n-th forged request's source address
  };
  const Caso casos[] = {
      {"49 hosts", [](uint32_t n) { return 0x7F000002u + n % 49; }},
      {"5000 repetidos", [](uint32_t n) { return 0x7F010000u + n % 5000; }},
      {"5000 repetidos e novos", [](uint32_t n) { return n % 2 ? 0x7F010000u + n / 2 % 5000 : 0x7F020000u + n / 2; }},
  };
  for (const auto& caso : casos) {
    std::atomic<bool> fim{false};
    std::atomic<uint32_t> enviados{0};
    std::thread inundar([&] {
      const std::string_view p = "PRAVEX_DISCOVER_V2";
      sockaddr_in destino{};
      destino.sin_family = AF_INET;
      destino.sin_port = htons(porta_udp);
      destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      for (uint32_t n = 0; !fim; ++n) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in origem{};
        origem.sin_family = AF_INET;
        origem.sin_addr.s_addr = htonl(caso.origem(n));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&origem), sizeof origem) == 0)
          (void)::sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&destino), sizeof destino);
        ::close(fd);
        if (++enviados % 5 == 0) std::this_thread::sleep_for(1ms);  // some 5000 a second
      }
    });
    ASSERT_TRUE(esperar_ate([&] { return enviados >= 3000; }, 10s));
    int respostas = 0;
    const int perguntas = 9;
    {
      const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in celular{};
      celular.sin_family = AF_INET;
      celular.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&celular), sizeof celular), 0);
      timeval espera{1, 0};  // a late answer is an answer: the phone waits as long
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
      sockaddr_in destino{};
      destino.sin_family = AF_INET;
      destino.sin_port = htons(porta_udp);
      destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const std::string_view p = "PRAVEX_DISCOVER_V2";
      for (int i = 0; i < perguntas; ++i) {
        (void)::sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&destino), sizeof destino);
        char b[512];
        if (::recv(fd, b, sizeof b, 0) > 0) ++respostas;
        std::this_thread::sleep_for(150ms);  // within its own ten a second
      }
      ::close(fd);
    }
    const uint32_t durante = enviados;
    fim = true;
    inundar.join();
    EXPECT_EQ(respostas, perguntas) << caso.nome << ", " << durante << " pedidos forjados";
    EXPECT_TRUE(ativa());
  }
}

TEST(EnderecoLocal, Faixas) {
  using plataforma::EnderecoRede;
  auto v6 = [](std::initializer_list<uint8_t> inicio, uint8_t ultimo = 0) {
    std::array<uint8_t, 16> b{};
    std::copy(inicio.begin(), inicio.end(), b.begin());
    b[15] = ultimo ? ultimo : b[15];
    return EnderecoRede::ipv6_de(b, 1);
  };
  struct Caso {
    EnderecoRede e;
    bool local;
  };
  const Caso casos[] = {
      {EnderecoRede::ipv4(10, 1, 2, 3, 1), true},
      {EnderecoRede::ipv4(127, 0, 0, 1, 1), true},
      {EnderecoRede::ipv4(172, 16, 0, 1, 1), true},
      {EnderecoRede::ipv4(172, 31, 255, 1, 1), true},
      {EnderecoRede::ipv4(172, 32, 0, 1, 1), false},
      {EnderecoRede::ipv4(172, 15, 0, 1, 1), false},
      {EnderecoRede::ipv4(192, 168, 1, 1, 1), true},
      {EnderecoRede::ipv4(192, 169, 1, 1, 1), false},
      {EnderecoRede::ipv4(169, 254, 9, 9, 1), true},
      {EnderecoRede::ipv4(8, 8, 8, 8, 1), false},
      {EnderecoRede::ipv4(11, 0, 0, 1, 1), false},
      {v6({}, 1), true},
      {v6({}), false},
      {v6({0xFE, 0x80}), true},
      {v6({0xFE, 0xBF}), true},
      {v6({0xFE, 0xC0}), false},
      {v6({0xFC, 0x00}), true},
      {v6({0xFD, 0x12}), true},
      {v6({0x20, 0x01, 0x0D, 0xB8}), false},
      {v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10}), false},
  };
  for (const auto& c : casos) EXPECT_EQ(mobile::endereco_local(c.e), c.local) << plataforma::texto_endereco(c.e);
  EXPECT_EQ(plataforma::texto_endereco(v6({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x12}, 5)), "[fe80::12:0:0:5]:1");
  EXPECT_EQ(plataforma::texto_endereco(v6({}, 1)), "[::1]:1");
  EXPECT_EQ(plataforma::texto_endereco(v6({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 1}, 1)), "[2001:db8:0:1::1]:1");
}

// The settings switch and the connect button, on a whole controller.
TEST(Controle, AlternarELigar) {
  MaquinaTemporaria m;
  auto c = std::move(controlador::montar(m.sistema(), json::Valor{{"mobile", ""}}, [] {}).controlador);
  auto [udp, tcp] = portas_livres(*c.sistema.rede);
  c.ponte.opcoes.descoberta = laco(udp);
  c.ponte.opcoes.servidor = laco(tcp);
  c.ponte.comando = [](const std::string&, json::Valor) -> mensagens::RespostaComando { return json::Valor::object(); };
  auto pin = [&] {
    std::lock_guard g(c.ponte.estado->trava);
    return c.ponte.estado->pin.value_or("");
  };

  // An empty text is off: the button switches the setting on and opens the window.
  c.alterado = false;
  controlador::ligar_celular(c);
  EXPECT_EQ(c.config["mobile"], true);
  EXPECT_TRUE(c.alterado);
  EXPECT_NE(m.ler(arquivo_config).find("\"mobile\": true"), std::string::npos);
  const auto primeiro = pin();
  EXPECT_EQ(primeiro.size(), 6u);
  // Pressed again with no phone: a new PIN and a new 30 s.
  m.maquina().relogio().avancar(10s);
  controlador::ligar_celular(c);
  EXPECT_EQ(c.ponte.estado->prazo_procura->segundos, 40u);

  // Pressed with a phone connected: nothing.
  ClienteCru fone(*c.sistema.rede, tcp);
  ASSERT_TRUE(fone.abrir());
  fone.enviar_json({{"type", "pair"}, {"pin", pin()}});
  ASSERT_EQ(fone.ler_json()->at("paired"), true);
  ASSERT_TRUE(fone.ler_json());
  EXPECT_TRUE(mobile::texto_estado(c.ponte));
  controlador::ligar_celular(c);
  EXPECT_EQ(pin(), "");  // the pairing closed the window and nothing reopened it

  // The switch turns it all off and drops the phone.
  c.alterado = false;
  controlador::alternar_celular(c);
  EXPECT_EQ(c.config["mobile"], false);
  EXPECT_TRUE(c.alterado);
  EXPECT_TRUE(fone.fechada());
  EXPECT_FALSE(c.ponte.estado->ativa);
  EXPECT_NE(m.ler(arquivo_config).find("\"mobile\": false"), std::string::npos);
  // Detached threads hold copies of the handle; let them end first.
  EXPECT_TRUE(esperar_ate([&] { return c.ponte.estado.use_count() == 1; }));
}

// A hand-edited value: the switch reads it as start-up and the settings page
// do (truthiness), so what they show as on turns off and stays closed.
TEST(Controle, AlternarLeOValorComoAPagina) {
  struct Caso {
    json::Valor valor;
    bool ligado;
  };
  const Caso casos[] = {{1, true},  {"sim", true}, {true, true},   {json::Valor::array({0}), true},
                        {0, false}, {"", false},   {false, false}, {nullptr, false}};
  for (const Caso& k : casos) {
    MaquinaTemporaria m;
    auto c = std::move(controlador::montar(m.sistema(), json::Valor{{"mobile", k.valor}}, [] {}).controlador);
    auto [udp, tcp] = portas_livres(*c.sistema.rede);
    c.ponte.opcoes.descoberta = laco(udp);
    c.ponte.opcoes.servidor = laco(tcp);
    controlador::alternar_celular(c);
    EXPECT_EQ(c.config["mobile"], !k.ligado) << json::compacto(k.valor);
    {
      std::lock_guard g(c.ponte.estado->trava);
      EXPECT_EQ(c.ponte.estado->ativa, !k.ligado) << json::compacto(k.valor);
    }
    mobile::parar(c.ponte);
    EXPECT_TRUE(esperar_ate([&] { return c.ponte.estado.use_count() == 1; }));
  }
}

}  // namespace
