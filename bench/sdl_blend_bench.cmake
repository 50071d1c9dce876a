# The window's row blend, the vector form beside the scalar one.
if(TARGET zhost_sdl)
  add_executable(sdl_blend_bench ${CMAKE_CURRENT_LIST_DIR}/sdl_blend_bench.cpp ${CMAKE_SOURCE_DIR}/hosts/sdl/sdl_blend.cpp)
  set_target_properties(sdl_blend_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
