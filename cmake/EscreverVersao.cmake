# cmake -DFONTE=<the clone> -DSAIDA=<header> -DVERSAO=<x.y.z> -P EscreverVersao.cmake
# The commit is the clone's HEAD, short, with "-modificado" when tracked files differ from it; "desconhecido"
# outside a clone (a source archive).
set(commit desconhecido)
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${FONTE} rev-parse --short=12 HEAD
        OUTPUT_VARIABLE cabeca RESULT_VARIABLE falhou OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT falhou)
        set(commit ${cabeca})
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${FONTE} status --porcelain --untracked-files=no
            OUTPUT_VARIABLE mudancas ERROR_QUIET)
        if(mudancas)
            string(APPEND commit -modificado)
        endif()
    endif()
endif()

# Windows takes a version as four numbers.
string(REPLACE "." "," numeros ${VERSAO})
string(REGEX MATCHALL "," virgulas ${numeros})
list(LENGTH virgulas n)
while(n LESS 3)
    string(APPEND numeros ",0")
    math(EXPR n "${n} + 1")
endwhile()

set(texto "#pragma once

// Made by the build (cmake/EscreverVersao.cmake) from project() in CMakeLists.txt and the clone's commit.
#define VELMORA_VERSAO \"${VERSAO}\"
#define VELMORA_VERSAO_NUMEROS ${numeros}
#define VELMORA_COMMIT \"${commit}\"

#ifndef RC_INVOKED
inline constexpr const char* kVersao = VELMORA_VERSAO;
inline constexpr const char* kCommit = VELMORA_COMMIT;
#endif
")
set(antes "")
if(EXISTS ${SAIDA})
    file(READ ${SAIDA} antes)
endif()
if(NOT antes STREQUAL texto)
    file(WRITE ${SAIDA} "${texto}")
endif()
