# The page: build-web/page holds index.html, the service worker and the app manifest with its
# icons, and, under names that carry their contents' hash, the page's script, style and sound
# worklet, the two programs, the game's title screen (docs/title.png) and the game's data as one
# bundle (hosts/web/page_build.mjs).
set(WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(WEB_PAGE_SOURCES ${CMAKE_SOURCE_DIR}/hosts/web/page)
set(WEB_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${WEB_PAGE_SOURCES}/*)
file(GLOB WEB_GAME_FILES CONFIGURE_DEPENDS ${ZANBREL_NATIVE_GAME_DIR}/*)
find_program(ZANBREL_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${WEB_ICON_DIR}/icon-256.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_ICON_DIR}
  COMMAND icongen ${CMAKE_SOURCE_DIR}/assets/palette.txt ${CMAKE_SOURCE_DIR}/assets/sprites.txt ${WEB_ICON_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/palette.txt ${CMAKE_SOURCE_DIR}/assets/sprites.txt
  COMMENT "Drawing the page's icons")
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/programs
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Zanbrel> $<TARGET_FILE_DIR:Zanbrel>/Zanbrel.wasm
          $<TARGET_FILE:speedset> $<TARGET_FILE_DIR:speedset>/speedset.wasm ${CMAKE_BINARY_DIR}/programs
  COMMAND ${ZANBREL_NODE} ${CMAKE_SOURCE_DIR}/hosts/web/page_build.mjs ${WEB_PAGE_SOURCES}
          ${CMAKE_BINARY_DIR}/programs ${ZANBREL_NATIVE_GAME_DIR} ${WEB_ICON_DIR}
          ${CMAKE_SOURCE_DIR}/docs/title.png ${WEB_PAGE_DIR}
  DEPENDS Zanbrel speedset ${WEB_PAGE_FILES} ${WEB_GAME_FILES} ${WEB_ICON_DIR}/icon-256.png
          ${CMAKE_SOURCE_DIR}/hosts/web/page_build.mjs ${CMAKE_SOURCE_DIR}/docs/title.png
  COMMENT "Assembling the page in ${WEB_PAGE_DIR}")
