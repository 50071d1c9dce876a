# The libretro core's CPU per frame beside the headless host's, and the speed of a state's load.
if(TARGET zanbrel_libretro AND TARGET zdemofiles)
  add_executable(libretro_core_bench ${CMAKE_CURRENT_LIST_DIR}/libretro_core_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/libretro/core_frontend.cpp)
  target_include_directories(libretro_core_bench PRIVATE ${LIBRETRO_INCLUDE_DIR})
  target_link_libraries(libretro_core_bench PRIVATE zdemofiles zhost_common ${CMAKE_DL_LIBS})
  target_compile_definitions(libretro_core_bench PRIVATE ZANBREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZANBREL_GAME_DIR="${ZANBREL_GAME_DIR}" ZANBREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(libretro_core_bench zanbrel_libretro Zanbrel)
  set_target_properties(libretro_core_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
