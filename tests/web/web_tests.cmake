# The page for a web browser (make web builds it into build-web/page) in headless Chromium,
# against the headless host of this build. Not in the sanitizer build: it runs no code of its own
# beyond what the rest of the suite runs there.
set(ZANBREL_WEB_BUILD ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "The Emscripten build that make web makes")
if(ZANBREL_SANITIZE OR NOT TARGET Zanbrel OR NOT TARGET speedset)
  return()
endif()
find_program(NODE_PROGRAM NAMES node nodejs REQUIRED)
# One browser at a time (RESOURCE_LOCK chromium): several starting at once on a loaded machine
# have kept a browser's storage from answering for a minute.
add_test(NAME web_page
  COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_page_test.mjs ${ZANBREL_WEB_BUILD}/page
          ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/web_page.png)
set_tests_properties(web_page PROPERTIES TIMEOUT 280 RESOURCE_LOCK chromium ${TEST_TEMP_PROPERTIES})
add_test(NAME web_keeps
  COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_keeps_test.mjs ${ZANBREL_WEB_BUILD}/page ${CMAKE_BINARY_DIR})
set_tests_properties(web_keeps PROPERTIES TIMEOUT 280 RESOURCE_LOCK chromium ${TEST_TEMP_PROPERTIES})
add_test(NAME web_person
  COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_person_test.mjs ${ZANBREL_WEB_BUILD}/page ${CMAKE_BINARY_DIR})
set_tests_properties(web_person PROPERTIES TIMEOUT 280 RESOURCE_LOCK chromium ${TEST_TEMP_PROPERTIES})
add_test(NAME web_sizes
  COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_sizes_test.mjs ${ZANBREL_WEB_BUILD}/page
          ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/web_sizes)
set_tests_properties(web_sizes PROPERTIES TIMEOUT 280 RESOURCE_LOCK chromium ${TEST_TEMP_PROPERTIES})
add_test(NAME web_settings
  COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_settings_test.mjs ${ZANBREL_WEB_BUILD}/page ${CMAKE_BINARY_DIR})
set_tests_properties(web_settings PROPERTIES TIMEOUT 280 RESOURCE_LOCK chromium ${TEST_TEMP_PROPERTIES})
add_test(NAME web_journal
  COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/web_journal_test.mjs ${ZANBREL_WEB_BUILD}/page ${CMAKE_BINARY_DIR})
set_tests_properties(web_journal PROPERTIES TIMEOUT 280 RESOURCE_LOCK chromium ${TEST_TEMP_PROPERTIES})
