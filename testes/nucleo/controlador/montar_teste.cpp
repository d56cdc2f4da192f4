/*
 * Checks the state that montar builds from a configuration, before any tick has run. The result
 * holds the controller and a forwarder: events put in through the notifier wake the owner and wait
 * in a queue, while MIDI items need the forwarder to carry them from the device side to the
 * controller's queue. The remaining tests cover how stored data is filtered on the way in: mutes
 * kept over a restart, trusted phones and leftover temporary files.
 */
#include <gtest/gtest.h>

#include "controlador_fixture.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/pedidos.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;

// Of the five phone entries only "a" and "c" survive: the others have an empty id, a hash that is
// a number, or are not an object at all. A missing name is accepted and left out of the result.
TEST(Montar, CanaisERegistrosIniciais) {
  apoio::MaquinaTemporaria m;
  int acordadas = 0;
  const auto cfg = Valor::parse(R"({"dispositivo": "Meu Controle", "mobile_confiaveis": [
      {"id": "a", "hash": "h", "nome": "Moto"}, {"id": "", "hash": "h"}, {"id": "b", "hash": 5}, 3,
      {"id": "c", "hash": "h2"}]})");
  auto [c, encaminhador] = controlador::montar(m.sistema(), cfg, [&] { ++acordadas; });

  EXPECT_TRUE(c.alterado);
  EXPECT_FALSE(c.encerrado);
  EXPECT_EQ(c.versao, "3.0.7");
  EXPECT_EQ(json::compacto(c.atualizador.atualizacao), R"({"estado":null})");
  EXPECT_EQ(c.enlace_midi.dispositivo_midi, "Meu Controle");
  EXPECT_EQ(
      mobile::lista_confiaveis(*c.ponte.estado),
      (std::vector<Valor>{Valor{{"id", "a"}, {"hash", "h"}, {"nome", "Moto"}}, Valor{{"id", "c"}, {"hash", "h2"}}}));
  EXPECT_EQ(json::compacto(c.display_usb.estado->status),
            R"({"blk":false,"detalhe":"","porta":"","reinicio":"","status":"desligado","taxa":0,"versao":""})");
  EXPECT_FALSE(midi::conectado(*c.enlace_midi.conexao_midi));

  // One notification does two things: it queues the event and calls the wake callback once, so the
  // owner knows there is something to read.
  controlador::notificar(c.notificador, controlador::evento::BotaoBarra{"tocar"});
  EXPECT_EQ(acordadas, 1);
  auto e = c.eventos.tentar_receber();
  ASSERT_TRUE(e);
  EXPECT_EQ(std::get<controlador::evento::BotaoBarra>(*e).texto, "tocar");

  // MIDI items go device → forwarder → fila_midi.
  c.enlace_midi.envio_midi_callback->enviar(controlador::EventoMidi::de_mensagem(0x7F14B0));
  // Both senders feed the same device-side queue, so the message sent first through the callback
  // also comes out first.
  c.enlace_midi.envio_midi.enviar(controlador::EventoMidi::conectado_agora());
  while (auto item = encaminhador.de_dispositivo.tentar_receber()) encaminhador.para_fila.enviar(*item);
  const auto pot = c.enlace_midi.fila_midi.tentar_receber();
  ASSERT_TRUE(pot);
  EXPECT_FALSE(pot->conectado());
  // The message is packed with the status in the lowest byte: 0x7F14B0 gives status 0xB0, then
  // 0x14, then 0x7F.
  EXPECT_EQ(pot->status(), 0xB0);
  EXPECT_EQ(pot->dado1(), 0x14);
  EXPECT_EQ(pot->dado2(), 0x7F);
  EXPECT_TRUE(c.enlace_midi.fila_midi.tentar_receber()->conectado());
}

// Each of the four entries counts by truthiness, so "x" mutes while 0 and null do not. A list of
// another length, or an object, is ignored as a whole rather than applied in part.
TEST(Montar, MudosDoReinicio) {
  struct Caso {
    const char* mudo_reinicio;
    std::array<bool, 4> mudos;
  };
  const Caso casos[] = {
      {R"([true, 0, "x", null])", {true, false, true, false}},
      {R"([1, 1, 1])", {false, false, false, false}},  // not four entries
      {R"([1, 1, 1, 1, 1])", {false, false, false, false}},
      {R"({"0": true})", {false, false, false, false}},
  };
  apoio::MaquinaTemporaria m;
  for (const auto& caso : casos) {
    // The vu key is there to show that the other settings stay when mudo_reinicio is taken out.
    const auto cfg = Valor{{"mudo_reinicio", Valor::parse(caso.mudo_reinicio)}, {"vu", true}};
    auto c = std::move(controlador::montar(m.sistema(), cfg, [] {}).controlador);
    EXPECT_EQ(apoio::mudos(c), caso.mudos) << caso.mudo_reinicio;
    EXPECT_EQ(json::compacto(c.config), R"({"vu":true})");  // taken out of the map
  }
}

// The first eight entries win, in list order: of id0 to id11 the last one kept is id7. An object
// in place of the list gives no phones.
TEST(Montar, NoMaximoOitoCelulares) {
  Valor lista = Valor::array();
  for (int i = 0; i < 12; ++i) lista.push_back(Valor{{"id", "id" + std::to_string(i)}, {"hash", "h"}});
  const auto r = mobile::confiaveis_da_config(lista);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r.back().id, "id7");
  EXPECT_TRUE(mobile::confiaveis_da_config(Valor::object()).empty());
}

TEST(Montar, RemoveTemporariosDeixadosPorUmaGravacaoInterrompida) {
  apoio::MaquinaTemporaria m;
  const std::string pasta = apoio::pasta_dados;
  const std::vector<std::string> nomes = {"config.json.tmp-0a1b2c3d",    "widget.json.tmp-ffffffff",
                                          "modo-view.json.tmp-12345678", "config.json",
                                          "config.json.tmp-0A1B2C3D",    "config.json.tmp-0a1b2c",
                                          "notas.txt.tmp-0a1b2c3d",      "letra.json.tmp-0a1b2c3d.bak"};
  for (const auto& n : nomes) m.escrever(pasta + "\\" + n, "{}");
  (void)controlador::montar(m.sistema(), Valor::object(), [] {});
  // Collected in the order of nomes, so the comparison below is by position and does not depend on
  // how the folder is listed.
  std::vector<std::string> ficaram;
  for (const auto& n : nomes)
    if (m.maquina().arquivos().existe(pasta + "\\" + n)) ficaram.push_back(n);
  EXPECT_EQ(ficaram, (std::vector<std::string>{"config.json", "config.json.tmp-0A1B2C3D", "config.json.tmp-0a1b2c",
                                               "notas.txt.tmp-0a1b2c3d", "letra.json.tmp-0a1b2c3d.bak"}));
}

}  // namespace
