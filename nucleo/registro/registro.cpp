/*
 * Opens and reads registry keys through the platform's registry service, and decides whether the
 * default output device should be reported as lacking the equalizer. The check takes the device id
 * from the audio service, gathers the class ids of registered audio objects that look like the
 * equalizer, and searches the device's FxProperties values for one of them. The answer stays in
 * the caller's VerificacaoApo, so successive calls must pass the same object for the cache to
 * work.
 */
#include "nucleo/registro/registro.h"

#include <algorithm>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/utf.h"

namespace registro {

using plataforma::RaizRegistro;
using plataforma::VisaoRegistro;

namespace {

constexpr std::size_t max_nome = 512;  // 511 characters and the NUL
constexpr std::size_t max_dados = 8192;
constexpr double validade_verificacao = 3.0;
constexpr const char* chave_apos = "SOFTWARE\\Classes\\AudioEngine\\AudioProcessingObjects";
constexpr const char* clsid_fixo = "{eacd2258-fcac-4ff4-b36d-419e924a6d79}";
constexpr const char* sem_nome = "saída de som atual";

std::string texto_valor(const plataforma::ValorRegistro& v) {
  if (v.tipo == plataforma::reg_sz || v.tipo == plataforma::reg_expand_sz || v.tipo == plataforma::reg_multi_sz)
    return utf::de_utf16le(v.dados);
  // Other types as UTF-8, invalid sequences replaced.
  return utf::de_utf16(
      utf::para_utf16(std::string_view(reinterpret_cast<const char*>(v.dados.data()), v.dados.size())));
}

std::vector<std::string> clsids_apo(plataforma::Registro& r) {
  std::vector<std::string> ids;
  auto lista = abrir_chave(r, RaizRegistro::maquina_local, chave_apos, VisaoRegistro::de64);
  if (!lista) return ids;
  for (const auto& sub : listar_subchaves(*lista)) {
    bool conta = false;
    if (auto k =
            abrir_chave(r, RaizRegistro::maquina_local, std::string(chave_apos) + "\\" + sub, VisaoRegistro::padrao)) {
      if (auto n = ler_texto(*k, "FriendlyName")) conta = utf::minusculas(*n).find("equalizer") != std::string::npos;
    }
    // Second chance when the friendly name is absent or says nothing: the path of the DLL that
    // serves the class, held in the key's default value.
    if (!conta) {
      if (auto k = abrir_chave(r, RaizRegistro::maquina_local, "SOFTWARE\\Classes\\CLSID\\" + sub + "\\InprocServer32",
                               VisaoRegistro::de64))
        if (auto dll = ler_texto(*k, "")) conta = utf::minusculas(*dll).find("equalizerapo") != std::string::npos;
    }
    if (!conta) continue;
    auto id = utf::minusculas(sub);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  }
  return ids;
}

// ids is taken by value: the fixed id joins this copy only, so the caller's list still shows
// whether any object was found.
bool instalado_no_dispositivo(plataforma::Registro& r, const std::string& guid, std::vector<std::string> ids) {
  ids.push_back(clsid_fixo);
  auto k =
      abrir_chave(r, RaizRegistro::maquina_local,
                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\" + guid + "\\FxProperties",
                  VisaoRegistro::de64);
  if (!k) return false;
  for (uint32_t i = 0;; ++i) {
    auto v = k->valor_indice(i, max_nome, max_dados);
    if (!v) {
      // A value too big for the buffers is skipped so that later ones are still searched; the end
      // of the list or another failure means not installed.
      if (v.error() == plataforma::FimValor::grande_demais) continue;
      return false;
    }
    const auto t = utf::minusculas(texto_valor(*v));
    for (const auto& id : ids)
      if (t.find(id) != std::string::npos) return true;
  }
}

}  // namespace

std::unique_ptr<plataforma::ChaveRegistro> abrir_chave(plataforma::Registro& r, RaizRegistro raiz,
                                                       const std::string& caminho, VisaoRegistro visao) {
  return r.abrir(raiz, caminho, visao, false);
}

std::vector<std::string> listar_subchaves(plataforma::ChaveRegistro& chave) {
  std::vector<std::string> l;
  for (uint32_t i = 0;; ++i) {
    auto n = chave.subchave(i, max_nome);
    if (!n) break;
    l.push_back(std::move(*n));
  }
  return l;
}

std::optional<std::string> ler_texto(plataforma::ChaveRegistro& chave, const std::string& nome) {
  auto v = chave.valor(nome);
  if (!v) return std::nullopt;
  return utf::de_utf16le(v->dados);
}

void apagar_valor(plataforma::ChaveRegistro& chave, const std::string& nome) { (void)chave.apagar_valor(nome); }

std::optional<std::string> dispositivo_sem_eq_apo(const plataforma::Sistema& s, uint8_t estado_apo,
                                                  VerificacaoApo& verificacao, double agora) {
  if (estado_apo != 2) return std::nullopt;
  if (verificacao.resultado && agora - verificacao.instante < validade_verificacao) return *verificacao.resultado;
  std::optional<std::string> resultado;
  auto disp = s.audio ? audio::dispositivo_padrao(*s.audio, 0) : std::nullopt;
  // An endpoint id looks like "{0.0.0.00000000}.{guid}"; the text after "}." is the braced guid
  // that names the device's key.
  const auto marca = disp ? disp->id.find("}.") : std::string::npos;
  if (disp && marca != std::string::npos && s.registro) {
    const auto guid = disp->id.substr(marca + 2);
    auto ids = clsids_apo(*s.registro);
    // An empty ids means no equalizer was found among the registered objects, so there is nothing
    // to report about the device.
    if (!instalado_no_dispositivo(*s.registro, guid, ids) && !ids.empty()) resultado = disp->nome.value_or(sem_nome);
  }
  verificacao.instante = agora;
  // A result without a notice is cached too, so the registry walk is not repeated within the 3 s.
  verificacao.resultado = resultado;
  return resultado;
}

}  // namespace registro
