#include "nucleo/ui/glifos.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ui::glifos {

namespace {

// Windows icon font code point → Material Icons code point (sorted).
constexpr std::array<std::pair<char32_t, char32_t>, 32> tabela{{
    {0xE706, 0xE3AB},  // brightness → brightness_6
    {0xE70D, 0xE5CF},  // chevron down → expand_more
    {0xE70F, 0xE3C9},  // edit
    {0xE710, 0xE145},  // add
    {0xE711, 0xE5CD},  // cancel → close
    {0xE713, 0xE8B8},  // settings
    {0xE71D, 0xE5C3},  // all apps → apps
    {0xE720, 0xE029},  // microphone → mic
    {0xE734, 0xE838},  // favourite → star
    {0xE73E, 0xE5CA},  // check mark → check
    {0xE73F, 0xE85B},  // back to window → aspect_ratio
    {0xE74F, 0xE04F},  // mute → volume_off
    {0xE767, 0xE050},  // volume → volume_up
    {0xE768, 0xE037},  // play → play_arrow
    {0xE769, 0xE034},  // pause
    {0xE793, 0xE40A},  // colour → palette
    {0xE7B3, 0xE8F4},  // eye → visibility
    {0xE7F3, 0xE32D},  // speakers → speaker
    {0xE7F4, 0xE30C},  // monitor → desktop_windows
    {0xE7FC, 0xE338},  // game → videogame_asset
    {0xE80F, 0xE88A},  // home
    {0xE892, 0xE045},  // previous → skip_previous
    {0xE893, 0xE044},  // next → skip_next
    {0xE8BB, 0xE5CD},  // chrome close → close
    {0xE8D6, 0xE405},  // audio → music_note
    {0xE921, 0xE931},  // chrome minimise → minimize
    {0xE922, 0xE3C6},  // chrome maximise → crop_square
    {0xE923, 0xE3E0},  // chrome restore → filter_none
    {0xE945, 0xE3E7},  // lightning → flash_on
    {0xE9E9, 0xE01D},  // equalizer
    {0xEA8F, 0xE7F4},  // ringer → notifications
    {0xEB9F, 0xE3B6},  // photo collection → filter
}};

}  // namespace

char32_t substituto(char32_t ponto) {
  const auto it =
      std::lower_bound(tabela.begin(), tabela.end(), ponto, [](const auto& par, char32_t p) { return par.first < p; });
  return it != tabela.end() && it->first == ponto ? it->second : 0;
}

std::u16string para_fonte_aberta(std::u16string_view texto) {
  std::u16string saida(texto);
  for (char16_t& c : saida)
    if (const char32_t s = substituto(c)) c = static_cast<char16_t>(s);
  return saida;
}

}  // namespace ui::glifos
