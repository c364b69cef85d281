# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain (posix thread model, so
# std::thread and std::mutex work). The runtime libraries (libgcc, libstdc++, winpthread) are
# linked statically: the DLLs need no MinGW DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SORREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SORREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SORREL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SORREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first: libz.a rather than the import library of zlib1.dll.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)

# -static also takes winpthread from its archive, so the posix thread model does not pull
# libwinpthread-1.dll; Windows' own DLLs are still reached through their import libraries.
set(SORREL_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${SORREL_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${SORREL_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${SORREL_STATIC_RUNTIME}")
