# Cross-building the Windows programs on Debian: x86_64-w64-mingw32 with POSIX threads (std::thread and
# std::mutex come from winpthreads), from g++-mingw-w64-x86-64-posix. Use with
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TEMPMON_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TEMPMON_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TEMPMON_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TEMPMON_MINGW_TRIPLET}-windres)

# Libraries and headers of the target come only from the mingw-w64 tree (and what the build adds); the
# host's /usr/include never leaks in. Programs (the generators, ccache) still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TEMPMON_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run without the compiler's DLLs beside them (libstdc++, libgcc, winpthreads are linked in).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows 7 and later: inet_pton/inet_ntop, WSAPoll and the condition variables need at least Vista.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
# windows.h without its min/max macros (std::min stays usable) and without the old winsock.h.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
# localtime_r, gmtime_r and the other reentrant C functions the shared code uses.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)

