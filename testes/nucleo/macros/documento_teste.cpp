/*
 * Runs macros.json through macros::carregar on a simulated machine and checks the two lists that
 * come back: macros in canonical form and problems in Portuguese. A faulty macro is dropped with
 * one problem and its neighbours still load, while a file that can't be read gives one problem and
 * no macros. The fixture writes the text and loads it in one step, so most tests are tables of
 * input and expected output. The last tests call the validation, number and id helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/macros/documento.h"
#include "testes/apoio/entradas.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;

// The path as the macro code sees it. Tests that need the real place on disk ask no_disco for it.
constexpr const char* arquivo = "C:\\Users\\usuario\\AppData\\Roaming\\PRAVEX\\macros.json";

// GoogleTest builds a new fixture for each test, so a file written or a clock set in one does not
// reach the next.
class Documento : public testing::Test {
 protected:
  // Each call overwrites the same file, so one test can load many texts in turn.
  macros::Carregamento carregar(const std::string& texto) {
    m.escrever(arquivo, texto);
    return macros::carregar(m.maquina().arquivos(), m.maquina().relogio(), arquivo);
  }
  // One macro with these actions (and extra keys), loaded.
  macros::Carregamento uma(const Valor& extra) {
    // The defaults make a macro that loads without problems. update replaces keys of the same
    // name, so a case may bring its own name or actions, and an argument that is not an object
    // leaves the defaults alone.
    Valor e = {{"nome", "M"}, {"acoes", Valor::array()}};
    if (extra.is_object()) e.update(extra);
    return carregar(json::compacto(Valor::array({e})));
  }
  apoio::MaquinaTemporaria m;
};

// A missing file is an ordinary state, unlike an unreadable one, which gives a problem.
TEST_F(Documento, SemArquivoNadaESemProblema) {
  auto r = macros::carregar(m.maquina().arquivos(), m.maquina().relogio(), arquivo);
  EXPECT_TRUE(r.macros.empty());
  EXPECT_TRUE(r.problemas.empty());
}

TEST_F(Documento, ArrayOuObjetoComBomEPrimeiras50) {
  Valor lista = Valor::array();
  for (int i = 0; i < 60; ++i)
    lista.push_back({{"id", "m" + std::to_string(i)}, {"nome", "Macro " + std::to_string(i)}});
  // Two byte order marks in a row are skipped, not just one. The object form with a "macros" key
  // must load the same list as the bare array.
  const auto a = carregar("\xEF\xBB\xBF\xEF\xBB\xBF" + json::compacto(lista));
  const auto b = carregar(json::compacto(Valor{{"macros", lista}}));
  ASSERT_EQ(a.macros.size(), 50u);
  ASSERT_EQ(b.macros.size(), 50u);
  // Of 60 macros, m0 to m49 stay: the cut keeps the start of the list in its order.
  EXPECT_EQ(a.macros.back()["id"], "m49");
  EXPECT_EQ(a.macros[0]["id"], b.macros[0]["id"]);
  // Tops that hold no array give nothing and say nothing.
  for (const char* t : {"{\"macros\": 3}", "\"x\"", "7", "{}"}) {
    const auto r = carregar(t);
    EXPECT_TRUE(r.macros.empty() && r.problemas.empty()) << t;
  }
  const auto ruim = carregar("[{\"nome\": ");
  ASSERT_EQ(ruim.problemas.size(), 1u);
  EXPECT_TRUE(ruim.problemas[0].starts_with("não foi possível ler as macros: ")) << ruim.problemas[0];
}

// Nothing writes macros.json: an unreadable one is named in Portuguese,
// where it broke, and stays byte for byte, so the next load says it again.
TEST_F(Documento, ArquivoIlegivelEmPortuguesEIntacto) {
  struct Caso {
    std::string texto, problema;
  };
  // Columns count from 1. The first text has 10 characters and breaks at its end, column 11. In
  // the second, "[tru]" has its closing bracket at column 17, where an "e" was due. In the third,
  // 1e400 fills columns 21 to 25 and the number is reported at its last digit, with a message of
  // its own because the syntax is valid.
  const Caso casos[] = {
      {"[{\"nome\": ", "JSON inválido na linha 1, coluna 11"},
      {"[\n  {\"nome\": \"a\",\n   \"acoes\": [tru]}]", "JSON inválido na linha 3, coluna 17"},
      {"[{\"nome\": \"a\", \"x\": 1e400}]", "número grande demais na linha 1, coluna 25"},
  };
  for (const auto& c : casos) {
    m.escrever(arquivo, c.texto);
    for (int vez = 0; vez < 2; ++vez) {
      const auto r = macros::carregar(m.maquina().arquivos(), m.maquina().relogio(), arquivo);
      ASSERT_EQ(r.problemas.size(), 1u) << c.texto;
      EXPECT_EQ(r.problemas[0], "não foi possível ler as macros: " + c.problema);
      EXPECT_EQ(m.ler(arquivo), c.texto);
    }
    // No copy is set aside under another name either.
    EXPECT_FALSE(m.maquina().arquivos().existe(std::string(arquivo) + ".ilegivel"));
  }
}

// A pipe, a device link, a link loop or a folder under the name is never
// read and stays; the problem says what is there.
TEST_F(Documento, EntradaQueNaoEArquivoFicaESeExplica) {
  for (const auto entrada : apoio::entradas_nao_comuns) {
    SCOPED_TRACE(apoio::nome_entrada(entrada));
    // A machine of its own for each kind keeps one entry from standing in the way of the next.
    apoio::MaquinaTemporaria outra;
    // Writing a neighbour first puts the folder on disk, so the entry can then be created in it.
    outra.escrever(std::string(arquivo) + ".txt", "");
    const auto no_disco = outra.maquina().arquivos().no_disco(arquivo);
    apoio::criar_entrada(no_disco, entrada);
    // Taken before the load and compared after it, this shows that the entry was neither replaced
    // nor removed.
    const auto antes = apoio::o_que_ha(no_disco);
    const auto r = macros::carregar(outra.maquina().arquivos(), outra.maquina().relogio(), arquivo);
    EXPECT_TRUE(r.macros.empty());
    ASSERT_EQ(r.problemas.size(), 1u);
    // Only the start is compared, since the rest of the text depends on the kind of entry.
    EXPECT_TRUE(r.problemas[0].starts_with("não foi possível ler as macros: é ")) << r.problemas[0];
    EXPECT_EQ(apoio::o_que_ha(no_disco), antes);
  }
}

// Loading repairs what it can instead of refusing it. The name is trimmed and then cut from 45 to
// 40 characters, numbers and strings are converted to the type the field needs, an unknown icon
// becomes the default and unknown top-level keys are dropped.
TEST_F(Documento, FormaCanonica) {
  // A fixed clock makes the creation time predictable.
  m.maquina().relogio().definir_hora_local({2026, 3, 7, 9, 5, 2, 0});
  const auto r = uma(
      {{"nome", "  " + std::string(45, 'x') + "  "},
       {"descricao", 5},
       {"icone", "?"},
       {"extra", true},
       {"botao", "2"},
       {"config", {{"cor", "azul"}}},
       {"atalho", {{"vk", "65"}, {"mods", Valor::array({"shift", "ctrl", "ctrl", "Alt"})}}},
       {"acoes",
        Valor::array(
            {{{"tipo", "teclas"}, {"params", {{"vk", "65"}, {"mods", {"shift", "ctrl", "ctrl", "Alt"}}}}},
             {{"id", "b"}, {"tipo", "volume"}, {"params", {{"alvo", "canal:3"}, {"acao", "mutar"}, {"valor", 7}}}}})}});
  // The message is evaluated only when the assertion fails, and then the list has an element, so
  // indexing it is valid.
  ASSERT_TRUE(r.problemas.empty()) << r.problemas[0];
  const auto& x = r.macros.at(0);
  EXPECT_EQ(x["nome"], std::string(40, 'x'));
  EXPECT_EQ(x["descricao"], "5");
  EXPECT_EQ(x["icone"], "\uE945");
  EXPECT_FALSE(x.contains("extra"));
  EXPECT_EQ(x["botao"], 2);
  // Unlike the macro itself, config keeps keys it does not know and gains the missing defaults.
  EXPECT_EQ(x["config"], (Valor{{"cor", "azul"}, {"habilitada", true}, {"repeticoes", 1}}));
  // Modifiers lose duplicates and take a fixed order, ctrl before shift. The match is exact, so
  // "Alt" with a capital is dropped.
  EXPECT_EQ(x["atalho"], (Valor{{"vk", 65}, {"mods", {"ctrl", "shift"}}, {"texto", ""}}));
  EXPECT_EQ(x["criada"], "2026-03-07T09:05:02");
  // With neither date in the file, both get the time of the load.
  EXPECT_EQ(x["alterada"], x["criada"]);
  // Ids are made only where absent: 12 characters for a macro, 10 for an action. The second action
  // keeps its "b".
  EXPECT_EQ(x["id"].get<std::string>().size(), 12u);
  const auto& a0 = x["acoes"][0];
  EXPECT_EQ(a0["id"].get<std::string>().size(), 10u);
  EXPECT_EQ(a0["params"], (Valor{{"vk", 65}, {"mods", {"ctrl", "shift"}}}));
  // A channel mute keeps no value.
  EXPECT_EQ(x["acoes"][1],
            (Valor{{"id", "b"}, {"tipo", "volume"}, {"params", {{"alvo", "canal:3"}, {"acao", "mutar"}}}}));
}

// A shortcut that can't be used becomes null and never costs the macro. False and an empty object
// stay as they are, so callers can meet several forms of "no shortcut". In the integer form, 6 = 2
// + 4 stands for ctrl and shift.
TEST_F(Documento, AtalhoEBotao) {
  struct Caso {
    Valor atalho, esperado;
  };
  const std::vector<Caso> casos = {
      {{{"vk", 0}}, nullptr},
      {false, false},
      {Valor::object(), Valor::object()},
      {"Ctrl+K", nullptr},
      // Modifier bits written as an integer become the names.
      {{{"vk", 75}, {"mods", 6}, {"texto", "Ctrl + Shift + K"}},
       {{"vk", 75}, {"mods", {"ctrl", "shift"}}, {"texto", "Ctrl + Shift + K"}}},
      {{{"vk", 75}, {"mods", "x"}}, {{"vk", 75}, {"mods", Valor::array()}, {"texto", ""}}},
  };
  for (const auto& caso : casos) {
    const auto r = uma({{"atalho", caso.atalho}});
    ASSERT_EQ(r.macros.size(), 1u);
    EXPECT_EQ(r.macros[0]["atalho"], caso.esperado) << json::compacto(caso.atalho);
  }
  EXPECT_EQ(uma(Valor::object()).macros[0]["atalho"], nullptr);
  // A button out of range falls back to 0, a fraction is cut, 4.9 to 4, and true counts as 1.
  for (const auto& [botao, esperado] :
       std::vector<std::pair<Valor, int>>{{7, 0}, {"2", 2}, {-1, 0}, {4.9, 4}, {true, 1}})
    EXPECT_EQ(uma({{"botao", botao}}).macros[0]["botao"], esperado) << json::compacto(botao);
}

// Every problem text, one macro per case.
TEST_F(Documento, Problemas) {
  auto acao = [](const char* tipo, Valor params) { return Valor{{"tipo", tipo}, {"params", std::move(params)}}; };
  Valor muitas = Valor::array();
  // One action past the maximum of 200, each valid by itself, so only the count can be at fault.
  for (int i = 0; i < 201; ++i) muitas.push_back(acao("esperar", {{"ms", 1}}));
  struct Caso {
    Valor macro;
    std::string problema;
  };
  // A message quotes the name as written, untrimmed, or "?" when the entry is no object. A missing
  // type prints as None. Key 17 is Ctrl itself, refused in "teclas" because a modifier alone is no
  // combination. A repeat needs enough actions before it: in second place it can reach back over
  // 1, not 2.
  const std::vector<Caso> casos = {
      {7, "macro \"?\" ignorada: macro inválida"},
      {{{"nome", "   "}}, "macro \"   \" ignorada: dê um nome para a macro"},
      {{{"acoes", muitas}}, "macro \"M\" ignorada: no máximo 200 ações por macro"},
      {{{"acoes", {3}}}, "macro \"M\" ignorada: ação inválida"},
      {{{"acoes", {{{"tipo", "pular"}}}}}, "macro \"M\" ignorada: tipo de ação desconhecido: pular"},
      {{{"acoes", {{{"x", 1}}}}}, "macro \"M\" ignorada: tipo de ação desconhecido: None"},
      {{{"acoes", {acao("teclas", {{"vk", 0}})}}},
       "macro \"M\" ignorada: clique na caixa e aperte a tecla ou a combinação"},
      {{{"acoes", {acao("teclas", {{"vk", 17}})}}},
       "macro \"M\" ignorada: escolha uma tecla além de Ctrl/Alt/Shift/Win"},
      {{{"acoes", {acao("segurar", {{"vk", 300}})}}}, "macro \"M\" ignorada: tecla: use um valor entre 1 e 254"},
      {{{"acoes", {acao("soltar", {{"vk", "a"}})}}}, "macro \"M\" ignorada: tecla: precisa ser um número"},
      {{{"acoes", {acao("midia", {{"comando", "parar"}})}}}, "macro \"M\" ignorada: escolha um comando de mídia"},
      {{{"acoes", {acao("volume", {{"alvo", "foco"}, {"acao", "mutar"}})}}},
       "macro \"M\" ignorada: escolha o que vai ter o volume alterado"},
      {{{"acoes", {acao("volume", {{"alvo", "canal:5"}, {"acao", "mutar"}})}}},
       "macro \"M\" ignorada: escolha o que vai ter o volume alterado"},
      {{{"acoes", {acao("volume", {{"alvo", "master"}, {"acao", "subir"}})}}},
       "macro \"M\" ignorada: escolha o que fazer com o volume"},
      {{{"acoes", {acao("volume", {{"alvo", "app:x"}, {"acao", "definir"}, {"valor", 101}})}}},
       "macro \"M\" ignorada: volume (%): use um valor entre 0 e 100"},
      {{{"acoes", {acao("dispositivo", {{"fluxo", "saida"}})}}},
       "macro \"M\" ignorada: escolha o dispositivo de áudio"},
      {{{"acoes", {acao("esperar", {{"ms", 0}})}}}, "macro \"M\" ignorada: espera (ms): use um valor entre 1 e 60000"},
      {{{"acoes", {acao("esperar", {}), acao("repetir", {{"quantas", 201}})}}},
       "macro \"M\" ignorada: quantas ações: use um valor entre 1 e 200"},
      {{{"acoes", {acao("esperar", {}), acao("repetir", {{"vezes", 0}})}}},
       "macro \"M\" ignorada: repetições: use um valor entre 1 e 100"},
      {{{"acoes", {acao("repetir", {})}}}, "macro \"M\" ignorada: ação 1: não há 1 ações antes dela para repetir"},
      {{{"acoes", {acao("esperar", {}), acao("repetir", {{"quantas", 2}})}}},
       "macro \"M\" ignorada: ação 2: não há 2 ações antes dela para repetir"},
      {{{"acoes", {acao("abrir_app", {{"caminho", "C:\\x\\notas.txt"}})}}},
       "macro \"M\" ignorada: escolha um programa (.exe) ou atalho (.lnk)"},
      {{{"acoes", {acao("ativar_janela", {{"nome", "X"}})}}}, "macro \"M\" ignorada: escolha o aplicativo"},
      {{{"config", {{"repeticoes", 0}}}}, "macro \"M\" ignorada: repetir a macro: use um valor entre 1 e 100"},
      {{{"config", {{"repeticoes", "muitas"}}}}, "macro \"M\" ignorada: repetir a macro: precisa ser um número"},
  };
  for (const auto& caso : casos) {
    Valor e = caso.macro;
    // Cases about other fields may leave the name out; without one they would all fail on the name
    // instead.
    if (e.is_object() && !e.contains("nome")) e["nome"] = "M";
    const auto r = carregar(json::compacto(Valor::array({e, {{"nome", "boa"}}})));
    ASSERT_EQ(r.problemas.size(), 1u) << json::compacto(e);
    EXPECT_EQ(r.problemas[0], caso.problema);
    // The valid one after it still loads.
    ASSERT_EQ(r.macros.size(), 1u);
    EXPECT_EQ(r.macros[0]["nome"], "boa");
  }
}

TEST_F(Documento, AcoesValidasNosLimites) {
  auto& relogio = m.maquina().relogio();
  struct Caso {
    Valor acao, params;
  };
  // The params are rebuilt, with defaults filled in and unknown keys dropped. Params that are
  // missing or are an array count as empty, which gives a wait of 500. Modifier bits are not
  // accepted here, unlike in a shortcut, so mods 3 ends as an empty list. The window's exe is
  // lowercased and also serves as its name, while a program path keeps its case though ".EXE" is
  // recognised.
  const std::vector<Caso> casos = {
      {{{"tipo", "teclas"}, {"params", {{"vk", " 6_5 "}, {"mods", 3}}}}, {{"vk", 65}, {"mods", Valor::array()}}},
      {{{"tipo", "volume"}, {"params", {{"alvo", "app:"}, {"acao", "aumentar"}}}},
       {{"alvo", "app:"}, {"acao", "aumentar"}, {"valor", 10}}},
      {{{"tipo", "dispositivo"}, {"params", {{"fluxo", "entrada"}, {"id", 12}, {"nome", false}}}},
       {{"fluxo", "entrada"}, {"id", "12"}, {"nome", ""}}},
      {{{"tipo", "esperar"}, {"params", Valor::array()}}, {{"ms", 500}}},
      {{{"tipo", "repetir"}}, {{"quantas", 1}, {"vezes", 2}}},
      {{{"tipo", "abrir_app"}, {"params", {{"caminho", "C:\\Jogos\\Meu Jogo.EXE"}}}},
       {{"caminho", "C:\\Jogos\\Meu Jogo.EXE"}}},
      {{{"tipo", "ativar_janela"}, {"params", {{"exe", "Discord.EXE"}}}},
       {{"exe", "discord.exe"}, {"nome", "discord.exe"}}},
      {{{"tipo", "midia"}, {"params", {{"comando", "volume_menos"}, {"x", 1}}}}, {{"comando", "volume_menos"}}},
  };
  for (const auto& caso : casos) {
    auto r = macros::validar_acao(caso.acao, relogio);
    ASSERT_TRUE(r) << json::compacto(caso.acao) << ": " << r.error();
    // The cases carry no id, so the generated one is left out of the comparison.
    EXPECT_EQ((*r)["params"], caso.params) << json::compacto(caso.acao);
    EXPECT_EQ((*r)["tipo"], caso.acao["tipo"]);
  }
}

// Numbers saturate and strings do not: 1e300 becomes INT64_MAX, but "9223372036854775808", one
// past that maximum, gives nothing. Fractions are cut toward zero, -2.9 to -2, yet the string
// "1.5" is refused. Strings may have outer spaces, a sign and underscores between digits.
TEST(InteiroDeValor, Formas) {
  const std::vector<std::pair<Valor, std::optional<int64_t>>> casos = {
      {Valor(18446744073709551615ull), INT64_MAX},
      {-5, -5},
      {-2.9, -2},
      {1e300, INT64_MAX},
      {true, 1},
      {"  -1_000 ", -1000},
      {"+7", 7},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"1.5", std::nullopt},
      {nullptr, std::nullopt},
      {Valor::array({1}), std::nullopt},
  };
  for (const auto& [v, esperado] : casos) EXPECT_EQ(macros::inteiro_de_valor(v), esperado) << json::compacto(v);
}

TEST(GerarId, HexadecimalDiferenteNoMesmoInstante) {
  plataforma::simulada::RelogioVirtual relogio;
  // The virtual clock is not advanced between the calls, so the time alone can't tell the ids
  // apart.
  const auto a = macros::gerar_id(relogio, 12), b = macros::gerar_id(relogio, 40);
  EXPECT_EQ(a.size(), 12u);
  EXPECT_EQ(b.size(), 40u);
  // Cut to equal length, since strings of 12 and 40 characters would differ anyway.
  EXPECT_NE(a, b.substr(0, 12));
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
