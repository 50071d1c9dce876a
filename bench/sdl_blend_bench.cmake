# The window's row blend, the vector form beside the scalar one, and its whole scaler.
if(TARGET zhost_sdl)
  add_executable(sdl_blend_bench ${CMAKE_CURRENT_LIST_DIR}/sdl_blend_bench.cpp)
  target_link_libraries(sdl_blend_bench PRIVATE zhost_sdl)
  set_target_properties(sdl_blend_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
