# The peak memory of the game with the largest scripts of three shapes.
if(TARGET Zanbrel)
  add_executable(script_memory_bench ${CMAKE_CURRENT_LIST_DIR}/script_memory_bench.cpp)
  target_compile_definitions(script_memory_bench PRIVATE
    ZANBREL_BINARY_DIR="${CMAKE_BINARY_DIR}" ZANBREL_GAME_DIR="${ZANBREL_GAME_DIR}")
  set_target_properties(script_memory_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
