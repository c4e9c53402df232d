# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# for std::thread). SDL2, libpng, giflib and GoogleTest come from
# scripts/windows-deps, which builds them into a cache; CARBLAST_WINDOWS_DEPS names its folders (the
# windows preset asks the script for them when it is not given).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CARBLAST_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${CARBLAST_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CARBLAST_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CARBLAST_MINGW}-windres)

if(NOT DEFINED CARBLAST_WINDOWS_DEPS AND DEFINED ENV{CARBLAST_WINDOWS_DEPS})
  set(CARBLAST_WINDOWS_DEPS "$ENV{CARBLAST_WINDOWS_DEPS}")
endif()
if(NOT DEFINED CARBLAST_WINDOWS_DEPS)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps --print
                  OUTPUT_VARIABLE CARBLAST_WINDOWS_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "SDL2, libpng, giflib and GoogleTest for Windows are not built: run "
                        "scripts/windows-deps "
                        "(make windows does)")
  endif()
endif()
# Kept in the cache so that the try_compile projects and reconfigures see it.
set(CARBLAST_WINDOWS_DEPS "${CARBLAST_WINDOWS_DEPS}" CACHE STRING
    "Folders holding SDL2, libpng, giflib and GoogleTest built for Windows (scripts/windows-deps)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CARBLAST_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${CARBLAST_MINGW} ${CARBLAST_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib and libpng go into the programs; only SDL2.dll lies beside them.
set(ZLIB_USE_STATIC_LIBS ON)

# Build steps (the icon) and tests run the Windows programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
