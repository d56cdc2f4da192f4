# Sources are found by folder so that a new file needs no edit here.
function(pravex_fontes var)
  set(lista)
  foreach(pasta IN LISTS ARGN)
    file(GLOB_RECURSE achados CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${pasta}/*.cpp)
    list(APPEND lista ${achados})
  endforeach()
  set(${var} ${lista} PARENT_SCOPE)
endfunction()

# One test program per folder under testes/<raiz>/: teste_<raiz>_<pasta>.
# A folder with its own main.cpp does not get gtest_main.
function(pravex_testes raiz)
  cmake_parse_arguments(T "" "" "LIBS;AMBIENTE" ${ARGN})
  file(GLOB pastas LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${raiz}/*)
  foreach(pasta IN LISTS pastas)
    if(NOT IS_DIRECTORY ${pasta})
      continue()
    endif()
    file(GLOB_RECURSE fontes CONFIGURE_DEPENDS ${pasta}/*.cpp)
    list(FILTER fontes EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
    if(NOT fontes)
      continue()
    endif()
    get_filename_component(nome ${pasta} NAME)
    set(alvo teste_${raiz}_${nome})
    add_executable(${alvo} ${fontes})
    if(raiz STREQUAL "app")
      set_target_properties(${alvo} PROPERTIES AUTOMOC ON)
    endif()
    target_include_directories(${alvo} PRIVATE ${PROJECT_SOURCE_DIR})
    # GCC 12 misfires from -O2 inside libstdc++ on what tests use freely:
    # -Wrestrict on operator+(const char*, std::string&&), -Wstringop-overflow
    # on vector::insert of a brace list (GCC 12 regressions, mended in 13).
    target_compile_options(${alvo} PRIVATE
      $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<CONFIG:Release>>:-Wno-restrict
      -Wno-stringop-overflow>)
    target_link_libraries(${alvo} PRIVATE ${T_LIBS} GTest::gmock)
    if(NOT EXISTS ${pasta}/main.cpp)
      target_link_libraries(${alvo} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${alvo} PRIVATE
      PRAVEX_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/${raiz}/${nome}/fixtures"
      PRAVEX_APOIO="${CMAKE_CURRENT_SOURCE_DIR}/apoio")
    # Tests run on the simulated machine unless they start a real service.
    set(ambiente PRAVEX_MAQUINA=simulada ${T_AMBIENTE})
    gtest_discover_tests(${alvo}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 ENVIRONMENT "${ambiente}")
  endforeach()
endfunction()

# A module of the core: the library nucleo_<nome> of nucleo/<nome>/, over the
# modules named after USA (see nucleo/CMakeLists.txt), linked into
# pravex_nucleo.
function(pravex_modulo nome descricao)
  cmake_parse_arguments(M "" "" "USA" ${ARGN})
  file(GLOB_RECURSE fontes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${nome}/*.cpp)
  list(TRANSFORM M_USA PREPEND nucleo_)
  if(fontes)
    add_library(nucleo_${nome} STATIC ${fontes})
    target_link_libraries(nucleo_${nome} PUBLIC pravex_base ${M_USA})
  else()
    add_library(nucleo_${nome} INTERFACE)
    target_link_libraries(nucleo_${nome} INTERFACE pravex_base ${M_USA})
  endif()
  target_link_libraries(pravex_nucleo INTERFACE nucleo_${nome})
endfunction()
