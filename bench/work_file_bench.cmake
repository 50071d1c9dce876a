# Runs that sweep a folder while their neighbours write their work files there.
if(TARGET Zanbrel)
  add_child_bench(work_file_bench)
endif()
