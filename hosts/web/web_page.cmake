# The page: build-web/page holds index.html with its script and style, the two programs, and
# the game's data with a list of its files (the page fetches them into its file system).
set(WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(WEB_PAGE_SOURCES ${CMAKE_SOURCE_DIR}/hosts/web/page)
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${WEB_PAGE_SOURCES}/*)
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_PAGE_DIR}/game
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_FILES} ${WEB_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Zanbrel> $<TARGET_FILE_DIR:Zanbrel>/Zanbrel.wasm
          $<TARGET_FILE:speedset> $<TARGET_FILE_DIR:speedset>/speedset.wasm ${WEB_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -DFROM=${ZANBREL_NATIVE_GAME_DIR} -DTO=${WEB_PAGE_DIR}/game
          -P ${CMAKE_SOURCE_DIR}/hosts/web/copy_game.cmake
  DEPENDS Zanbrel speedset ${WEB_PAGE_FILES}
  COMMENT "Assembling the page in ${WEB_PAGE_DIR}")
