/*
 * Builds what the settings page shows: titled sections of rows, each row with its label, help,
 * current value, control width and a mark when it differs from the default. montar_linhas picks a
 * builder by tab and subtab, and the builder fills one PaginaAjustes through the linha_ helpers.
 * Keyed rows read their value through a shared Leitor by keys such as "w:tam", while the phone,
 * update, startup and device rows take theirs from live state. No setting is changed here, though
 * loading a document may move an unreadable file aside.
 */
#include "nucleo/ajustes/linhas.h"

#include <algorithm>
#include <cmath>

#include "nucleo/ajustes/documentos.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"
#include "nucleo/letra/busca.h"
#include "nucleo/sistema/autostart.h"

namespace ajustes {

namespace {

using Opcoes = std::vector<OpcaoAjuste>;

// Shared by the toggles that linha_alternar makes and the two that are built by hand, so that the
// switches line up.
constexpr float largura_alternar = 70;
// Shown by each row linha_cor makes, so "capa" has to stay the last name in the lists given to it.
constexpr std::string_view ajuda_cor_capa = "A última segue a cor da capa.";
constexpr std::string_view aperte_as_teclas = "Aperte as teclas…";

// What every keyed row reads: the current and default values of a key.
struct Leitor {
  // Both are references into the view given to montar_linhas, so a Leitor must not outlive that
  // call.
  const plataforma::Sistema& sistema;
  const config::Configuracao& config;
  // ler and mudou are separate reads. For a key of widget.json, letra.json or modo-view.json the
  // file is loaded for the value and again for the changed mark, so neither belongs in a tight
  // loop.
  ValorAjuste ler(std::string_view chave) const { return ler_ajuste(sistema, config, chave); }
  bool mudou(std::string_view chave) const { return alterado(sistema, config, chave); }
};

// Gives the text that is matched against option ids: a string comes bare, without JSON quotes, and
// a number as its JSON text, so an integer 45 becomes "45", the id of an option of "w:fps". Null
// gives an empty text, which is the id of no option here.
std::string como_texto(const json::Valor& v) {
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_string()) return v.get<std::string>();
  return json::compacto(v);
}

// Passes the same pointer through or gives null, so it can wrap json::membro directly. The result
// points into the caller's value and lives only as long as that does.
const json::Valor* texto_nao_vazio(const json::Valor* v) {
  return v && v->is_string() && !v->get_ref<const std::string&>().empty() ? v : nullptr;
}

// The common start of the rows. Fields not set here keep the defaults of LinhaAjuste, so a row
// that never assigns `alterado` or `ligado` shows whatever those defaults are.
LinhaAjuste base(std::string_view rotulo, std::string_view ajuda, std::string_view chave, int32_t tipo) {
  LinhaAjuste l;
  l.rotulo = rotulo;
  l.ajuda = ajuda;
  l.chave = chave;
  l.tipo = tipo;
  return l;
}

// A value that is missing or not a boolean shows as off. With `conferir` false the row is never
// marked as changed and the second read is skipped.
LinhaAjuste linha_alternar(const Leitor& ler, std::string_view rotulo, std::string_view ajuda, std::string_view chave,
                           bool conferir) {
  LinhaAjuste l = base(rotulo, ajuda, chave, tipo_linha::alternar);
  const json::Valor atual = ler.ler(chave).atual;
  l.ligado = atual.is_boolean() && atual.get<bool>();
  l.largura_controle = largura_alternar;
  l.alterado = conferir && ler.mudou(chave);
  return l;
}

// `valor` is the stored value as text and is not checked against the options, so a value outside
// the list is kept as it is and equals none of their ids. Callers pass `conferir` false when they
// work out `valor` and `alterado` themselves.
LinhaAjuste linha_escolha(const Leitor& ler, std::string_view rotulo, std::string_view ajuda, std::string_view chave,
                          Opcoes opcoes, float largura, bool conferir) {
  LinhaAjuste l = base(rotulo, ajuda, chave, tipo_linha::escolha);
  l.valor = como_texto(ler.ler(chave).atual);
  l.largura_item = largura;
  // Must come before the options are moved away, since the width depends on their count: three
  // options of 96 give 3 * 96 + 10 = 298.
  l.largura_controle = static_cast<float>(opcoes.size()) * largura + 10;
  l.opcoes = std::move(opcoes);
  l.alterado = conferir && ler.mudou(chave);
  return l;
}

// Reads no setting, so a caller whose button stands for a stored value sets `alterado` afterwards.
LinhaAjuste linha_botao(std::string_view rotulo, std::string_view ajuda, std::string_view chave, std::string_view texto,
                        float largura, bool destaque) {
  LinhaAjuste l = base(rotulo, ajuda, chave, tipo_linha::botao);
  l.texto_botao = texto;
  l.largura_item = l.largura_controle = largura;
  l.destaque = destaque;
  return l;
}

// The limits passed by the callers repeat those of faixas.h for the widget and lyrics keys; change
// both together, or the slider offers values that the readers clamp.
LinhaAjuste linha_deslizante(const Leitor& ler, std::string_view rotulo, std::string_view ajuda, std::string_view chave,
                             int32_t minimo, int32_t maximo, std::string_view unidade) {
  LinhaAjuste l = base(rotulo, ajuda, chave, tipo_linha::deslizante);
  const json::Valor atual = ler.ler(chave).atual;
  // A value that is not a number puts the slider at its minimum.
  int32_t posicao = minimo;
  if (atual.is_number()) posicao = numeros::arredondar_para<int32_t>(atual.get<double>());
  // Only the shown position is clamped: a stored 500 for "w:tam" shows as 400 and the document
  // keeps 500. The changed mark below goes by the stored value, not by this one.
  l.valor_num = std::clamp(posicao, minimo, maximo);
  l.minimo = minimo;
  l.maximo = maximo;
  l.unidade = unidade;
  l.largura_controle = 300;
  l.alterado = ler.mudou(chave);
  return l;
}

// Only a text of seven bytes, such as "#c77bff", is parsed. Another length, or a text the parser
// refuses, gives opaque white instead of an error.
ui::Cor opaca(std::string_view texto) {
  constexpr ui::Cor branco{255, 255, 255, 255};
  if (texto.size() != 7) return branco;
  auto c = ui::cor_de_texto(texto);
  return c ? *c : branco;
}

LinhaAjuste linha_cor(const Leitor& ler, std::string_view rotulo, std::string_view chave,
                      std::initializer_list<std::string_view> nomes) {
  LinhaAjuste l = base(rotulo, ajuda_cor_capa, chave, tipo_linha::cores);
  for (std::string_view nome : nomes) {
    CorAjuste c;
    c.nome = nome;
    c.capa = nome == "capa";
    // "capa" names no fixed colour, so its swatch gets white as a filler and the `capa` flag tells
    // it apart from the real "#ffffff". Start and end are equal because these swatches are flat;
    // only the overlay colours use a gradient.
    c.cor = c.cor_fim = c.capa ? ui::Cor{255, 255, 255, 255} : opaca(nome);
    l.cores.push_back(std::move(c));
  }
  l.valor = como_texto(ler.ler(chave).atual);
  // 34 for each swatch plus 4: the seven widget colours take 242, the five lyrics colours 174.
  l.largura_controle = 34.0f * static_cast<float>(l.cores.size()) + 4;
  l.alterado = ler.mudou(chave);
  return l;
}

// The rows of tab 0, Geral.

LinhaAjuste linha_atalho(const Leitor& ler, const EstadoCaptura& estado) {
  // While the new combination is awaited, the capture hint wins over the warning that the current
  // one is in use, and the button shows the prompt instead of the saved text.
  const bool capturando = estado.alvo_captura == "principal";
  LinhaAjuste l = base("Atalho global (hotkey)", "", "atalho", tipo_linha::alternar_botao);
  if (capturando)
    l.ajuda = "Aperte a nova combinação. Esc cancela.";
  else if (estado.combinacao_em_uso)
    l.ajuda = "⚠ Essa combinação já está em uso por outro programa.";
  else
    l.ajuda = "Abre ou minimiza o PRAVEX de qualquer lugar, até em jogo. Clique na combinação para trocar.";
  const json::Valor& atalho = config::atalho(ler.config);
  if (capturando)
    l.texto_botao = aperte_as_teclas;
  else if (const json::Valor* t = texto_nao_vazio(json::membro(atalho, "texto")))
    l.texto_botao = t->get<std::string>();
  else
    l.texto_botao = "Definir";
  l.destaque = capturando;
  l.ligado = config::ler_ajustes(ler.config).atalho_ligado;
  // A shortcut that is turned off counts as changed whatever its combination, so the comparison is
  // needed only when it is on.
  if (!l.ligado) {
    l.alterado = true;
  } else {
    // The combination alone counts: its text is only how it was spelled.
    const json::Valor padrao = config::atalho_padrao();
    const json::Valor* mods = json::membro(atalho, "mods");
    const json::Valor* vk = json::membro(atalho, "vk");
    // A saved shortcut without `mods` or `vk` counts as changed too. The null checks come first
    // because both pointers are dereferenced, and atalho_padrao must hold both keys, since [] on a
    // const value cannot add one.
    l.alterado = !(mods && vk && iguais(*mods, padrao["mods"]) && iguais(*vk, padrao["vk"]));
  }
  l.largura_item = 170;
  l.largura_controle = 240;
  return l;
}

// The button text goes by precedence: connected, then a running search with its PIN and countdown,
// then the last error, then the plain invitation to search. Without a bridge state the row stops
// at the invitation.
LinhaAjuste linha_celular(const controlador::VistaAjustes& c) {
  LinhaAjuste l = base("Conectar o celular",
                       "Ainda não está disponível para todos. O PIN só é pedido na primeira vez que o celular conecta.",
                       "mobile", tipo_linha::alternar_botao);
  l.ligado = config::ler_ajustes(c.config).mobile;
  l.largura_item = 170;
  l.largura_controle = 240;
  l.texto_botao = "Procurar celular";
  const auto& estado = c.ponte.estado;
  if (!estado) return l;
  if (mobile::texto_estado(*estado)) {
    l.texto_botao = "Celular conectado";
    return l;
  }
  const plataforma::Instante agora = c.sistema.relogio->monotonico();
  // Each value is copied out under its own short hold of the lock.
  bool procurando = false;
  double restante = 0;
  std::string pin;
  {
    std::lock_guard g(estado->trava);
    // The deadline is compared as well as `ativa`, so a search whose time has run out no longer
    // shows its PIN even if the flag is still set.
    if (estado->ativa && estado->prazo_procura && agora < *estado->prazo_procura) {
      procurando = true;
      const auto& p = *estado->prazo_procura;
      // Each part becomes a double before subtracting, so a smaller nanosecond part just goes
      // negative: a deadline of 100 s and 200,000,000 ns against 90 s and 700,000,000 ns gives 10
      // - 0.5 = 9.5 s.
      restante = (static_cast<double>(p.segundos) - static_cast<double>(agora.segundos)) +
                 (static_cast<double>(p.nanos) - static_cast<double>(agora.nanos)) / 1e9;
      pin = estado->pin.value_or("");
    }
  }
  if (procurando) {
    // The 0.99 makes a started second count as a whole one: 9.5 s left becomes 10.49 and shows as
    // "10 s". The text is fixed when the row is built, so the countdown moves only when the page
    // is built again.
    l.texto_botao = "PIN " + pin + " · " + std::to_string(numeros::saturar<int64_t>(restante + 0.99)) + " s";
    l.destaque = true;
    return l;
  }
  std::optional<std::string> erro;
  {
    // A second hold, taken only when no search is running. The state may have changed since the
    // first one, so the two blocks must not be read as one snapshot.
    std::lock_guard g(estado->trava);
    erro = estado->erro;
  }
  // The bridge words a bound port "porta em uso" (nucleo/mobile/servidor.cpp);
  // any other failure shows as it was worded.
  if (erro) l.texto_botao = *erro == "porta em uso" ? std::string("Porta em uso") : *erro;
  return l;
}

// Turns the `estado` text of the update record into a status line and a button. Members are
// checked for kind before use, so an incomplete record still gives a row. The key is "att" in each
// state; only the text and the highlight change.
LinhaAjuste linha_atualizacao(const controlador::VistaAjustes& c) {
  const json::Valor& att = c.atualizacao;
  const json::Valor* e = json::membro(att, "estado");
  const std::string estado = e && e->is_string() ? e->get<std::string>() : "";
  const json::Valor* v = json::membro(att, "versao");
  const std::string versao = v && v->is_string() ? v->get<std::string>() : "";
  std::string status, botao = "Verificar agora";
  bool destaque = true;
  if (estado == "erro") {
    const json::Valor* erro = texto_nao_vazio(json::membro(att, "erro"));
    status = erro ? erro->get<std::string>() : "Não foi possível verificar.";
  } else if (estado == "atual") {
    status = "Você está com a versão mais recente.";
  } else if (estado == "verificando") {
    status = "Verificando…";
    botao = "Aguarde…";
    destaque = false;
  } else if (estado == "disponivel") {
    status = "Nova versão " + versao + " disponível!";
    botao = "Baixar e instalar";
  } else if (estado == "baixando") {
    const json::Valor* p = json::membro(att, "progresso");
    uint64_t progresso = 0;
    // A JSON integer may be held as unsigned or signed, so both are accepted. A negative,
    // fractional or missing progress shows as 0%, and there is no upper limit at 100.
    if (p && p->is_number_unsigned())
      progresso = p->get<uint64_t>();
    else if (p && p->is_number_integer() && p->get<int64_t>() >= 0)
      progresso = static_cast<uint64_t>(p->get<int64_t>());
    status = "Baixando a versão " + versao + "… " + std::to_string(progresso) + "%";
    botao = "Aguarde…";
    destaque = false;
  } else if (estado == "instalando") {
    status = "Instalando… o PRAVEX vai fechar e abrir de novo sozinho.";
    botao = "Aguarde…";
    destaque = false;
  } else {
    // Reached when `estado` is missing, is not a string or is a word not listed above; the button
    // then still offers a check.
    status = "Ainda não verificado.";
  }
  std::string ajuda = "Versão instalada: " + c.versao + "\n" + status;
  // The release notes belong to the new version, so they appear only while it is offered or being
  // downloaded.
  if (estado == "disponivel" || estado == "baixando") {
    if (const json::Valor* n = texto_nao_vazio(json::membro(att, "notas")))
      ajuda += "\nNovidades: " + n->get<std::string>();
  }
  return linha_botao("Atualizações", ajuda, "att", botao, 180, destaque);
}

void aba_geral(const controlador::VistaAjustes& c, const Leitor& ler, const EstadoCaptura& estado, PaginaAjustes& p) {
  LinhaAjuste iniciar =
      base(c.sistema.textos->iniciar_com_sistema, "Abre minimizado, perto do relógio, quando você liga o PC.",
           "iniciar", tipo_linha::alternar);
  // The startup state is asked of the system, not of config.json, so the switch also follows a
  // change made outside the program. The row has no default to compare with and sets no changed
  // mark.
  iniciar.ligado = sistema::ler_inicializacao(c.sistema, sistema::nome_inicializacao);
  iniciar.largura_controle = largura_alternar;
  p.secoes.push_back(secao("Inicialização e atalho", {std::move(iniciar), linha_atalho(ler, estado)}));
  p.secoes.push_back(secao("PRAVEX Pocket · early access", {linha_celular(c)}));
  p.secoes.push_back(secao("Atualizações", {linha_atualizacao(c), linha_alternar(ler, "Verificar ao abrir o PRAVEX", "",
                                                                                 "c:atualizar_auto", true)}));
}

// The rows of tabs 1 and 2, Aparência and the overlay.

struct CorMostrador {
  // `nome` is the value stored under "c:mostrador_cor" and `rotulo` the label shown for it, so
  // renaming a `nome` leaves saved settings without a match.
  std::string_view nome, rotulo;
  ui::Cor cor, cor_fim;
};
// nome, label, gradient start and end.
constexpr CorMostrador cores_mostrador[] = {
    {"roxo", "Roxo", {0x3d, 0x7b, 0xff, 255}, {0x8c, 0x52, 0xff, 255}},
    {"azul", "Azul", {0x1e, 0x6e, 0xff, 255}, {0x00, 0xc8, 0xff, 255}},
    {"ciano", "Ciano", {0x00, 0xc8, 0xbe, 255}, {0x28, 0x96, 0xff, 255}},
    {"verde", "Verde", {0x14, 0xbe, 0x6e, 255}, {0x96, 0xe1, 0x3c, 255}},
    {"rosa", "Rosa", {0xff, 0x46, 0x96, 255}, {0xb4, 0x50, 0xff, 255}},
    {"laranja", "Laranja", {0xff, 0x96, 0x28, 255}, {0xff, 0x46, 0x5a, 255}},
};

// Serves tab 2 alone and also the end of tab 1, so it appends to the page and must not assume that
// `secoes` is empty.
void aba_mostrador(const Leitor& ler, PaginaAjustes& p) {
  p.secoes.push_back(secao(
      "Funcionamento",
      {linha_alternar(ler, "Overlay na tela",
                      "Com o PRAVEX em segundo plano, mostra o volume num canto da tela quando você gira um canal ou "
                      "aperta um mute.",
                      "c:mostrador", true)}));
  LinhaAjuste cor = base("Cor", "", "c:mostrador_cor", tipo_linha::gradientes);
  cor.valor = como_texto(ler.ler(cor.chave).atual);
  for (const auto& m : cores_mostrador) {
    // Filled by position: name, start, end, then the cover flag, so it depends on the field order
    // of CorAjuste.
    cor.cores.push_back({std::string(m.nome), m.cor, m.cor_fim, false});
    // The help line carries the label of the chosen colour and stays empty when the stored name is
    // not in the table.
    if (cor.valor == m.nome) cor.ajuda = m.rotulo;
  }
  cor.largura_controle = 220;
  cor.alterado = ler.mudou(cor.chave);
  p.secoes.push_back(secao("Aparência do overlay", {linha_escolha(ler, "Estilo", "", "c:mostrador_estilo",
                                                                  {{"redondo", "Redondo"}, {"reto", "Reto"}}, 96, true),
                                                    std::move(cor),
                                                    linha_escolha(ler, "Posição", "", "c:mostrador_canto",
                                                                  {{"sup_esq", "Sup. esquerdo"},
                                                                   {"sup_dir", "Sup. direito"},
                                                                   {"inf_esq", "Inf. esquerdo"},
                                                                   {"inf_dir", "Inf. direito"}},
                                                                  112, true)}));
  p.nota = ler.sistema.textos->nota_overlay;
}

void aba_aparencia(const Leitor& ler, PaginaAjustes& p) {
  p.secoes.push_back(
      secao("Cores", {linha_escolha(ler, "Tema", "Dark, Light ou PRAVEX. Troca na hora.", "c:tema",
                                    {{"pravex", "PRAVEX"}, {"escuro", "Dark"}, {"claro", "Light"}}, 96, true)}));
  p.secoes.push_back(secao(
      "Medidores e controles",
      {linha_alternar(ler, "VU meter",
                      "Barrinhas com o som de cada canal, do microfone e da mídia (vermelho quando estoura). Usa um "
                      "pouco mais de CPU.",
                      "c:vu", true),
       linha_escolha(ler, "Estilo do volume", "Knob (círculo que gira) ou slider (potenciômetro deslizante).",
                     "c:estilo_volume", {{"circulo", "Knob"}, {"deslizante", "Slider"}}, 96, true)}));
  aba_mostrador(ler, p);
}

// The rows of tab 3, the lyrics.

void subaba_modo_view(const Leitor& ler, bool aberto, PaginaAjustes& p) {
  // The button does the opposite of the window's present state and is highlighted only while the
  // window is closed.
  p.secoes.push_back(secao("Janela", {linha_botao("Janela do Modo View", "Também abre pelo botão do Início.",
                                                  "abrir_view", aberto ? "Fechar" : "Abrir", 110, !aberto)}));
  p.secoes.push_back(
      secao("Letra", {linha_alternar(ler, "Mostrar a letra", "", "v:letra", true),
                      linha_escolha(ler, "Posição da letra", "", "v:pos",
                                    {{"esq", "Esquerda"}, {"centro", "Centro"}, {"dir", "Direita"}}, 96, true)}));
  p.secoes.push_back(
      secao("Capa e visualizador",
            {linha_alternar(ler, "Mostrar só a capa", "A capa grande, sem o VU em volta.", "v:capa", true),
             linha_deslizante(ler, "Giro do VU", "", "v:giro", 0, 100, "%"),
             linha_deslizante(ler, "Sensibilidade", "Das ondas no grave.", "v:sens", 0, 100, "%")}));
}

void subaba_widget(const Leitor& ler, const EstadoCaptura& estado, PaginaAjustes& p) {
  // Loaded once for the values that need working out below. The keyed rows load the file again on
  // their own, and the pointers from json::membro stay valid only while `w` lives.
  const Documento w = carregar_widget(ler.sistema);
  const Canto canto = ler_canto(w);
  const json::Valor* movido = json::membro(w, "movido");
  const bool foi_movido = movido && movido->is_boolean() && movido->get<bool>();

  LinhaAjuste ligar =
      linha_alternar(ler, "Ligar widget", "Sobre o papel de parede, atrás das janelas.", "w:ligado", false);
  p.secoes.push_back(
      secao("Widget",
            {std::move(ligar), linha_deslizante(ler, "Tamanho", "O máximo depende da sua tela.", "w:tam", 50, 400, "%"),
             linha_deslizante(ler, "Opacidade", "", "w:opac", 20, 100, "%")}));

  // Side and height are two pickers over the one setting `canto`, so what linha_escolha read for
  // the "@" keys is replaced by the parts from ler_canto.
  LinhaAjuste pos_lado =
      linha_escolha(ler, "Posição na tela", "Livre: arraste com o mouse.", "w:@lado",
                    {{"livre", "Livre"}, {"e", "Esquerda"}, {"c", "Centro"}, {"d", "Direita"}}, 84, false);
  pos_lado.valor = canto.lado.value_or("livre");
  // This row carries the changed mark for both pickers. A widget that was dragged counts as
  // changed even though `canto` is still "livre".
  pos_lado.alterado = canto.texto != "livre" || foi_movido;
  LinhaAjuste pos_altura =
      linha_escolha(ler, "Altura na tela", "", "w:@altura", {{"s", "Cima"}, {"m", "Meio"}, {"i", "Baixo"}}, 84, false);
  // A free position has no height, so no option of this picker is selected.
  pos_altura.valor = canto.altura.value_or("");
  std::vector<LinhaAjuste> posicao;
  posicao.push_back(std::move(pos_lado));
  posicao.push_back(std::move(pos_altura));
  posicao.push_back(linha_alternar(ler, "Travar", "O mouse atravessa o widget.", "w:travado", true));
  posicao.push_back(linha_alternar(ler, "Ficar por cima de tudo",
                                   "Sobre as janelas, não só na área de trabalho. Desligado, fica atrás delas.",
                                   "w:em_cima", true));
  const json::Valor* em_cima = json::membro(w, "em_cima");
  // The widget's shortcut row exists only while the widget is set to stay on top, so the number of
  // rows in this section varies.
  if (em_cima && em_cima->is_boolean() && em_cima->get<bool>()) {
    const bool capturando = estado.alvo_captura == "widget";
    const json::Valor* atalho = json::membro(w, "atalho");
    const json::Valor* texto = atalho ? texto_nao_vazio(json::membro(*atalho, "texto")) : nullptr;
    LinhaAjuste b = linha_botao(
        "Atalho para abrir/fechar", "Mostra ou esconde o widget de qualquer lugar. Clique para trocar.",
        "w:atalho_botao",
        capturando ? std::string(aperte_as_teclas) : (texto ? texto->get<std::string>() : std::string("Definir")), 170,
        capturando);
    // Here the whole shortcut object is compared, its text included, unlike the global shortcut,
    // where only `mods` and `vk` count. The temporary default lives until the end of the
    // statement, long enough for the call.
    b.alterado = !atalho || !iguais(*atalho, padrao_widget()["atalho"]);
    posicao.push_back(std::move(b));
  }
  p.secoes.push_back(secao("Posição na área de trabalho", std::move(posicao)));

  p.secoes.push_back(
      secao("Visualizador",
            {linha_escolha(ler, "Estilo", "", "w:estilo",
                           {{"barras", "Barras"}, {"pontos", "Pontos"}, {"onda", "Onda"}, {"off", "Nenhum"}}, 84, true),
             linha_cor(ler, "Cor", "w:cor", {"#c77bff", "#3b9bff", "#35d39a", "#ff5c74", "#ffb648", "#ffffff", "capa"}),
             linha_deslizante(ler, "Quantidade de barras", "", "w:qtd", 32, 160, ""),
             linha_deslizante(ler, "Espessura", "", "w:esp", 40, 220, "%"),
             linha_deslizante(ler, "Altura", "", "w:alt", 40, 180, "%"),
             linha_deslizante(ler, "Giro", "", "w:giro", 0, 100, "%"),
             linha_deslizante(ler, "Brilho", "", "w:brilho", 0, 100, "%"),
             linha_alternar(ler, "Ondas no grave", "", "w:ondas", true)}));
  p.secoes.push_back(
      secao("Capa", {linha_alternar(ler, "Mostrar capa", "", "w:capa", true),
                     linha_escolha(ler, "Formato", "", "w:forma",
                                   {{"redonda", "Redonda"}, {"quadrada", "Quadrada"}, {"disco", "Disco"}}, 96, true),
                     linha_alternar(ler, "Girar como um disco", "", "w:gira", true),
                     linha_deslizante(ler, "Sombra", "", "w:sombra", 0, 100, "%")}));
  // Built by hand because the key has no value in a document: `ligado` is not filled in here.
  LinhaAjuste simular = base("Simular pausa", "Só na amostra.", "simular_pausa", tipo_linha::alternar);
  simular.largura_controle = largura_alternar;
  p.secoes.push_back(secao(
      "Comportamento", {linha_escolha(ler, "Ao pausar", "", "w:pausa",
                                      {{"vu", "Sumir o VU"}, {"tudo", "Sumir tudo"}, {"nada", "Manter"}}, 96, true),
                        std::move(simular),
                        linha_escolha(ler, "Animação", "Mais suave gasta mais processador.", "w:fps",
                                      {{"30", "Econômica"}, {"45", "Normal"}, {"60", "Suave"}}, 96, true),
                        linha_alternar(ler, "Parar quando coberto", "Poupa o processador quando há janelas por cima.",
                                       "w:coberto", true)}));
}

// Mixes two documents: the first section writes its keys with "w:" for widget.json, the other two
// with "l:" for letra.json.
void subaba_letra(const Leitor& ler, PaginaAjustes& p) {
  p.secoes.push_back(secao("Letra e nome da música no widget",
                           {linha_alternar(ler, "Letra no widget", "", "w:letra", true),
                            linha_escolha(ler, "Posição da letra", "", "w:pos",
                                          {{"esq", "Esquerda"}, {"centro", "Embaixo"}, {"dir", "Direita"}}, 96, true),
                            linha_alternar(ler, "Nome da música e artista", "", "w:titulo", true)}));
  const Documento doc_letra = carregar_documento(ler.sistema, arquivo_letra, padrao_letra());
  const json::Valor* fonte = json::membro(doc_letra, "fonte");
  // The button has a key of its own, "l:fonte_botao", while the font is stored under "l:fonte".
  // That is why the name is read from the document and the changed mark is asked for the stored
  // key.
  LinhaAjuste botao_fonte = linha_botao("Fonte", "", "l:fonte_botao",
                                        fonte && fonte->is_string() ? fonte->get<std::string>() : "Inter", 190, false);
  botao_fonte.alterado = ler.mudou("l:fonte");
  p.secoes.push_back(secao(
      "Texto (Modo View e widget)",
      {std::move(botao_fonte), linha_deslizante(ler, "Tamanho da letra", "", "l:tam", 60, 160, "%"),
       linha_deslizante(ler, "Adiantar a letra",
                        "Mostra cada linha um pouco antes, para compensar o atraso do player e do desenho. Se a letra "
                        "chega tarde, aumente; se chega cedo, diminua.",
                        "l:adiantar", -1000, 1000, " ms"),
       linha_alternar(ler, "MAIÚSCULAS", "", "l:caixa", true)}));
  p.secoes.push_back(secao(
      "Cor e efeitos", {linha_cor(ler, "Cor da letra", "l:cor", {"#ffffff", "#c77bff", "#35d39a", "#ffb648", "capa"}),
                        linha_deslizante(ler, "Sombra da letra", "", "l:sombra", 0, 100, "%"),
                        linha_escolha(ler, "Animação", "", "l:anim",
                                      {{"palavra", "Palavra por palavra"}, {"linha", "Linha inteira"}}, 140, true)}));
  p.nota = "Com a letra ligada, o nome da música vai ao " + letra::host_padrao() + ".";
}

// The rows of tab 4, Áudio.

void aba_audio(const controlador::VistaAjustes& c, const Leitor& ler, PaginaAjustes& p) {
  LinhaAjuste saida = base("Saída", "Fone, caixa de som…", "dev_saida", tipo_linha::dispositivo);
  // The device rows show the system's current default devices rather than a saved setting, so they
  // have no changed mark.
  saida.valor = nome_dispositivo_padrao(c, true);
  saida.icone = "\uE767";
  saida.largura_controle = 430;
  LinhaAjuste entrada = base("Microfone", "", "dev_entrada", tipo_linha::dispositivo);
  entrada.valor = nome_dispositivo_padrao(c, false);
  entrada.icone = "\uE720";
  entrada.largura_controle = 430;
  p.secoes.push_back(secao(c.sistema.textos->dispositivos_padrao, {std::move(saida), std::move(entrada)}));
  p.secoes.push_back(secao(
      "Sons e controle",
      {linha_alternar(ler, "Som ao mutar", "Bipe curto ao mutar e ao reativar um canal ou o microfone.", "c:som_mudo",
                      true),
       linha_alternar(ler, "Volume pela roda do mouse",
                      "Girar a roda em cima de um knob ou slider muda o volume. Desligado, a roda só rola a página.",
                      "c:volume_roda", true)}));
  p.nota = c.sistema.textos->nota_audio;
}

}  // namespace

// Splits `canto` into height and side: "sd" gives height "s" and side "d". A text of another
// length leaves both parts empty, and a missing or non-string value reads as "livre". The letters
// are not checked against the pickers' options.
Canto ler_canto(const json::Valor& widget) {
  Canto c;
  const json::Valor* v = json::membro(widget, "canto");
  c.texto = v && v->is_string() ? v->get<std::string>() : "livre";
  const auto ascii = [](char x) { return static_cast<unsigned char>(x) < 0x80; };
  // The ASCII test matters because size counts bytes: "é" alone is two bytes in UTF-8, and cutting
  // it would leave two invalid halves.
  if (c.texto.size() == 2 && ascii(c.texto[0]) && ascii(c.texto[1])) {
    c.altura = c.texto.substr(0, 1);
    c.lado = c.texto.substr(1, 1);
  }
  return c;
}

// Titles are put in capitals here, so callers write them in normal case; it goes through utf
// because they hold accented letters, as in "Posição".
SecaoAjustes secao(std::string_view titulo, std::vector<LinhaAjuste> linhas) {
  return {utf::maiusculas(titulo), std::move(linhas)};
}

// Without an audio layer, a default device or a name for it, the row shows a dash, so the result
// is never empty.
std::string nome_dispositivo_padrao(const controlador::VistaAjustes& c, bool saida) {
  if (!c.sistema.audio) return "—";
  const auto d = audio::dispositivo_padrao(*c.sistema.audio, saida ? 0 : 1);
  if (!d || !d->nome || d->nome->empty()) return "—";
  return *d->nome;
}

// Builds a new page on each call. An unknown tab gives a page without sections, and in tab 3 a
// subtab other than 0 or 1 gives the lyrics rows.
PaginaAjustes montar_linhas(const controlador::VistaAjustes& c, const EstadoCaptura& estado, int32_t aba,
                            int32_t subaba, bool modo_view_aberto) {
  const Leitor ler{c.sistema, c.config};
  PaginaAjustes p;
  switch (aba) {
    case 0:
      aba_geral(c, ler, estado, p);
      break;
    case 1:
      aba_aparencia(ler, p);
      break;
    case 2:
      aba_mostrador(ler, p);
      break;
    case 3:
      if (subaba == 0)
        subaba_modo_view(ler, modo_view_aberto, p);
      else if (subaba == 1)
        subaba_widget(ler, estado, p);
      else
        subaba_letra(ler, p);
      break;
    case 4:
      aba_audio(c, ler, p);
      break;
    default:
      break;
  }
  return p;
}

}  // namespace ajustes
