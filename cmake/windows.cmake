# The Windows build (cross-compiled with MinGW-w64): GMP built for the target
# and kept in the build tree, everything linked statically so that the .exe
# runs alone, and Wine to run the tests.

set(NUMERICA_GMP_PREFIX ${PROJECT_BINARY_DIR}/gmp-windows)
execute_process(
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/gmp-windows ${NUMERICA_GMP_PREFIX}
  RESULT_VARIABLE gmp_status)
if(NOT gmp_status EQUAL 0)
  message(FATAL_ERROR "GMP for Windows could not be built")
endif()
set(GMPXX_INCLUDE_DIR ${NUMERICA_GMP_PREFIX}/include CACHE PATH "" FORCE)
set(GMPXX_LIBRARY ${NUMERICA_GMP_PREFIX}/lib/libgmpxx.a CACHE FILEPATH "" FORCE)
set(GMP_LIBRARY ${NUMERICA_GMP_PREFIX}/lib/libgmp.a CACHE FILEPATH "" FORCE)

# GMP, libstdc++, libgcc and winpthread inside the .exe.
add_link_options(-static)

# The tests run the .exe under Wine, with a prefix of their own made once
# here rather than by tests racing each other.
set(NUMERICA_WINE ${PROJECT_SOURCE_DIR}/scripts/wine)
set(NUMERICA_WINE_RUNNER ${CMAKE_COMMAND} -E env
    WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix ${NUMERICA_WINE})
if(NUMERICA_BUILD_TESTS)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NUMERICA_WINE_RUNNER})
  if(NOT EXISTS ${PROJECT_BINARY_DIR}/wine-prefix/system.reg)
    message(STATUS "Making the Wine prefix")
    execute_process(COMMAND ${NUMERICA_WINE_RUNNER} wineboot --init
                    RESULT_VARIABLE wine_status OUTPUT_QUIET ERROR_QUIET)
    if(NOT wine_status EQUAL 0)
      message(FATAL_ERROR "Wine could not make its prefix")
    endif()
  endif()
endif()
