// json::ler against the reader it replaced: for every input both refuse, or
// both accept with equal values of the same kinds all the way down (floats
// bit for bit, so -0.0 counts). The input is read whole with the usual depth
// limit, and once more past its first byte with a small limit that byte
// gives, so the limit's edge is met often.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "apoio_fuzz.h"
#include "nucleo/json/escrita.h"

namespace {

using json::Valor;

// The reference: the reader json::ler was before, nlohmann's parser with a
// callback that counts open containers and discards the document once they
// pass the limit. Kept here only, as what json::ler must equal.
std::optional<Valor> ler_referencia(std::string_view texto, std::size_t profundidade_maxima) {
  std::size_t profundidade = 0;
  bool fundo_demais = false;
  Valor::parser_callback_t limite = [&](int, Valor::parse_event_t ev, Valor&) {
    if (ev == Valor::parse_event_t::object_start || ev == Valor::parse_event_t::array_start) {
      if (++profundidade > profundidade_maxima) fundo_demais = true;
    } else if (ev == Valor::parse_event_t::object_end || ev == Valor::parse_event_t::array_end) {
      --profundidade;
    }
    return !fundo_demais;
  };
  Valor v = Valor::parse(texto.begin(), texto.end(), limite, /*allow_exceptions=*/false);
  if (fundo_demais || v.is_discarded()) return std::nullopt;
  return v;
}

bool mesma_forma(const Valor& a, const Valor& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Valor::value_t::number_float:
      return std::bit_cast<uint64_t>(a.get<double>()) == std::bit_cast<uint64_t>(b.get<double>());
    case Valor::value_t::array:
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!mesma_forma(a[i], b[i])) return false;
      return true;
    case Valor::value_t::object:
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia.key() != ib.key() || !mesma_forma(*ia, *ib)) return false;
      return true;
    default:
      return true;
  }
}

void comparar(std::string_view texto, std::size_t profundidade_maxima) {
  const auto novo = json::ler(texto, profundidade_maxima);
  const auto referencia = ler_referencia(texto, profundidade_maxima);
  if (novo.has_value() != referencia.has_value()) __builtin_trap();
  if (novo && (*novo != *referencia || !mesma_forma(*novo, *referencia))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  const auto texto = fuzz::texto(dados, n);
  comparar(texto, 128);
  if (n > 0) comparar(texto.substr(1), dados[0] % 8);
  return 0;
}
