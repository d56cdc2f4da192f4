/*
 * Builds the settings pages from a controller's state and checks the sections and rows that
 * result: values, help texts, button labels, widths and changed marks. A test alters the config, a
 * document file, the capture state, the phone bridge or the update state, builds the page again
 * and finds a row by its key. A page shows the state at the moment it was built, so each
 * alteration needs a new call to montar. Odd values are fed in on purpose, to fix what a row shows
 * when its setting holds the wrong kind of data.
 */
#include <gtest/gtest.h>

#include "nucleo/ajustes/documentos.h"
#include "nucleo/ajustes/linhas.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/vista.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using ajustes::LinhaAjuste;
using ajustes::PaginaAjustes;

const std::string arquivo_widget = std::string(apoio::pasta_dados) + "\\widget.json";

// The config starts empty and no document files are written, so until a test changes something the
// rows show the tables' defaults.
class LinhasAjustes : public testing::Test {
 protected:
  LinhasAjustes() : c(std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador)) {}

  // Takes a new view of the controller on every call. The subtab is used by tab 3, and view says
  // whether the view mode is open.
  PaginaAjustes montar(int aba, int subaba = 0, bool view = false) {
    return ajustes::montar_linhas(controlador::vista_ajustes(c), estado, aba, subaba, view);
  }
  static std::vector<std::string> titulos(const PaginaAjustes& p) {
    std::vector<std::string> r;
    for (const auto& s : p.secoes) r.push_back(s.titulo);
    return r;
  }
  // The row of that key, or a failure.
  LinhaAjuste linha(const PaginaAjustes& p, std::string_view chave) {
    // Returns a copy of the first row with that key. When there is none, the failure is recorded
    // and an empty row returned, so the test goes on and its later checks on that row may fail
    // too.
    for (const auto& s : p.secoes)
      for (const auto& l : s.linhas)
        if (l.chave == chave) return l;
    ADD_FAILURE() << "sem linha " << chave;
    return {};
  }
  // For tests that expect a row to be absent, where linha would record a failure.
  bool tem_linha(const PaginaAjustes& p, std::string_view chave) {
    for (const auto& s : p.secoes)
      for (const auto& l : s.linhas)
        if (l.chave == chave) return true;
    return false;
  }

  // Must come before the controller, whose initialiser calls m.sistema(); members are built in the
  // order they are declared.
  apoio::MaquinaTemporaria m;
  controlador::Controlador c;
  ajustes::EstadoCaptura estado;
};

TEST_F(LinhasAjustes, AbasESecoes) {
  const auto aparencia = montar(1);
  EXPECT_EQ(titulos(aparencia),
            (std::vector<std::string>{"CORES", "MEDIDORES E CONTROLES", "FUNCIONAMENTO", "APARÊNCIA DO OVERLAY"}));
  EXPECT_TRUE(aparencia.nota.starts_with("Em jogos em tela cheia exclusiva")) << aparencia.nota;
  EXPECT_TRUE(aparencia.nota.ends_with("Use o modo “Janela sem bordas” do jogo."));

  const auto mostrador = montar(2);
  EXPECT_EQ(titulos(mostrador), (std::vector<std::string>{"FUNCIONAMENTO", "APARÊNCIA DO OVERLAY"}));
  // Both tabs end with the overlay section, and they carry the same note about full-screen games.
  EXPECT_EQ(mostrador.nota, aparencia.nota);

  EXPECT_EQ(titulos(montar(0)),
            (std::vector<std::string>{"INICIALIZAÇÃO E ATALHO", "PRAVEX POCKET · EARLY ACCESS", "ATUALIZAÇÕES"}));
  EXPECT_TRUE(montar(0).nota.empty());
  EXPECT_EQ(titulos(montar(3, 0)), (std::vector<std::string>{"JANELA", "LETRA", "CAPA E VISUALIZADOR"}));
  EXPECT_EQ(titulos(montar(4)), (std::vector<std::string>{"DISPOSITIVOS PADRÃO DO WINDOWS", "SONS E CONTROLE"}));
  // On tab 3 only subtabs 0 and 1 have pages of their own; 2 and any other number, negative ones
  // included, give the lyrics page.
  for (int sub : {2, 3, -1, 99}) {
    const auto letra = montar(3, sub);
    EXPECT_EQ(titulos(letra), (std::vector<std::string>{"LETRA E NOME DA MÚSICA NO WIDGET",
                                                        "TEXTO (MODO VIEW E WIDGET)", "COR E EFEITOS"}))
        << sub;
    EXPECT_TRUE(letra.nota.starts_with("Com a letra ligada, o nome da música vai ao ")) << letra.nota;
    EXPECT_TRUE(letra.nota.ends_with(".")) << letra.nota;
  }
  // Tabs outside 0 to 4 give an empty page and no error.
  for (int aba : {5, -1}) {
    EXPECT_TRUE(montar(aba).secoes.empty());
    EXPECT_TRUE(montar(aba).nota.empty());
  }
}

TEST_F(LinhasAjustes, RegrasDosConstrutores) {
  const auto l = montar(1);
  const auto tema = linha(l, "c:tema");
  EXPECT_EQ(tema.tipo, ajustes::tipo_linha::escolha);
  EXPECT_EQ(tema.valor, "pravex");  // the table's default when config.json lacks it
  EXPECT_EQ(tema.largura_item, 96);
  // Three options of 96 each and 10 more make 298; the width follows the number of options.
  EXPECT_EQ(tema.largura_controle, 3 * 96 + 10);
  EXPECT_EQ(tema.opcoes,
            (std::vector<ajustes::OpcaoAjuste>{{"pravex", "PRAVEX"}, {"escuro", "Dark"}, {"claro", "Light"}}));
  EXPECT_FALSE(tema.alterado);
  const auto vu = linha(l, "c:vu");
  EXPECT_TRUE(vu.ligado);
  EXPECT_EQ(vu.largura_controle, 70);

  // A toggle holding a non-boolean is off; a changed value shows the mark.
  c.config["vu"] = 1;
  c.config["tema"] = "claro";
  const auto depois = montar(1);
  // The number 1 is not taken as true: the switch is drawn off, and the row is marked because 1
  // differs from the default true.
  EXPECT_FALSE(linha(depois, "c:vu").ligado);
  EXPECT_TRUE(linha(depois, "c:vu").alterado);
  EXPECT_EQ(linha(depois, "c:tema").valor, "claro");
  EXPECT_TRUE(linha(depois, "c:tema").alterado);

  // Colour swatches: plain ones opaque, the cover one white with its flag.
  const auto cor = linha(montar(3, 1), "w:cor");
  EXPECT_EQ(cor.tipo, ajustes::tipo_linha::cores);
  // Stops the test if the count is wrong, since the lines below index up to 6.
  ASSERT_EQ(cor.cores.size(), 7u);
  EXPECT_EQ(cor.cores[1].cor, (ui::Cor{0x3b, 0x9b, 0xff, 255}));
  // A plain swatch has the same colour at both ends, unlike the gradients of the display colour
  // row.
  EXPECT_EQ(cor.cores[1].cor_fim, cor.cores[1].cor);
  EXPECT_TRUE(cor.cores[6].capa);
  EXPECT_EQ(cor.cores[6].cor, (ui::Cor{255, 255, 255, 255}));
  // Seven swatches of 34 and 4 more make 242.
  EXPECT_EQ(cor.largura_controle, 34 * 7 + 4);
  EXPECT_EQ(cor.valor, "#c77bff");
  EXPECT_EQ(cor.ajuda, "A última segue a cor da capa.");
}

// The position is a whole number from 50 to 400: 72.5 becomes 73, 1000 stops at 400 and -72.5 at
// 50. A text or null has no position of its own and is drawn at the minimum.
TEST_F(LinhasAjustes, DeslizanteArredondaELimita) {
  struct Caso {
    std::string tam;
    int32_t posicao;
  };
  const Caso casos[] = {{"1000", 400}, {"\"palavra\"", 50}, {"72.5", 73}, {"-72.5", 50}, {"120", 120}, {"null", 50}};
  for (const auto& k : casos) {
    m.escrever(arquivo_widget, "{\"tam\":" + k.tam + "}");
    const auto tam = linha(montar(3, 1), "w:tam");
    EXPECT_EQ(tam.valor_num, k.posicao) << k.tam;
    EXPECT_EQ(tam.minimo, 50);
    EXPECT_EQ(tam.maximo, 400);
    EXPECT_EQ(tam.unidade, "%");
    EXPECT_EQ(tam.largura_controle, 300);
    // The mark appears in every case, also for a text or null that the slider can only draw at its
    // minimum.
    EXPECT_TRUE(tam.alterado) << k.tam;
  }
}

// One stored text, canto, feeds two rows: its first letter is the height and its second the side,
// so sd gives s for altura and d for lado. Text that is not two letters leaves the side as livre
// and the height empty.
TEST_F(LinhasAjustes, PosicaoDoWidget) {
  struct Caso {
    std::string documento;
    std::string lado, altura;
    bool marca;
  };
  // The mark is on when canto is a text other than livre, or when it is livre and movido is true.
  // A number is read as livre, so 7 leaves no mark.
  const Caso casos[] = {
      {R"({"canto":"sd"})", "d", "s", true},
      {R"({"canto":"livre","movido":false})", "livre", "", false},
      {R"({"canto":"livre","movido":true})", "livre", "", true},
      {R"({"canto":7})", "livre", "", false},     // not a text: free
      {R"({"canto":"abc"})", "livre", "", true},  // not two bytes: no letters, but not "livre"
      {R"({"canto":"é"})", "livre", "", true},    // two bytes of one character: no letters
  };
  for (const auto& k : casos) {
    m.escrever(arquivo_widget, k.documento);
    const auto p = montar(3, 1);
    const auto lado = linha(p, "w:@lado"), altura = linha(p, "w:@altura");
    EXPECT_EQ(lado.valor, k.lado) << k.documento;
    EXPECT_EQ(altura.valor, k.altura) << k.documento;
    EXPECT_EQ(lado.alterado, k.marca) << k.documento;
    // The pair shares one mark, and the side row carries it, even for sd, where the height is set
    // as well.
    EXPECT_FALSE(altura.alterado);
    // Four choices of 84 and 10 more make 346.
    EXPECT_EQ(lado.largura_controle, 4 * 84 + 10);
  }
}

TEST_F(LinhasAjustes, AtalhoDoWidgetSoPorCima) {
  EXPECT_FALSE(tem_linha(montar(3, 1), "w:atalho_botao"));
  m.escrever(arquivo_widget, R"({"em_cima":true})");
  auto p = montar(3, 1);
  // The shortcut row is the fifth and last of the second section; the count is checked first so
  // that index 4 exists.
  ASSERT_EQ(p.secoes[1].linhas.size(), 5u);
  auto b = p.secoes[1].linhas[4];
  EXPECT_EQ(b.chave, "w:atalho_botao");
  EXPECT_EQ(b.texto_botao, "Ctrl + Alt + W");
  EXPECT_FALSE(b.alterado);
  EXPECT_FALSE(b.destaque);
  EXPECT_EQ(b.largura_controle, 170);

  // An empty texto leaves nothing to print, so the button offers to define a combination. The row
  // is marked because mods is no longer the default's.
  m.escrever(arquivo_widget, R"({"em_cima":true,"atalho":{"mods":2,"vk":87,"texto":""}})");
  estado.alvo_captura = "principal";  // another capture leaves this row alone
  b = linha(montar(3, 1), "w:atalho_botao");
  EXPECT_EQ(b.texto_botao, "Definir");
  EXPECT_TRUE(b.alterado);
  // The row asks for keys only while its own capture is running; the stored combination is not
  // looked at for the label.
  estado.alvo_captura = "widget";
  b = linha(montar(3, 1), "w:atalho_botao");
  EXPECT_EQ(b.texto_botao, "Aperte as teclas…");
  EXPECT_TRUE(b.destaque);
}

TEST_F(LinhasAjustes, LinhaDoAtalhoPrincipal) {
  // Without a combination: "Definir" and the reset mark.
  auto a = linha(montar(0), "atalho");
  EXPECT_EQ(a.tipo, ajustes::tipo_linha::alternar_botao);
  EXPECT_TRUE(a.ligado);  // missing counts as on
  EXPECT_TRUE(a.alterado);
  EXPECT_EQ(a.texto_botao, "Definir");
  // The fixture's config has no atalho at all, which counts as changed; storing the default clears
  // the mark.
  c.config["atalho"] = ajustes::padrao_config()["atalho"];
  a = linha(montar(0), "atalho");
  EXPECT_FALSE(a.alterado);
  EXPECT_EQ(a.texto_botao, "Ctrl + Alt + D");
  EXPECT_EQ(a.ajuda, "Abre ou minimiza o PRAVEX de qualquer lugar, até em jogo. Clique na combinação para trocar.");
  EXPECT_EQ(a.largura_item, 170);
  // The 170 of the button plus 70, the width a plain toggle has.
  EXPECT_EQ(a.largura_controle, 240);

  c.config["atalho_ligado"] = false;
  a = linha(montar(0), "atalho");
  EXPECT_FALSE(a.ligado);
  // The row stands for two settings, so switching it off marks it although the combination is
  // still the default.
  EXPECT_TRUE(a.alterado);

  // Only mods and vk are compared with the defaults.
  c.config["atalho_ligado"] = true;
  c.config["atalho"] = json::Valor{{"mods", 3}, {"vk", 68}, {"texto", "outro"}};
  estado.combinacao_em_uso = true;
  a = linha(montar(0), "atalho");
  EXPECT_FALSE(a.alterado);
  // The label is the stored texto as it stands, even where it does not match mods and vk.
  EXPECT_EQ(a.texto_botao, "outro");
  // The warning takes the place of the usual help and does not set the mark.
  EXPECT_EQ(a.ajuda, "⚠ Essa combinação já está em uso por outro programa.");
  // The float 68.0 is not equal to the integer 68, so the combination counts as changed; with no
  // texto the button falls back to its empty label.
  c.config["atalho"] = json::Valor{{"mods", 3}, {"vk", 68.0}};
  a = linha(montar(0), "atalho");
  EXPECT_TRUE(a.alterado);
  EXPECT_EQ(a.texto_botao, "Definir");

  // The combination is still flagged as in use here, so this also shows that the capture prompt
  // comes before the warning.
  estado.alvo_captura = "principal";
  a = linha(montar(0), "atalho");
  EXPECT_EQ(a.ajuda, "Aperte a nova combinação. Esc cancela.");
  EXPECT_EQ(a.texto_botao, "Aperte as teclas…");
  EXPECT_TRUE(a.destaque);
}

// The help is put together from lines: the installed version, then the state, then the news. News
// appear while an update is available or downloading, but not while installing, and an empty text
// adds no line.
TEST_F(LinhasAjustes, LinhaDeAtualizacao) {
  c.versao = "3.0.7";
  struct Caso {
    json::Valor estado;
    std::string ajuda, botao;
    bool destaque;
  };
  // Members of the wrong kind drop out of the text: versao as the number 3 leaves a gap before the
  // ellipsis, and a progresso of 4.5, not being an integer, shows as 0%. An empty erro gets the
  // general sentence.
  const Caso casos[] = {
      {{{"estado", nullptr}}, "Versão instalada: 3.0.7\nAinda não verificado.", "Verificar agora", true},
      {{{"estado", "atual"}}, "Versão instalada: 3.0.7\nVocê está com a versão mais recente.", "Verificar agora", true},
      {{{"estado", "erro"}, {"erro", "Sem rede."}}, "Versão instalada: 3.0.7\nSem rede.", "Verificar agora", true},
      {{{"estado", "erro"}, {"erro", ""}},
       "Versão instalada: 3.0.7\nNão foi possível verificar.",
       "Verificar agora",
       true},
      {{{"estado", "verificando"}}, "Versão instalada: 3.0.7\nVerificando…", "Aguarde…", false},
      {{{"estado", "disponivel"}, {"versao", "3.1.0"}, {"notas", "Mais rápido."}},
       "Versão instalada: 3.0.7\nNova versão 3.1.0 disponível!\nNovidades: Mais rápido.",
       "Baixar e instalar",
       true},
      {{{"estado", "disponivel"}, {"versao", "3.1.0"}, {"notas", ""}},
       "Versão instalada: 3.0.7\nNova versão 3.1.0 disponível!",
       "Baixar e instalar",
       true},
      {{{"estado", "baixando"}, {"versao", 3}, {"progresso", 42}},
       "Versão instalada: 3.0.7\nBaixando a versão … 42%",
       "Aguarde…",
       false},
      {{{"estado", "baixando"}, {"versao", "3.1.0"}, {"progresso", 4.5}, {"notas", "N"}},
       "Versão instalada: 3.0.7\nBaixando a versão 3.1.0… 0%\nNovidades: N",
       "Aguarde…",
       false},
      {{{"estado", "instalando"}, {"notas", "N"}},
       "Versão instalada: 3.0.7\nInstalando… o PRAVEX vai fechar e abrir de novo sozinho.",
       "Aguarde…",
       false},
  };
  for (const auto& k : casos) {
    c.atualizador.atualizacao = k.estado;
    const auto l = linha(montar(0), "att");
    EXPECT_EQ(l.ajuda, k.ajuda) << k.estado.dump();
    EXPECT_EQ(l.texto_botao, k.botao) << k.estado.dump();
    // The button stands out only when pressing it can do something; while checking, downloading or
    // installing it just says to wait.
    EXPECT_EQ(l.destaque, k.destaque) << k.estado.dump();
    EXPECT_EQ(l.tipo, ajustes::tipo_linha::botao);
    EXPECT_EQ(l.largura_controle, 180);
  }
}

// The label has an order of precedence: a connected phone, then the PIN of an active search, then
// the last error. The same state is changed step by step to reach each one.
TEST_F(LinhasAjustes, LinhaDoCelular) {
  // A reference to the bridge's shared state. Each change below takes its lock in a block of its
  // own, which releases it before the page is built from the same state.
  auto& e = *c.ponte.estado;
  EXPECT_EQ(linha(montar(0), "mobile").texto_botao, "Procurar celular");
  const auto agora = m.maquina().relogio().monotonico();
  {
    std::lock_guard g(e.trava);
    e.ativa = true;
    e.pin = "123456";
    e.prazo_procura = plataforma::Instante{agora.segundos + 29, agora.nanos};
    // An error is already present while the search is active, so the PIN label below shows that
    // the search hides it.
    e.erro = "porta em uso";
  }
  m.maquina().relogio().avancar(std::chrono::milliseconds(500));  // 28.5 s left
  auto l = linha(montar(0), "mobile");
  // The remaining 28.5 seconds show as 29; cutting off the fraction would give 28.
  EXPECT_EQ(l.texto_botao, "PIN 123456 · 29 s");
  EXPECT_TRUE(l.destaque);
  {
    std::lock_guard g(e.trava);
    e.celular_conectado = "10.0.0.2:5000";
  }
  l = linha(montar(0), "mobile");
  EXPECT_EQ(l.texto_botao, "Celular conectado");
  EXPECT_FALSE(l.destaque);
  {
    std::lock_guard g(e.trava);
    e.celular_conectado.reset();
    // With no phone and no search left, the error set at the start comes through at last.
    e.ativa = false;
  }
  EXPECT_EQ(linha(montar(0), "mobile").texto_botao, "Porta em uso");
  // Only a bound port reads "Porta em uso"; any other failure, its own words.
  for (const char* outro : {"O gerador aleatório do sistema falhou; o PIN não foi criado.", "rede inacessível"}) {
    {
      std::lock_guard g(e.trava);
      e.erro = outro;
    }
    // These texts are shown letter for letter, so the one in lower case stays so, while the bound
    // port gets its own capitalised label.
    EXPECT_EQ(linha(montar(0), "mobile").texto_botao, outro);
  }
  c.config["mobile"] = true;
  EXPECT_TRUE(linha(montar(0), "mobile").ligado);
  // Turning the bridge on is not treated as a departure from a default, so the row never gets the
  // mark here.
  EXPECT_FALSE(linha(montar(0), "mobile").alterado);
}

TEST_F(LinhasAjustes, CorDoMostradorDizONome) {
  struct Caso {
    const char* cor;
    const char* ajuda;
  };
  // The last colour is not in the table: it has no name to show as help, but it stays as the row's
  // value and counts as changed.
  for (const auto& k : {Caso{"azul", "Azul"}, Caso{"roxo", "Roxo"}, Caso{"marrom", ""}}) {
    c.config["mostrador_cor"] = k.cor;
    const auto l = linha(montar(2), "c:mostrador_cor");
    EXPECT_EQ(l.ajuda, k.ajuda);
    EXPECT_EQ(l.valor, k.cor);
    EXPECT_EQ(l.tipo, ajustes::tipo_linha::gradientes);
    ASSERT_EQ(l.cores.size(), 6u);
    EXPECT_EQ(l.cores[0].cor_fim, (ui::Cor{0x8c, 0x52, 0xff, 255}));
    // Turned into a std::string so that the texts are compared; two char pointers would compare
    // addresses. The default is roxo.
    EXPECT_EQ(l.alterado, std::string(k.cor) != "roxo");
  }
}

TEST_F(LinhasAjustes, ModoViewEDispositivos) {
  // The last argument is whether the view mode is open: closed gives a highlighted button to open
  // it, open gives a plain one to close it.
  auto b = linha(montar(3, 0, false), "abrir_view");
  EXPECT_EQ(b.texto_botao, "Abrir");
  EXPECT_TRUE(b.destaque);
  b = linha(montar(3, 0, true), "abrir_view");
  EXPECT_EQ(b.texto_botao, "Fechar");
  EXPECT_FALSE(b.destaque);

  // Gives the simulated machine one default device in each direction, the input one without a
  // name. If this fails the device rows mean nothing, so the test stops.
  ASSERT_TRUE(m.maquina()
                  .carregar(*json::ler(R"({"audio":{
                    "saida":[{"id":"{0.0.0.00000000}.{s1}","nome":"Fone","padrao":true}],
                    "entrada":[{"id":"{0.0.1.00000000}.{m1}","padrao":true}]}})"))
                  .has_value());
  const auto p = montar(4);
  EXPECT_EQ(linha(p, "dev_saida").valor, "Fone");
  EXPECT_EQ(linha(p, "dev_saida").icone, "\uE767");
  EXPECT_EQ(linha(p, "dev_entrada").valor, "—");  // no name
  EXPECT_EQ(linha(p, "dev_entrada").tipo, ajustes::tipo_linha::dispositivo);
  EXPECT_FALSE(linha(p, "dev_entrada").alterado);
}

TEST_F(LinhasAjustes, FonteESimularPausa) {
  m.escrever(std::string(apoio::pasta_dados) + "\\letra.json", R"({"fonte":"Impact"})");
  const auto f = linha(montar(3, 2), "l:fonte_botao");
  EXPECT_EQ(f.texto_botao, "Impact");
  // Marked because the default font is Inter.
  EXPECT_TRUE(f.alterado);
  EXPECT_FALSE(f.destaque);
  c.config["simular_pausa"] = true;
  const auto s = linha(montar(3, 1), "simular_pausa");
  // The stored true alone neither turns the switch on nor marks the row.
  EXPECT_FALSE(s.ligado);
  EXPECT_FALSE(s.alterado);
}

}  // namespace
