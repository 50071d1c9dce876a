# The pace of both programs across PC speeds, the host's share of a core, the headless speed and
# the programs' peak memory.
if(TARGET zgame AND TARGET Zanbrel AND TARGET speedset)
  add_executable(pace_bench ${CMAKE_CURRENT_LIST_DIR}/pace_bench.cpp)
  target_link_libraries(pace_bench PRIVATE zgame zhost_headless)
  target_compile_definitions(pace_bench PRIVATE
    ZANBREL_BINARY_DIR="${CMAKE_BINARY_DIR}" ZANBREL_GAME_DIR="${ZANBREL_GAME_DIR}")
  set_target_properties(pace_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
