# The pace of both programs across PC speeds, the host's share of a core, the headless speed and
# the programs' peak memory.
if(TARGET zgame AND TARGET Zanbrel AND TARGET speedset)
  add_child_bench(pace_bench)
  target_link_libraries(pace_bench PRIVATE zgame zhost_headless)
endif()
