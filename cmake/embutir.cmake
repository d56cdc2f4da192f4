# Turns a file into a C++ array: cmake -DENTRADA=file -DSAIDA=out.cpp -DNOME=symbol -P embutir.cmake
file(READ "${ENTRADA}" hex HEX)
string(LENGTH "${hex}" n)
if(n EQUAL 0)
  message(FATAL_ERROR "arquivo vazio: ${ENTRADA}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," corpo "${hex}")
file(WRITE "${SAIDA}.tmp"
  "// Generated from ${ENTRADA}; do not edit.\n#include <cstddef>\n"
  "extern const unsigned char ${NOME}[] = {${corpo}};\n"
  "extern const std::size_t ${NOME}_tamanho = sizeof ${NOME};\n")
file(RENAME "${SAIDA}.tmp" "${SAIDA}")
