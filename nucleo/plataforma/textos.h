#pragma once
// The user's texts that name the operating system or its sound tools. Each
// platform keeps one table of them beside its services, in its own words
// (the Windows model says "Iniciar com o Windows", Linux what Linux does), so
// that no page asks which system it runs on.
#include <array>
#include <string_view>

namespace plataforma {

struct TextosSistema {
  std::string_view iniciar_com_sistema;  // the autostart row of the settings
  std::string_view nota_overlay;         // the overlay tab's note
  std::string_view dispositivos_padrao;  // the audio tab's section title
  std::string_view nota_audio;           // the audio tab's note
  std::string_view subtitulo_equalizador;
  std::string_view ajuda_microfone;  // first help line of the microphone page
  std::string_view ajuda_ouvir;      // the line that names where listening lives
  std::string_view pergunta_ouvir;   // after the system refused the listen switch
  std::string_view log_ouvir_recusado;
  std::string_view instalador_bloqueado;  // the update's installer refused (access denied)
  std::string_view aviso_sem_eq;          // fmt format: {} the output device's name
  std::string_view ativar_eq_na_saida;    // how to turn the equalizer on for an output
  std::string_view eq_sem_permissao;
  std::string_view eq_ausente;
  std::string_view acao_baixar_eq;
  std::string_view eq_ativo;
};

// Every entry, for whoever reads a table whole.
inline constexpr std::array campos_textos = {
    &TextosSistema::iniciar_com_sistema,   &TextosSistema::nota_overlay,
    &TextosSistema::dispositivos_padrao,   &TextosSistema::nota_audio,
    &TextosSistema::subtitulo_equalizador, &TextosSistema::ajuda_microfone,
    &TextosSistema::ajuda_ouvir,           &TextosSistema::pergunta_ouvir,
    &TextosSistema::log_ouvir_recusado,    &TextosSistema::instalador_bloqueado,
    &TextosSistema::aviso_sem_eq,          &TextosSistema::ativar_eq_na_saida,
    &TextosSistema::eq_sem_permissao,      &TextosSistema::eq_ausente,
    &TextosSistema::acao_baixar_eq,        &TextosSistema::eq_ativo,
};

}  // namespace plataforma
