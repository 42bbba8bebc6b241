# velmora.exe's icon and version resource. The icon is made at build time from the project's own drawing
# (windows/velmora.svg), in the sizes Windows shows: the title bar and the lists (16 to 48), the large views (256,
# kept as PNG inside the icon file).
enable_language(RC)
find_program(VELMORA_RSVG rsvg-convert REQUIRED)
find_program(VELMORA_ICOTOOL icotool REQUIRED)

set(desenho ${CMAKE_CURRENT_LIST_DIR}/velmora.svg)
set(icone ${VELMORA_GERADO}/velmora.ico)
set(tamanhos 16 20 24 32 40 48 64 256)
set(imagens)
set(comandos)
foreach(t ${tamanhos})
    set(png ${VELMORA_GERADO}/icone/${t}.png)
    list(APPEND imagens ${png})
    list(APPEND comandos COMMAND ${VELMORA_RSVG} -w ${t} -h ${t} ${desenho} -o ${png})
endforeach()
list(POP_BACK imagens grande)
add_custom_command(OUTPUT ${icone}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_GERADO}/icone
    ${comandos}
    COMMAND ${VELMORA_ICOTOOL} -c -o ${icone} ${imagens} --raw=${grande}
    DEPENDS ${desenho}
    VERBATIM)
add_custom_target(velmora_icone DEPENDS ${icone})

set(recurso ${CMAKE_CURRENT_LIST_DIR}/velmora.rc)
target_sources(velmora PRIVATE ${recurso})
add_dependencies(velmora velmora_icone)
# windres tells no dependencies of its own: the icon and the version header are named here.
set_source_files_properties(${recurso} TARGET_DIRECTORY velmora PROPERTIES OBJECT_DEPENDS "${icone};${VELMORA_GERADO}/app/Versao.h")
