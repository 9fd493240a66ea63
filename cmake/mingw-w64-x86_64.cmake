# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, which the C++ standard library's threads and mutexes need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NUMERICA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NUMERICA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUMERICA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NUMERICA_MINGW_TRIPLET}-windres)
