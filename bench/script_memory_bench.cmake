# The peak memory of the game with the largest scripts of three shapes.
if(TARGET Zanbrel)
  add_child_bench(script_memory_bench)
endif()
