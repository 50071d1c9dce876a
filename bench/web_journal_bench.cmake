# The game's journal on the page (make web) in headless Chromium, beside the native game's: a
# resume of a 30-minute game, and the play loop's cost with the journal on and off.
find_program(NODE_PROGRAM NAMES node nodejs)
if(NODE_PROGRAM AND NOT ZANBREL_SANITIZE)
  list(APPEND BENCH_SCRIPT_COMMANDS
    COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_journal_bench.mjs ${ZANBREL_WEB_BUILD}/page ${CMAKE_BINARY_DIR})
endif()
