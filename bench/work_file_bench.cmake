# Runs that sweep a folder while their neighbours write their work files there.
if(TARGET Zanbrel)
  add_executable(work_file_bench ${CMAKE_CURRENT_LIST_DIR}/work_file_bench.cpp)
  target_compile_definitions(work_file_bench PRIVATE
    ZANBREL_BINARY_DIR="${CMAKE_BINARY_DIR}" ZANBREL_GAME_DIR="${ZANBREL_GAME_DIR}")
  set_target_properties(work_file_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
