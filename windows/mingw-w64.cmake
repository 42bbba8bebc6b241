# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, the posix thread variant (std::thread and
# std::mutex need it). Used for Qt, the Firebird client, GoogleTest and Velmora alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW}-windres)

# Libraries and headers only from the MinGW sysroot and the prefixes given in CMAKE_PREFIX_PATH (the built Qt,
# client and GoogleTest), never the Linux ones; programs (moc, gpre) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
