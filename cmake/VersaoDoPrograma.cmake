# Writes the header that names the program's version and the commit it was built from; run at every build, it
# touches the header only when the commit changed, so nothing else rebuilds. Outside a Git checkout the commit is
# unknown, and said so.
#   cmake -DVERSAO=1.0.0 -DFONTES=<source folder> -DSAIDA=<header> -P VersaoDoPrograma.cmake
execute_process(COMMAND git -C "${FONTES}" rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE falhou)
if(falhou OR commit STREQUAL "")
    set(commit "desconhecido")
else()
    execute_process(COMMAND git -C "${FONTES}" status --porcelain --untracked-files=no
        OUTPUT_VARIABLE alterado OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT alterado STREQUAL "")
        string(APPEND commit "+alterações")
    endif()
endif()
set(texto "#pragma once\n\n#define VELMORA_VERSAO \"${VERSAO}\"\n#define VELMORA_COMMIT \"${commit}\"\n")
if(EXISTS "${SAIDA}")
    file(READ "${SAIDA}" antes)
endif()
if(NOT antes STREQUAL texto)
    file(WRITE "${SAIDA}" "${texto}")
endif()
