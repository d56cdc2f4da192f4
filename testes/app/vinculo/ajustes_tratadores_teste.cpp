/*
 * Drives the settings handlers through raiz with a key and a text value, then reads the result
 * from the config, the JSON documents and feito, the log of side effects. The prefix of a key
 * picks the store: "w:" is widget.json, "l:" is letra.json and "c:" is the config. Hot-key capture
 * takes several steps: alterar starts it, and the timer's task then reads the held keys until a
 * combination is stored or the capture is cancelled. The log keeps growing, so tests clear it
 * before the action they measure.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "apoio_ajustes.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/sistema/autostart.h"

namespace {

using app::vinculo::EntradaSeletor;

class TratadoresAjustes : public apoio::ContextoAjustes {
 protected:
  void alterar(const std::string& chave, const std::string& valor = "") { raiz.alterar_ajuste(chave, valor); }
  void restaurar(const std::string& chave) { raiz.restaurar_padrao(chave); }
  bool tem(const std::string& coisa) { return std::find(feito.begin(), feito.end(), coisa) != feito.end(); }
};

TEST_F(TratadoresAjustes, RegraGeral) {
  struct Caso {
    const char* chave;
    const char* valor;
    const char* widget;    // widget.json before, or null for none
    json::Valor esperado;  // null: nothing stored
  };
  // Text becomes a number only if all of it parses, so "12abc" stays text. Numbers are rounded to
  // whole ones with halves going away from zero: 72.5 gives 73 and -0.5 gives -1. "nan" does
  // parse, but is stored as 0.
  const Caso casos[] = {
      {"w:fps", "60", nullptr, 60},
      {"w:tam", "72.5", nullptr, 73},
      {"w:tam", "-0.5", nullptr, -1},
      {"w:tam", "1e2", nullptr, 100},
      {"w:tam", "+7", nullptr, 7},
      {"w:tam", "palavra", nullptr, "palavra"},
      {"w:tam", "12abc", nullptr, "12abc"},
      {"w:tam", "nan", nullptr, 0},
      {"w:ligado", "", nullptr, true},  // an empty value flips a boolean
      {"w:ligado", "", R"({"ligado":true})", false},
      {"w:ligado", "false", R"({"ligado":true})", false},
      {"w:ligado", "sim", R"({"ligado":true})", false},  // only "true" is true
      {"w:estilo", "onda", nullptr, "onda"},
      {"w:estilo", "", nullptr, nullptr},  // empty, not a boolean: nothing
      {"w:novo", "3", nullptr, "3"},       // no default: the text itself
  };
  // Each case starts without widget.json, so nothing leaks in from the case before. The result of
  // the removal is ignored because the file may not exist yet.
  for (const auto& k : casos) {
    (void)m.maquina().arquivos().remover(std::string(apoio::pasta_dados) + "\\widget.json");
    if (k.widget) escrever("widget.json", k.widget);
    alterar(k.chave, k.valor);
    // Drops the two-character "w:" prefix to get the name stored in the document.
    const std::string nome = std::string(k.chave).substr(2);
    const json::Valor doc = ler_json("widget.json");
    if (k.esperado.is_null()) {
      EXPECT_TRUE(doc.is_null()) << k.chave << "=" << k.valor << " escreveu " << doc.dump();
    } else {
      ASSERT_TRUE(doc.is_object()) << k.chave << "=" << k.valor;
      EXPECT_TRUE(ajustes::iguais(doc[nome], k.esperado)) << k.chave << "=" << k.valor << ": " << doc[nome].dump();
    }
  }
}

TEST_F(TratadoresAjustes, AlternadoresEConfig) {
  // "c:vu" flips whatever the value, and a non-boolean becomes true.
  alterar("c:vu", "qualquer");
  EXPECT_EQ(c().config["vu"], false);
  alterar("c:vu");
  EXPECT_EQ(c().config["vu"], true);
  c().config["mostrador"] = "sim";
  alterar("c:mostrador");
  EXPECT_EQ(c().config["mostrador"], true);
  // "c:tema" with an empty value stores nothing but still refreshes.
  const json::Valor antes = c().config;
  // Cleared first, so that finding it true again shows the refresh was requested even though
  // nothing was stored.
  c().alterado = false;
  alterar("c:tema");
  EXPECT_EQ(c().config, antes);
  EXPECT_TRUE(c().alterado);
  alterar("c:tema", "claro");
  EXPECT_EQ(c().config["tema"], "claro");
  EXPECT_EQ(ler_json("config.json")["tema"], "claro");

  // The hot-key switch: missing counts as on.
  c().config.erase("atalho_ligado");
  alterar("atalho");
  EXPECT_EQ(c().config["atalho_ligado"], false);
  alterar("atalho");
  EXPECT_EQ(c().config["atalho_ligado"], true);

  // "simular_pausa" stores nothing anywhere.
  const json::Valor config = c().config;
  alterar("simular_pausa");
  EXPECT_EQ(c().config, config);
  EXPECT_TRUE(ler_json("widget.json").is_null());
}

TEST_F(TratadoresAjustes, CompoeOCanto) {
  struct Caso {
    const char* antes;  // widget.json
    const char* chave;
    const char* valor;
    const char* canto;
  };
  // The first letter is the height and the second the side, and changing one keeps the other: "id"
  // with side "e" gives "ie". When the old value has no usable halves ("livre", 5 or "é"), the
  // missing height is "m" and the missing side is "c", so "livre" with side "d" gives "md".
  // Choosing "livre" as the side replaces the whole value, while as the height it is simply joined
  // to the old side.
  const Caso casos[] = {
      {R"({"canto":"livre"})", "w:@altura", "s", "sc"},
      {R"({"canto":"id"})", "w:@lado", "e", "ie"},
      {R"({"canto":"id"})", "w:@lado", "livre", "livre"},
      {R"({"canto":"livre"})", "w:@lado", "d", "md"},
      {R"({"canto":"sd"})", "w:@altura", "i", "id"},
      {R"({"canto":"sd"})", "w:@altura", "livre", "livred"},  // "livre" is not special for the height
      {R"({"canto":5})", "w:@lado", "c", "mc"},
      {R"({"canto":"é"})", "w:@altura", "s", "sc"},
  };
  for (const auto& k : casos) {
    escrever("widget.json", k.antes);
    alterar(k.chave, k.valor);
    EXPECT_EQ(ler_json("widget.json")["canto"], k.canto) << k.antes << " " << k.chave << "=" << k.valor;
  }
}

TEST_F(TratadoresAjustes, EfeitosDepoisDaMudanca) {
  // Filled by hand so that the change below has a preview to drop.
  ctx.tela->emprestar_mut()->previa.emplace();
  alterar("w:opac", "50");
  EXPECT_FALSE(ctx.tela->emprestar()->previa.has_value());  // the preview reads the files again
  EXPECT_EQ(*ctx.ultima_operacao, "w:opac");
  // The order counts: the effects of the change come first and the tick runs last.
  EXPECT_EQ(feito, (std::vector<std::string>{"reiniciar_widget", "recarregar_modo_view", "passo"}));
  EXPECT_TRUE(c().alterado);

  feito.clear();
  alterar("c:mostrador_cor", "azul");
  EXPECT_EQ(feito, (std::vector<std::string>{"recarregar_modo_view", "mostrador master 83", "passo"}));
  EXPECT_EQ(c().config["mostrador_cor"], "azul");

  feito.clear();
  // The dial is redrawn from the first channel and the first pot, so "mic" at position 12 must be
  // logged as "mostrador mic 12".
  c().config["canais"] = json::Valor::array({"mic", "master", "foco", "nenhum"});
  c().pots[0].posicao = 12;
  alterar("c:mostrador_estilo", "reto");
  EXPECT_EQ(feito, (std::vector<std::string>{"recarregar_modo_view", "mostrador mic 12", "passo"}));

  // "abrir_view" only toggles the View-mode window and runs the tick.
  feito.clear();
  c().alterado = false;
  alterar("abrir_view");
  EXPECT_EQ(feito, (std::vector<std::string>{"abrir_modo_view", "passo"}));
  EXPECT_FALSE(c().alterado);
  // Still the key of the earlier change: opening the View mode is not recorded as an operation.
  EXPECT_EQ(*ctx.ultima_operacao, "c:mostrador_estilo");
}

TEST_F(TratadoresAjustes, ListasDeEscolha) {
  ASSERT_TRUE(m.maquina()
                  .carregar(*json::ler(R"({"audio":{
                    "saida":[{"id":"{0.0.0.00000000}.{b}","nome":"Caixa","padrao":true},
                             {"id":"{0.0.0.00000000}.{a}","nome":"Fone"}],
                    "entrada":[]}})"))
                  .has_value());
  alterar("dev_saida");
  // The first entry has no id and serves as the heading; the devices follow in the order they were
  // loaded.
  EXPECT_EQ(entradas,
            (std::vector<EntradaSeletor>{
                {std::nullopt, "SAÍDAS DE SOM"}, {"{0.0.0.00000000}.{b}", "Caixa"}, {"{0.0.0.00000000}.{a}", "Fone"}}));
  // The current value is the id of the device marked as default, not simply the first one in the
  // list.
  EXPECT_EQ(valor_atual, "{0.0.0.00000000}.{b}");
  EXPECT_FALSE(com_icones);
  EXPECT_EQ(raiz.tipo_escolha(), 100);

  alterar("dev_entrada");
  // With no microphones the list still opens with its heading, and the current value is empty.
  EXPECT_EQ(entradas, (std::vector<EntradaSeletor>{{std::nullopt, "MICROFONES"}}));
  EXPECT_EQ(valor_atual, "");
  EXPECT_EQ(raiz.tipo_escolha(), 101);

  escrever("letra.json", R"({"fonte":"Georgia"})");
  alterar("l:fonte_botao");
  ASSERT_EQ(entradas.size(), 7u);
  EXPECT_EQ(entradas[6], (EntradaSeletor{"Segoe Black", "Segoe Black"}));
  EXPECT_EQ(valor_atual, "Georgia");
  EXPECT_EQ(raiz.tipo_escolha(), 102);
  escrever("letra.json", R"({"fonte":3})");
  alterar("l:fonte_botao");
  // A font that is not a string falls back to the default name.
  EXPECT_EQ(valor_atual, "Inter");
}

TEST_F(TratadoresAjustes, InicializacaoQueFalhaAvisa) {
  alterar("iniciar");
  EXPECT_TRUE(c().fila_ui.empty());
  EXPECT_TRUE(sistema::ler_inicializacao(c().sistema, "PRAVEX"));
  alterar("iniciar");
  EXPECT_FALSE(sistema::ler_inicializacao(c().sistema, "PRAVEX"));
  // Switching on without knowing the program's path fails.
  ctx.ajustes.caminho_programa = [] { return std::optional<std::string>(); };
  // The second call above left startup off, so this one tries to switch it on and needs the path.
  // The failure reaches the user as one queued error message.
  alterar("iniciar");
  ASSERT_EQ(c().fila_ui.size(), 1u);
  EXPECT_EQ(c().fila_ui[0].tipo, controlador::TipoEventoUi::mensagem_erro);
  EXPECT_EQ(c().fila_ui[0].texto, "Não consegui alterar a inicialização.");
}

TEST_F(TratadoresAjustes, RestaurarPadrao) {
  escrever("widget.json", R"({"canto":"sd","movido":true,"tam":300,"atalho":{"mods":1,"vk":2}})");
  escrever("letra.json", R"({"fonte":"Impact","v":4})");
  // Restoring the height resets the whole corner to "livre" and clears "movido" with it; unrelated
  // keys such as "tam" keep their values.
  restaurar("w:@altura");
  auto w = ler_json("widget.json");
  EXPECT_EQ(w["canto"], "livre");
  EXPECT_EQ(w["movido"], false);
  EXPECT_EQ(w["tam"], 300);
  // Here the View mode is reloaded before the widget restarts, the reverse of the order after
  // alterar.
  EXPECT_EQ(feito, (std::vector<std::string>{"recarregar_modo_view", "reiniciar_widget", "passo"}));
  restaurar("w:tam");
  EXPECT_EQ(ler_json("widget.json")["tam"], 100);
  // The key names the button, but what gets restored is the "atalho" value beside it in the
  // document.
  restaurar("w:atalho_botao");
  EXPECT_EQ(ler_json("widget.json")["atalho"], ajustes::padrao_widget()["atalho"]);
  restaurar("l:fonte_botao");
  EXPECT_EQ(ler_json("letra.json")["fonte"], "Inter");
  // Written as 4 above, "v" reads 5 after the restore.
  EXPECT_EQ(ler_json("letra.json")["v"], 5);

  // som_mudo: missing does nothing, off is switched back on.
  c().config.erase("som_mudo");
  restaurar("c:som_mudo");
  EXPECT_FALSE(c().config.contains("som_mudo"));
  c().config["som_mudo"] = false;
  restaurar("c:som_mudo");
  EXPECT_EQ(c().config["som_mudo"], true);

  c().config["atalho"] = json::Valor{{"mods", 6}, {"vk", 70}, {"texto", "Ctrl + Shift + F"}};
  c().config["atalho_ligado"] = false;
  feito.clear();
  restaurar("atalho");
  // Restoring the main hot key also switches it back on, and it does not restart the widget.
  EXPECT_EQ(c().config["atalho"], (json::Valor{{"mods", 3}, {"vk", 68}, {"texto", "Ctrl + Alt + D"}}));
  EXPECT_EQ(c().config["atalho_ligado"], true);
  EXPECT_EQ(feito, (std::vector<std::string>{"recarregar_modo_view", "passo"}));

  // A key without a default stores null.
  c().config["extra"] = 5;
  restaurar("c:extra");
  EXPECT_TRUE(c().config["extra"].is_null());
}

// Plays the keyboard and the timer by hand: a test starts a capture with alterar, sets the held
// keys, then runs one step.
class CapturaAtalho : public TratadoresAjustes {
 protected:
  // Releases everything first, so the held keys are exactly those listed.
  void apertar(std::initializer_list<uint16_t> vks) {
    teclas->soltar_todas();
    for (auto vk : vks) teclas->apertar(vk);
  }
  // Runs the task whether or not the timer is on. A failed ASSERT leaves this helper but not the
  // calling test, which goes on.
  void passo() {
    ASSERT_TRUE(timer->tarefa);
    timer->tarefa();
  }
  std::optional<std::string> alvo() { return estado_ajustes().alvo_captura; }
};

TEST_F(CapturaAtalho, ComecaUmaSoVez) {
  // Set beforehand to show that starting a capture clears the old warning.
  estado_ajustes().combinacao_em_uso = true;
  alterar("atalho:botao");
  EXPECT_EQ(alvo(), "principal");
  EXPECT_FALSE(estado_ajustes().combinacao_em_uso);
  EXPECT_TRUE(c().macros_atalhos.capturando_atalho);
  EXPECT_TRUE(timer->ligado);
  EXPECT_EQ(timer->intervalo, 30);
  alterar("w:atalho_botao");  // while one runs: kept
  EXPECT_EQ(alvo(), "principal");
  // No key down: nothing happens and the timer goes on.
  feito.clear();
  passo();
  EXPECT_TRUE(timer->ligado);
  EXPECT_TRUE(feito.empty());
}

TEST_F(CapturaAtalho, Combinacoes) {
  constexpr uint16_t shift = 16, ctrl = 17, alt = 18, esc = 27;
  struct Caso {
    const char* botao;
    std::vector<uint16_t> teclas;
    std::optional<json::Valor> gravado;  // none: the capture goes on, or ends with nothing stored
    bool termina;
  };
  // "mods" adds up Alt 1, Ctrl 2 and Shift 4, so Ctrl + Alt is 3 and all three are 7. A letter
  // needs Ctrl or Alt, as Shift + A goes on waiting, yet Shift is enough for F5. Esc alone
  // cancels, Shift + Esc is ignored and Alt + Esc is stored. With 7 and B both held, the lower
  // code, 55, wins. A key without a name is written as "?".
  const Caso casos[] = {
      {"atalho:botao", {ctrl, alt, 'D'}, json::Valor{{"mods", 3}, {"vk", 68}, {"texto", "Ctrl + Alt + D"}}, true},
      {"atalho_botao", {shift, 116}, json::Valor{{"mods", 4}, {"vk", 116}, {"texto", "Shift + F5"}}, true},
      {"atalho:botao", {'A'}, std::nullopt, false},
      {"atalho:botao", {shift, 'A'}, std::nullopt, false},
      {"atalho:botao", {esc}, std::nullopt, true},
      {"atalho:botao", {shift, esc}, std::nullopt, false},
      {"atalho:botao", {alt, esc}, json::Valor{{"mods", 1}, {"vk", 27}, {"texto", "Alt + Esc"}}, true},
      {"atalho:botao",
       {ctrl, shift, alt, '7', 'B'},
       json::Valor{{"mods", 7}, {"vk", 55}, {"texto", "Ctrl + Alt + Shift + 7"}},
       true},
      {"atalho:botao", {ctrl, 255}, std::nullopt, false},  // beyond the scan
      {"atalho:botao", {ctrl, 200}, json::Valor{{"mods", 2}, {"vk", 200}, {"texto", "Ctrl + ?"}}, true},
      {"atalho:botao", {ctrl, 32}, json::Valor{{"mods", 2}, {"vk", 32}, {"texto", "Ctrl + Espaço"}}, true},
  };
  for (const auto& k : casos) {
    // A known old combination, switched off, lets the checks tell a stored result from an
    // untouched one: storing changes both values.
    const json::Valor antes{{"mods", 3}, {"vk", 80}, {"texto", "antes"}};
    c().config["atalho"] = antes;
    c().config["atalho_ligado"] = false;
    // Some cases leave their capture running, and a new start is ignored while one runs, so it is
    // ended by hand here.
    estado_ajustes().alvo_captura.reset();
    c().macros_atalhos.capturando_atalho = false;
    alterar(k.botao);
    // The empty list just releases all keys. The case's keys are then pressed one by one, because
    // a vector cannot be passed as an initializer_list.
    apertar(std::initializer_list<uint16_t>());
    for (auto vk : k.teclas) teclas->apertar(vk);
    feito.clear();
    passo();
    const std::string nome = json::compacto(json::Valor(k.teclas));
    EXPECT_EQ(!alvo().has_value(), k.termina) << nome;
    EXPECT_EQ(timer->ligado, !k.termina) << nome;
    EXPECT_EQ(c().macros_atalhos.capturando_atalho, !k.termina) << nome;
    // The tick runs exactly when the capture ends, and that includes a cancel with Esc that stores
    // nothing.
    EXPECT_EQ(feito == std::vector<std::string>{"passo"}, k.termina) << nome;
    if (k.gravado) {
      EXPECT_EQ(c().config["atalho"], *k.gravado) << nome;
      EXPECT_EQ(c().config["atalho_ligado"], true) << nome;
    } else {
      EXPECT_EQ(c().config["atalho"], antes) << nome;
      EXPECT_EQ(c().config["atalho_ligado"], false) << nome;
    }
  }
}

TEST_F(CapturaAtalho, DoWidgetVaiAoDocumento) {
  alterar("w:atalho_botao");
  EXPECT_EQ(alvo(), "widget");
  apertar({17, 18, 'Q'});
  passo();
  EXPECT_EQ(ler_json("widget.json")["atalho"], (json::Valor{{"mods", 3}, {"vk", 81}, {"texto", "Ctrl + Alt + Q"}}));
  EXPECT_FALSE(c().config.contains("atalho"));  // the main hot key is left alone
  EXPECT_FALSE(timer->ligado);
  // The stopped timer's step finds no capture and does nothing.
  feito.clear();
  passo();
  EXPECT_TRUE(feito.empty());
}

}  // namespace
