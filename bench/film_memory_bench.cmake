# The peak memory of the game with and without its film, in runs of one and ten hours.
if(TARGET Zanbrel)
  add_executable(film_memory_bench ${CMAKE_CURRENT_LIST_DIR}/film_memory_bench.cpp)
  target_compile_definitions(film_memory_bench PRIVATE
    ZANBREL_BINARY_DIR="${CMAKE_BINARY_DIR}" ZANBREL_GAME_DIR="${ZANBREL_GAME_DIR}")
  set_target_properties(film_memory_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
