# Running the Windows build's programs on the Linux build machine, through Wine.
#
# CTest starts every Windows test program through scripts/wine.sh ("test"), which runs it in a
# Wine prefix inside the build folder. The prefix's wineserver must already run ("wine.sh BUILD up")
# before ctest starts, or Wine's service processes hold ctest's pipes open.
#
# KARV_RUNTIME_PATH_PREFIX turns a build-machine path into one the Windows program can open:
# Wine maps the Linux root to drive Z:.
set(KARV_RUNTIME_PATH_PREFIX "")
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  find_program(KARV_WINE wine)
  if(KARV_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine.sh ${CMAKE_BINARY_DIR} test)
  else()
    message(STATUS "wine not found: the Windows tests are built but cannot run here")
  endif()
  set(KARV_RUNTIME_PATH_PREFIX "Z:")
endif()
