# The journal's cost while playing, and a resume of a 30-minute game.
if(TARGET Zanbrel)
  add_executable(journal_bench ${CMAKE_CURRENT_LIST_DIR}/journal_bench.cpp)
  target_compile_definitions(journal_bench PRIVATE
    ZANBREL_BINARY_DIR="${CMAKE_BINARY_DIR}" ZANBREL_GAME_DIR="${ZANBREL_GAME_DIR}")
  set_target_properties(journal_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
