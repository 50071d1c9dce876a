# The Emscripten build of the programs for a web browser (`make web`, folder build-web/).
# The tools that turn the sources into generated code and game data run on the build machine,
# so they come from the native build named by ZANBREL_NATIVE_BUILD; this build compiles only
# the programs, their layers and the web host.
if(NOT ZANBREL_NATIVE_BUILD OR NOT EXISTS ${ZANBREL_NATIVE_BUILD}/CMakeCache.txt)
  message(FATAL_ERROR "ZANBREL_NATIVE_BUILD must name the native build folder (make build first)")
endif()
get_filename_component(ZANBREL_NATIVE_BUILD ${ZANBREL_NATIVE_BUILD} ABSOLUTE)

foreach(tool fontgen voicegen icongen)
  find_program(ZANBREL_TOOL_${tool} ${tool} PATHS ${ZANBREL_NATIVE_BUILD}
    PATH_SUFFIXES tools/${tool} tools bin NO_DEFAULT_PATH NO_CACHE)
  if(NOT ZANBREL_TOOL_${tool})
    message(FATAL_ERROR "no ${tool} in the native build ${ZANBREL_NATIVE_BUILD}")
  endif()
  add_executable(${tool} IMPORTED)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${ZANBREL_TOOL_${tool}})
endforeach()

set(ZANBREL_NATIVE_GAME_DIR ${ZANBREL_NATIVE_BUILD}/game)
set(ZANBREL_FOLDERS os machine runtime common hosts game speedset)
