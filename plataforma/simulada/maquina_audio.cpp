// The description sections of audio devices, processes and windows,
// executables, the registry and Equalizer APO.
#include <cstdio>

#include "nucleo/comum/utf.h"
#include "plataforma/simulada/maquina.h"

namespace plataforma::simulada {

namespace {

using json = nlohmann::json;
using Erro = std::unexpected<std::string>;

constexpr std::size_t max_itens = 10000;  // devices, sessions, processes, keys

// The size is checked before callers iterate: 10000 items pass, 10001 are refused. The elements
// are not looked at here, so callers check each one themselves.
std::expected<void, std::string> ler_lista(const json& d, const char* nome) {
  if (!d.is_array()) return Erro(std::string("\"") + nome + "\" deve ser uma lista.");
  if (d.size() > max_itens) return Erro(std::string("\"") + nome + "\" tem itens demais.");
  return {};
}

// A missing key and a value of the wrong type both give nullopt, so with value_or a mistyped
// optional field quietly takes its default: "volume": "0.5", written as text, counts as 1.0.
std::optional<double> numero(const json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Only a JSON boolean counts; 1 or "true" gives `padrao`, as a missing key does.
bool verdade(const json& o, const char* chave, bool padrao = false) {
  auto it = o.find(chave);
  return it != o.end() && it->is_boolean() ? it->get<bool>() : padrao;
}

std::optional<std::string> texto(const json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Devices are added while the list is read, so an error in the third entry leaves the first two in
// `a`. Only the id is required; the other fields fall back to defaults.
std::expected<void, std::string> carregar_dispositivos(AudioSimulado& a, const json& lista, Fluxo fluxo,
                                                       const char* nome) {
  if (auto r = ler_lista(lista, nome); !r) return r;
  for (const auto& d : lista) {
    if (!d.is_object() || !d.contains("id") || !d["id"].is_string())
      return Erro(std::string("Cada dispositivo de \"") + nome + "\" precisa de um \"id\" de texto.");
    const auto id = d["id"].get<std::string>();
    auto& disp = a.adicionar(fluxo, id, texto(d, "nome"));
    // Out-of-range levels are clamped, not refused: 1.7 becomes 1.0, -0.2 becomes 0.0, and no
    // volume means full volume.
    disp.escalar = static_cast<float>(std::clamp(numero(d, "volume").value_or(1.0), 0.0, 1.0));
    disp.mudo = verdade(d, "mudo");
    // Without a "db" number the value that adicionar gave stays, and unlike the volume it is not
    // clamped.
    if (auto db = numero(d, "db")) disp.db = static_cast<float>(*db);
    disp.pico = static_cast<float>(std::clamp(numero(d, "pico").value_or(0.0), 0.0, 1.0));
    disp.ouvir = verdade(d, "ouvir");
    disp.ativo = verdade(d, "ativo", true);
    // true makes the device the default without naming a role, a list sets just the roles named,
    // and false changes nothing.
    if (auto p = d.find("padrao"); p != d.end()) {
      if (p->is_boolean()) {
        if (p->get<bool>()) a.definir_padrao(fluxo, id);
      } else if (p->is_array()) {
        for (const auto& papel : *p) {
          // The element is compared as JSON, so one that is not text, such as 3, equals none of
          // the names and ends in the unknown role error.
          if (papel == "console")
            a.definir_padrao(fluxo, Papel::console, id);
          else if (papel == "multimidia")
            a.definir_padrao(fluxo, Papel::multimidia, id);
          else if (papel == "comunicacoes")
            a.definir_padrao(fluxo, Papel::comunicacoes, id);
          else
            return Erro("Papel desconhecido em \"padrao\" do dispositivo " + id + ".");
        }
      } else {
        return Erro("\"padrao\" do dispositivo " + id + " deve ser verdadeiro ou uma lista de papéis.");
      }
    }
    if (auto s = d.find("sessoes"); s != d.end()) {
      if (fluxo != Fluxo::saida) return Erro("Só dispositivos de saída têm sessões (" + id + ").");
      if (auto r = ler_lista(*s, "sessoes"); !r) return r;
      for (const auto& x : *s) {
        // For an entry that is not an object, `pid` is just x.end(), and the next test stops
        // before using it. Negative and fractional pids are refused because they are not unsigned
        // integers; 4294967295 is the largest accepted.
        auto pid = x.is_object() ? x.find("pid") : x.end();
        if (!x.is_object() || pid == x.end() || !pid->is_number_unsigned() || pid->get<uint64_t>() > UINT32_MAX)
          return Erro("Cada sessão de " + id + " precisa de um \"pid\" inteiro.");
        int estado = sessao_ativa;
        // A missing "estado", or one that is not text, counts as active; only an unknown text is
        // an error.
        const auto e = texto(x, "estado").value_or("ativa");
        if (e == "inativa")
          estado = sessao_inativa;
        else if (e == "expirada")
          estado = sessao_expirada;
        else if (e != "ativa")
          return Erro("\"estado\" de sessão deve ser ativa, inativa ou expirada.");
        auto& sess = a.adicionar_sessao(id, pid->get<uint32_t>(), estado);
        sess.volume = static_cast<float>(std::clamp(numero(x, "volume").value_or(1.0), 0.0, 1.0));
        sess.mudo = verdade(x, "mudo");
        sess.pico = static_cast<float>(std::clamp(numero(x, "pico").value_or(0.0), 0.0, 1.0));
      }
    }
  }
  return {};
}

// Turns "#rrggbbaa" into an icon: "#ff8000ff" gives r=255, g=128, b=0, a=255. The length test is
// needed because %2x also accepts a single digit, so "#1234567" would otherwise convert with a
// last component of 7.
std::optional<ImagemRgba> icone_de_cor(const std::string& cor) {
  unsigned r, g, b, a;
  if (cor.size() != 9 || std::sscanf(cor.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) != 4) return std::nullopt;
  // A 32 x 32 square of the colour inside a transparent margin of 4.
  ImagemRgba im;
  im.largura = im.altura = 32;
  // Zeroing all 4096 bytes gives the margin its alpha of 0; the loops then paint only rows and
  // columns 4 to 27, a 24 x 24 square.
  im.pixels.assign(32 * 32 * 4, 0);
  for (uint32_t y = 4; y < 28; ++y)
    for (uint32_t x = 4; x < 28; ++x) {
      // Four bytes per pixel, row by row: the first painted pixel, x=4 and y=4, starts at (4 * 32
      // + 4) * 4 = 528.
      auto* p = &im.pixels[(y * 32 + x) * 4];
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(b);
      p[3] = static_cast<uint8_t>(a);
    }
  return im;
}

// Lays keys over the registry without clearing it, in the view given by `visao`. Keys written
// before a wrong one stay written when the error is returned.
std::expected<void, std::string> carregar_registro(RegistroSimulado& reg, const json& d, VisaoRegistro visao,
                                                   const char* nome) {
  if (!d.is_object()) return Erro(std::string("\"") + nome + "\" deve ser um objeto de chaves.");
  if (d.size() > max_itens) return Erro(std::string("\"") + nome + "\" tem chaves demais.");
  for (const auto& [caminho, valores] : d.items()) {
    RaizRegistro raiz;
    std::string resto;
    // rfind with position 0 matches only at the start, so this is a case-sensitive prefix test.
    // The prefix is five characters with its backslash: "HKCU\Software" leaves "Software" in
    // `resto`.
    if (caminho.rfind("HKLM\\", 0) == 0)
      raiz = RaizRegistro::maquina_local, resto = caminho.substr(5);
    else if (caminho.rfind("HKCU\\", 0) == 0)
      raiz = RaizRegistro::usuario_atual, resto = caminho.substr(5);
    else
      return Erro("A chave " + caminho + " deve começar por HKLM\\ ou HKCU\\.");
    if (!valores.is_object()) return Erro("Os valores de " + caminho + " devem ser um objeto.");
    // Created before the values are read, so an empty object describes a key that exists but holds
    // no values.
    reg.criar_chave(raiz, resto, visao);
    for (const auto& [v, dado] : valores.items()) {
      if (dado.is_string()) {
        reg.definir_texto(raiz, resto, v, dado.get<std::string>(), visao);
      } else if (dado.is_number_unsigned() && dado.get<uint64_t>() <= UINT32_MAX) {
        // The number is stored as four bytes, lowest first: 258 becomes 2, 1, 0, 0. Negative
        // numbers and those above UINT32_MAX reach the error below.
        const auto n = dado.get<uint32_t>();
        reg.definir(raiz, resto,
                    ValorRegistro{v,
                                  reg_dword,
                                  {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                                   static_cast<uint8_t>(n >> 24)}},
                    visao);
      } else {
        return Erro("O valor " + v + " de " + caminho + " deve ser um texto ou um inteiro de 32 bits.");
      }
    }
  }
  return {};
}

constexpr const char* chave_apos = "SOFTWARE\\Classes\\AudioEngine\\AudioProcessingObjects";
// Used twice: as the name of the key that holds the FriendlyName and as the value written for each
// device in "instalado_em". Both uses must keep the same text for the device value to lead to that
// key.
constexpr const char* clsid_apo = "{EACD2258-FCAC-4FF4-B36D-419E924A6D79}";

}  // namespace

// Applies each section in turn and stops at the first error, with the earlier sections already
// applied. A missing section leaves its service as it was. "audio", "processos" and "executaveis"
// call limpar before loading, while windows and registry keys are added to what is there.
std::expected<void, std::string> Maquina::carregar_audio(const nlohmann::json& d) {
  if (auto a = d.find("audio"); a != d.end()) {
    if (!a->is_object()) return Erro("\"audio\" deve ser um objeto com \"saida\" e \"entrada\".");
    // Called once for both directions, before either is read; clearing inside
    // carregar_dispositivos would drop the outputs when the inputs load.
    audio_->limpar();
    if (auto s = a->find("saida"); s != a->end())
      if (auto r = carregar_dispositivos(*audio_, *s, Fluxo::saida, "saida"); !r) return r;
    if (auto e = a->find("entrada"); e != a->end())
      if (auto r = carregar_dispositivos(*audio_, *e, Fluxo::entrada, "entrada"); !r) return r;
  }
  if (auto p = d.find("processos"); p != d.end()) {
    // Checked before limpar, so a value that is not a list, or is too long, leaves the processes
    // untouched. A wrong entry is found only later, after the clearing.
    if (auto r = ler_lista(*p, "processos"); !r) return r;
    processos_->limpar();
    for (const auto& x : *p) {
      auto pid = x.is_object() ? x.find("pid") : x.end();
      if (pid == x.end() || !pid->is_number_unsigned() || pid->get<uint64_t>() > UINT32_MAX)
        return Erro("Cada processo precisa de um \"pid\" inteiro.");
      DadosProcesso ps;
      ps.caminho = texto(x, "caminho").value_or("");
      ps.linha_comando = texto(x, "linha_comando");
      // A path without a command line gets the path in quotes as its command line. An explicit
      // empty text is kept, and with neither field it stays unset.
      if (!ps.linha_comando && !ps.caminho.empty()) ps.linha_comando = "\"" + ps.caminho + "\"";
      ps.usuario = texto(x, "usuario").value_or("usuario");
      ps.caminho_legivel = verdade(x, "legivel", true);
      processos_->adicionar(pid->get<uint32_t>(), ps);
      // Shorthand for one visible window with this title, not owned, not a tool window and without
      // children; "janelas_processos" describes the other cases.
      if (auto t = texto(x, "janela"))
        processos_->adicionar_janela(JanelaTopo{0, pid->get<uint32_t>(), true, *t, false, false, {}});
    }
  }
  // Must follow "processos", whose limpar would otherwise run after these windows were added. The
  // pid is not matched against the listed processes.
  if (auto j = d.find("janelas_processos"); j != d.end()) {
    if (auto r = ler_lista(*j, "janelas_processos"); !r) return r;
    for (const auto& x : *j) {
      auto pid = x.is_object() ? x.find("pid") : x.end();
      if (pid == x.end() || !pid->is_number_unsigned() || pid->get<uint64_t>() > UINT32_MAX)
        return Erro("Cada janela precisa de um \"pid\" inteiro.");
      JanelaTopo jt{0,
                    pid->get<uint32_t>(),
                    verdade(x, "visivel", true),
                    texto(x, "titulo").value_or(""),
                    verdade(x, "dono"),
                    verdade(x, "ferramenta"),
                    {}};
      // Unlike the other fields, wrong children are skipped without an error: [7, -1, "x", 9]
      // keeps 7 and 9.
      if (auto f = x.find("filhos"); f != x.end() && f->is_array())
        for (const auto& c : *f)
          if (c.is_number_unsigned() && c.get<uint64_t>() <= UINT32_MAX) jt.pids_filhos.push_back(c.get<uint32_t>());
      processos_->adicionar_janela(std::move(jt));
    }
  }
  if (auto a = d.find("processo_atual"); a != d.end()) {
    if (!a->is_number_unsigned() || a->get<uint64_t>() > UINT32_MAX)
      return Erro("\"processo_atual\" deve ser um inteiro.");
    processos_->definir_atual(a->get<uint32_t>());
  }
  if (auto f = d.find("janela_frente"); f != d.end()) {
    // null explicitly means that no window is in front, whereas leaving the key out keeps the
    // current one.
    if (f->is_null())
      processos_->definir_frente(std::nullopt);
    else if (f->is_number_unsigned() && f->get<uint64_t>() <= UINT32_MAX)
      processos_->definir_frente(f->get<uint32_t>());
    else
      return Erro("\"janela_frente\" deve ser o pid de um processo ou null.");
  }
  if (auto e = d.find("executaveis"); e != d.end()) {
    if (!e->is_object() || e->size() > max_itens) return Erro("\"executaveis\" deve ser um objeto de caminhos.");
    recursos_->limpar();
    for (const auto& [caminho, x] : e->items()) {
      if (!x.is_object()) return Erro("O executável " + caminho + " deve ser descrito por um objeto.");
      ExecutavelSimulado ex;
      ex.descricao = texto(x, "descricao");
      // No "icone" text leaves the executable without an icon, but a text that icone_de_cor can't
      // read is an error.
      if (auto c = texto(x, "icone")) {
        ex.icone = icone_de_cor(*c);
        if (!ex.icone) return Erro("O ícone de " + caminho + " deve ser uma cor #rrggbbaa.");
      }
      ex.alfa = verdade(x, "icone_com_alfa", true);
      recursos_->definir(caminho, std::move(ex));
    }
  }
  // "registro" fills the 64-bit view and "registro32" the 32-bit one, through the same reader and
  // rules.
  if (auto r = d.find("registro"); r != d.end())
    if (auto ok = carregar_registro(*registro_, *r, VisaoRegistro::de64, "registro"); !ok) return ok;
  if (auto r = d.find("registro32"); r != d.end())
    if (auto ok = carregar_registro(*registro_, *r, VisaoRegistro::de32, "registro32"); !ok) return ok;
  // Shorthand that writes the folder, configuration and registry values of an installation. It
  // runs after the registry sections, so its values are written last.
  if (auto q = d.find("equalizer_apo"); q != d.end()) {
    if (!q->is_object()) return Erro("\"equalizer_apo\" deve ser um objeto.");
    const auto pasta = texto(*q, "pasta").value_or("C:\\Program Files\\EqualizerAPO\\config");
    // The folder has to exist before config.txt is written into it; without a "config" text no
    // file is written.
    if (auto r = arquivos_->criar_pastas(pasta); !r) return Erro("Não foi possível criar a pasta " + pasta + ".");
    if (auto c = texto(*q, "config"))
      if (auto r = arquivos_->escrever(pasta + "\\config.txt", *c); !r)
        return Erro("Não foi possível escrever o config.txt do Equalizer APO.");
    registro_->definir_texto(RaizRegistro::maquina_local, "SOFTWARE\\EqualizerAPO", "ConfigPath", pasta);
    registro_->definir_texto(RaizRegistro::maquina_local, std::string(chave_apos) + "\\" + clsid_apo, "FriendlyName",
                             "Equalizer APO Pre-Mix");
    if (auto l = q->find("instalado_em"); l != q->end()) {
      if (auto r = ler_lista(*l, "instalado_em"); !r) return r;
      for (const auto& id : *l) {
        if (!id.is_string()) return Erro("\"instalado_em\" deve listar ids de dispositivos.");
        const auto t = id.get<std::string>();
        // Keeps what follows the first "}.", braces included: "{0.0.0.00000000}.{abc}" has it at
        // 15, so substr(17) gives "{abc}". That part names the device's key under Render; the id
        // is not compared with the devices in "audio".
        const auto p = t.find("}.");
        if (p == std::string::npos) return Erro("O id " + t + " não tem a forma {…}.{guid}.");
        registro_->definir_texto(RaizRegistro::maquina_local,
                                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\" +
                                     t.substr(p + 2) + "\\FxProperties",
                                 "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1", clsid_apo);
      }
    }
  }
  return {};
}

}  // namespace plataforma::simulada
