# The SDL host in a window on a virtual display: the share of one core the game uses standing,
# playing level 1's route and dying again and again, and the time from start to the first frame
# shown.
find_package(X11 QUIET)
if(TARGET zhost_sdl AND TARGET sdl_demo AND X11_FOUND AND X11_XTest_FOUND)
  add_executable(sdl_yardstick ${CMAKE_CURRENT_LIST_DIR}/sdl_yardstick.cpp)
  target_link_libraries(sdl_yardstick PRIVATE SDL2::SDL2)
  set_target_properties(sdl_yardstick PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_executable(sdl_host_bench ${CMAKE_CURRENT_LIST_DIR}/sdl_host_bench.cpp)
  add_dependencies(sdl_host_bench sdl_yardstick)
  target_include_directories(sdl_host_bench PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(sdl_host_bench PRIVATE ${X11_LIBRARIES} ${X11_XTest_LIB})
  set(SDL_BENCH_GAME "")
  if(TARGET Zanbrel)
    set(SDL_BENCH_GAME $<TARGET_FILE:Zanbrel>)
  endif()
  target_compile_definitions(sdl_host_bench PRIVATE
    SDL_BENCH_DEMO="$<TARGET_FILE:sdl_demo>"
    SDL_BENCH_YARDSTICK="$<TARGET_FILE:sdl_yardstick>"
    SDL_BENCH_GAME="${SDL_BENCH_GAME}"
    SDL_BENCH_GAME_DIR="${ZANBREL_GAME_DIR}"
    SDL_BENCH_ROUTE="${CMAKE_SOURCE_DIR}/tests/demos/level001.script")
  set_target_properties(sdl_host_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
