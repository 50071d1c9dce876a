# The peak memory of the game with and without its film, in runs of one and ten hours.
if(TARGET Zanbrel)
  add_child_bench(film_memory_bench)
endif()
