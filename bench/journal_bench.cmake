# The journal's cost while playing, and a resume of a 30-minute game.
if(TARGET Zanbrel)
  add_child_bench(journal_bench)
endif()
