#pragma once
// The widget's asset server: answers each `pede` of the widget with an
// `asset` frame holding the rendered lyric words, title line or cover, on a
// thread of its own with its own font cache and the current cover.
#include <optional>

#include "nucleo/comum/canal.h"
#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/letra/fontes.h"
#include "nucleo/plataforma/sistema.h"
#include "nucleo/widget/capa.h"
#include "nucleo/widget/host.h"
#include "nucleo/widget/pipe.h"

namespace widget {

// The `asset` answer to one request: {"t":"asset","chave","tipo","h"} and
// its payload. Never fails: missing parameters take their defaults and an
// unknown `tipo` is answered with `erro`.
MensagemWidget responder_peca(letra::CacheFontes& fontes, const std::optional<ImagemRgba>& capa,
                              const json::Valor& pedido);

// The cover asset a "capa" request's parameters ask for (`r`, `m`, `forma`,
// `sombra`, `gira`), with the same defaults for missing ones.
CapaPreparada capa_pedida(const std::optional<ImagemRgba>& capa, const json::Valor& dados);

// Thread body: ends once every sender of the asset queue is gone.
void servidor_assets(comum::Receptor<PedidoAsset> fila, comum::Emissor<std::string> escritor,
                     plataforma::Sistema sistema);

}  // namespace widget
