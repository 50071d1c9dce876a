# The page for a web browser (make web) in headless Chromium: the time from opening the page to
# the title, and the share of a core the play loop takes there (ZANBREL_WEB_BUILD: tests/web).
find_program(NODE_PROGRAM NAMES node nodejs)
if(NODE_PROGRAM AND NOT ZANBREL_SANITIZE)
  list(APPEND BENCH_SCRIPT_COMMANDS
    COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_page_bench.mjs ${ZANBREL_WEB_BUILD}/page)
endif()
