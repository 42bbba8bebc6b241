# The version header, app/Versao.h in the build tree: the version of project() and the commit the build was made
# from, for the About box and the Windows version resources. Written at every build (a commit changes nothing that
# CMake sees), and rewritten only when it changes, so that a build with nothing new compiles nothing again.
set(VELMORA_GERADO ${PROJECT_BINARY_DIR}/gerado)
add_custom_target(velmora_versao_escrita
    COMMAND ${CMAKE_COMMAND} -DFONTE=${PROJECT_SOURCE_DIR} -DSAIDA=${VELMORA_GERADO}/app/Versao.h
            -DVERSAO=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/EscreverVersao.cmake
    BYPRODUCTS ${VELMORA_GERADO}/app/Versao.h
    VERBATIM)
add_library(velmora_versao INTERFACE)
target_include_directories(velmora_versao INTERFACE ${VELMORA_GERADO})
add_dependencies(velmora_versao velmora_versao_escrita)
