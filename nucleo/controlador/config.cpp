#include "nucleo/controlador/config.h"

#include <fmt/format.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "nucleo/comum/caminho.h"
#include "nucleo/config/pasta.h"
#include "nucleo/erros/registro.h"

namespace controlador {

namespace {

// Before the run's first save replaces a config.json that could not be read
// whole (a typo in a hand-edited file, say), its bytes are kept beside it.
// False when they could not be kept: the file is then left alone.
bool guardar_ilegivel(Controlador& c, const std::string& caminho) {
  auto& arquivos = *c.sistema.arquivos;
  using Estado = config::LeituraConfig::Estado;
  const auto estado = config::ler_arquivo(arquivos, caminho).estado;
  if (estado != Estado::ilegivel && estado != Estado::parcial) return true;
  // A folder under the file's name is not the user's document to move: the
  // run keeps its settings in memory and leaves the folder where it is.
  if (arquivos.eh_pasta(caminho)) {
    erros::anotar(c.sistema,
                  fmt::format("salvar config: {} é uma pasta; as configurações não foram gravadas", caminho));
    return false;
  }
  const auto copia = config::guardar_a_parte(arquivos, caminho, false);
  if (!copia) {
    erros::anotar(c.sistema,
                  fmt::format("salvar config: {} ilegível não pôde ser guardado: {}", caminho, copia.error()));
    return false;
  }
  erros::anotar(c.sistema, fmt::format("config: {} ilegível guardado como {}", caminho, *copia));
  return true;
}

}  // namespace

void anotar_leitura_config(const plataforma::Sistema& s) {
  const auto caminho = config::caminho_config(*s.ambiente);
  const auto lido = config::ler_arquivo(*s.arquivos, caminho);
  using Estado = config::LeituraConfig::Estado;
  if (lido.estado == Estado::ilegivel && !lido.motivo.empty())
    erros::anotar(s, fmt::format("config: {} não pôde ser lido ({}); valem os padrões", caminho, lido.motivo));
  else if (lido.estado == Estado::ilegivel)
    erros::anotar(s, fmt::format("config: {} não pôde ser lido; valem os padrões", caminho));
  else if (lido.estado == Estado::parcial)
    erros::anotar(s, fmt::format("config: {} de {} não pôde ser lido; vale o padrão",
                                 config::lista_membros(lido.ilegiveis), caminho));
}

void salvar_config(Controlador& c) {
  auto& arquivos = *c.sistema.arquivos;
  const auto caminho = config::caminho_config(*c.sistema.ambiente);
  if (auto r = arquivos.criar_pasta_privada(config::pasta_dados(*c.sistema.ambiente)); !r) {
    erros::anotar(c.sistema, "salvar config: " + r.error().texto);
    return;
  }
  if (!c.config_salva) {
    if (!guardar_ilegivel(c, caminho)) return;
    c.config_salva = true;
  }
  if (auto r = arquivos.substituir(caminho, json::indentado(c.config)); !r)
    erros::anotar(c.sistema, "salvar config: " + r.error().texto);
}

namespace {

void gravar(Controlador& c, std::string_view chave, json::Valor valor) {
  // Equal as written: 1 and 1.0 differ, since the file keeps the kind.
  if (auto it = c.config.find(chave); it != c.config.end() && json::compacto(*it) == json::compacto(valor)) return;
  c.config[std::string(chave)] = std::move(valor);
  salvar_config(c);
  c.alterado = true;
}

bool igual_como_escrito(const json::Valor& atual, const json::Valor& valor) {
  // 1 and 1.0 differ, since the file keeps the kind.
  return !atual.is_null() && json::compacto(atual) == json::compacto(valor);
}

}  // namespace

void definir_atalho(Controlador& c, json::Valor atalho) {
  if (igual_como_escrito(config::atalho(c.config), atalho)) return;
  config::definir_atalho(c.config, std::move(atalho));
  salvar_config(c);
  c.alterado = true;
}

void definir_layout_inicio(Controlador& c, json::Valor layout) {
  if (igual_como_escrito(config::layout_inicio(c.config), layout)) return;
  config::definir_layout_inicio(c.config, std::move(layout));
  salvar_config(c);
  c.alterado = true;
}

void definir_config(Controlador& c, bool config::Ajustes::*campo, bool valor) {
  gravar(c, config::chave_ajuste(campo), valor);
}

void definir_config(Controlador& c, std::string config::Ajustes::*campo, std::string valor) {
  gravar(c, config::chave_ajuste(campo), std::move(valor));
}

bool definir_config(Controlador& c, std::string_view chave, json::Valor valor) {
  const auto campo = config::campo_por_chave(chave);
  if (!campo) {
    gravar(c, chave, std::move(valor));
    return true;
  }
  const bool aceito = std::visit(
      [&](auto membro) {
        using T = std::remove_reference_t<decltype(config::Ajustes{}.*membro)>;
        if constexpr (std::is_same_v<T, bool>) {
          if (!valor.is_boolean()) return false;
          definir_config(c, membro, valor.get<bool>());
        } else {
          if (!valor.is_string()) return false;
          definir_config(c, membro, valor.get<std::string>());
        }
        return true;
      },
      *campo);
  if (!aceito) erros::anotar(c.sistema, fmt::format("config: {} não aceita o valor {}", chave, json::compacto(valor)));
  return aceito;
}

}  // namespace controlador
