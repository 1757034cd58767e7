# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, for std::thread and std::mutex), and running what it builds under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KELVARA_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KELVARA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVARA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVARA_MINGW}-windres)

# Headers and libraries come from the compiler's own root and from the folders named in
# CMAKE_PREFIX_PATH (the libraries built for Windows), never from the machine's Linux ones;
# programs are the machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVARA_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A program that needs no DLL beyond Windows' own: the compiler's runtime linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# What the build runs of its own (the icon drawer, the tests) runs under wine64, quietly, in a
# prefix of the build's own (KELVARA_WINEPREFIX, or wineprefix in the build folder).
set(KELVARA_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine's prefix for the build")
find_program(KELVARA_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KELVARA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${KELVARA_WINEPREFIX}
                                    WINEDEBUG=-all WINEARCH=win64 ${KELVARA_WINE64})
endif()
