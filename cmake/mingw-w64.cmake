# Cross-builds the core and its tests as 64-bit Windows programs with Debian's mingw-w64 (POSIX thread
# model: the win32 model has no std::mutex or std::thread). Use:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLUCID_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLUCID_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLUCID_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLUCID_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${PELLUCID_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${PELLUCID_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries (odbc32, netapi32, advapi32...) and headers come from the mingw sysroot only, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PELLUCID_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their own C and C++ runtimes, so Wine or Windows needs no mingw DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
