/*
 * Follows media sessions and windows from a JSON description to the interfaces the program reads:
 * manager, session, properties and timeline on one side, window list and automation elements on
 * the other. Descriptions give times in seconds, and the timeline returns them in ticks of 100 ns.
 * One test skips the machine and drives a session directly with a fixed clock function, to check
 * the position arithmetic alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "nucleo/comum/base64.h"
#include "nucleo/comum/ids.h"
#include "nucleo/imagem/decodificar.h"
#include "plataforma/simulada/maquina.h"
#include "plataforma/simulada/midia_simulada.h"

namespace {

using nlohmann::json;
using plataforma::simulada::Maquina;

struct MaquinaMidia : testing::Test {
  std::filesystem::path raiz = std::filesystem::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6));
  // Must stay declared after raiz: members are initialised in declaration order, and the machine
  // is built from that path.
  Maquina m{raiz};
  ~MaquinaMidia() override { std::filesystem::remove_all(raiz); }
};

TEST_F(MaquinaMidia, PadraoTemUmPlayerComCapaDecodificavel) {
  ASSERT_TRUE(m.carregar(Maquina::descricao_padrao()));
  auto ger = m.sistema().midia->obter_gerenciador();
  ASSERT_TRUE(ger);
  auto atual = ger->sessao_atual();
  ASSERT_TRUE(atual);
  EXPECT_EQ(atual->id_app(), "Spotify.exe");
  auto props = atual->propriedades();
  ASSERT_TRUE(props && props->miniatura);
  auto tamanho = props->miniatura->abrir();
  ASSERT_TRUE(tamanho);
  // abrir gives the size in bytes and ler takes the most to read, so this asks for the whole
  // cover.
  auto bytes = props->miniatura->ler(uint32_t(*tamanho));
  ASSERT_TRUE(bytes);
  auto img = imagem::decodificar(*bytes);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->largura, 160u);
  auto tempo = atual->linha_tempo();
  ASSERT_TRUE(tempo);
  // 215 s in 100 ns ticks; the value is already past the range of a signed 32-bit integer.
  EXPECT_EQ(*tempo->fim, 2'150'000'000);
  EXPECT_GT(tempo->atualizado_em, 0);
}

TEST_F(MaquinaMidia, SobreORelogioRealAPosicaoLidaContinuaRecente) {
  // Loaded under the virtual clock, read under another: the stamp moves with it.
  ASSERT_TRUE(m.carregar(Maquina::descricao_padrao()));
  auto outro = std::make_shared<plataforma::simulada::RelogioVirtual>();
  // The gap is 500,000 s, almost six days, so a stamp left on the machine's own clock would look
  // very old.
  outro->definir_ticks_1601(m.relogio().ticks_desde_1601() + 5'000'000'000'000);
  plataforma::Sistema nativo = m.sistema();
  nativo.relogio = outro;
  auto s = m.sistema_sobre(nativo);
  auto tempo = s.midia->obter_gerenciador()->sessao_atual()->linha_tempo();
  // Neither clock has moved since the load, so the age is exactly zero and equality can be
  // required.
  EXPECT_EQ(tempo->atualizado_em, outro->ticks_desde_1601());
}

TEST_F(MaquinaMidia, SessoesEJanelasDaDescricao) {
  // These four bytes are not an image: the cover is only decoded from base64 and handed on, so
  // loading must not demand a valid picture.
  const std::vector<uint8_t> capa{1, 2, 3, 4};
  json d = json::parse(R"({
    "midia": {"sessoes": [
      {"app": "A", "tocando": false, "taxa": 1.5, "inicio": 1, "duracao": 10, "posicao": 2, "buscar": null},
      {"app": null, "status": null, "controles": false}
    ], "atual": null},
    "janelas": [
      {"id": 4096, "titulo": "Netflix - Chrome", "pid": 7, "exe": "C:\\Chrome\\chrome.exe", "area": [0, 0, 640, 360],
       "filhas": [{"classe": "Chrome_RenderWidgetHostHWND", "area": [0, 0, 100, 50]}],
       "elementos": [{"nome": "Próximo episódio"}, {"tipo": "link", "nome": null, "invocavel": false}]},
      {"titulo": "Oculta", "visivel": false, "minimizada": true}
    ]})");
  d["midia"]["sessoes"][0]["capa"] = base64::codificar(capa);
  ASSERT_TRUE(m.carregar(d));
  auto s = m.sistema();
  auto ger = s.midia->obter_gerenciador();
  // A null "atual" means no current session, even though two are listed.
  EXPECT_FALSE(ger->sessao_atual());
  auto lista = ger->sessoes();
  ASSERT_EQ(lista.size(), 2u);
  // Without a status, "tocando": false gives 5; the explicit null in the second session gives no
  // status at all.
  EXPECT_EQ(lista[0]->reproducao()->status, 5);
  EXPECT_EQ(lista[0]->reproducao()->taxa, 1.5);
  // "buscar": null keeps the controls but turns position off, whereas "controles": false removes
  // them altogether.
  EXPECT_FALSE(lista[0]->reproducao()->controles->posicao);
  // The position is counted from the start: 1 s + 2 s = 3 s, or 30,000,000 ticks.
  EXPECT_EQ(*lista[0]->linha_tempo()->posicao, 30'000'000);
  EXPECT_EQ(*lista[0]->propriedades()->miniatura->ler(100), capa);
  EXPECT_FALSE(lista[1]->id_app());
  EXPECT_FALSE(lista[1]->reproducao()->status);
  EXPECT_FALSE(lista[1]->reproducao()->controles);

  auto janelas = s.janelas->listar();
  // The hidden, minimised window is listed too, and it needs no id in the description.
  ASSERT_EQ(janelas.size(), 2u);
  EXPECT_EQ(janelas[0], 4096u);
  // The limit of 7 characters cuts "Netflix - Chrome" down to "Netflix".
  EXPECT_EQ(s.janelas->titulo(janelas[0], 7), "Netflix");
  EXPECT_EQ(s.janelas->executavel(janelas[0]), "C:\\Chrome\\chrome.exe");
  EXPECT_TRUE(s.janelas->minimizada(janelas[1]));
  auto filhas = s.janelas->filhas(janelas[0]);
  ASSERT_EQ(filhas.size(), 1u);
  EXPECT_EQ(s.janelas->classe(filhas[0], 64), "Chrome_RenderWidgetHostHWND");
  EXPECT_EQ(s.janelas->area_cliente(filhas[0])->direita, 100);
  auto cliente = s.automacao->criar();
  // An element without a "tipo" counts as a button, so only the first one is found here and the
  // second appears among the links.
  auto botoes = cliente->descendentes(4096, plataforma::TipoControle::botao);
  ASSERT_TRUE(botoes && botoes->size() == 1);
  EXPECT_EQ((*botoes)[0]->nome(), "Próximo episódio");
  auto links = cliente->descendentes(4096, plataforma::TipoControle::hiperlink);
  ASSERT_TRUE(links && links->size() == 1);
  EXPECT_FALSE((*links)[0]->nome());
  // "invocavel": false lets the element be found but makes invoking it fail.
  EXPECT_FALSE((*links)[0]->invocar());
}

TEST(SessaoSimulada, TaxaSemSentidoNaoTiraAPosicaoDaFaixa) {
  // A NaN rate, or one too large for the elapsed time, once wrapped the
  // position far below zero.
  struct Caso {
    double taxa;
    int64_t posicao;
  };
  // The clock reads 1,500 and the stamp is 1,000, so 500 ticks have passed. Rate 2 gives 2,000 +
  // 1,000 = 3,000; NaN adds nothing and leaves 2,000; 1e300 is held at the end of the track,
  // 90,000.
  const Caso casos[] = {{2.0, 3'000}, {std::nan(""), 2'000}, {1e300, 90'000}};
  for (const auto& c : casos) {
    plataforma::simulada::DadosSessaoSimulada d;
    d.taxa = c.taxa;
    d.fim = 90'000;
    d.posicao = 2'000;
    d.atualizado_em = 1'000;
    plataforma::simulada::SessaoSimulada s(d, [] { return int64_t{1'500}; });
    // Pausing makes the session work out the position for the current time and store it, which is
    // what dados() shows next.
    ASSERT_TRUE(s.comandar(plataforma::ComandoSessao::pausar));
    EXPECT_EQ(s.dados().posicao, c.posicao) << c.taxa;
  }
}

TEST_F(MaquinaMidia, ErrosDeDescricao) {
  // Beyond wrong types and bad base64, these cover a current index of 0 into an empty list, an
  // area of three numbers where four are needed, an unknown element type and a negative pid.
  const char* casos[] = {
      R"({"midia": []})",
      R"({"midia": {"sessoes": [{"titulo": 3}]}})",
      R"({"midia": {"sessoes": [{"capa": "não é base64"}]}})",
      R"({"midia": {"sessoes": [], "atual": 0}})",
      R"({"janelas": {}})",
      R"({"janelas": [{"area": [0, 0, 1]}]})",
      R"({"janelas": [{"elementos": [{"tipo": "caixa"}]}]})",
      R"({"janelas": [{"pid": -1}]})",
  };
  for (const char* c : casos) {
    auto r = m.carregar(json::parse(c));
    ASSERT_FALSE(r) << c;
    EXPECT_FALSE(r.error().empty());
  }
}

}  // namespace
