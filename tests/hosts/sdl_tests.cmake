# The SDL host's tests, when it is built: its parts in the hosts test program, and a small
# program run in a window on a virtual display (skipped without Xvfb).
if(NOT TARGET zhost_sdl)
  return()
endif()

if(TARGET test_hosts)
  target_link_libraries(test_hosts PRIVATE zhost_sdl)
  target_compile_definitions(test_hosts PRIVATE HAVE_SDL_HOST=1)
endif()

add_executable(sdl_demo ${CMAKE_CURRENT_LIST_DIR}/sdl_demo/sdl_demo_main.cpp)
target_link_libraries(sdl_demo PRIVATE zlauncher zruntime zmachine)
set_target_properties(sdl_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_test(NAME sdl_window_demo
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_window_test.sh $<TARGET_FILE:sdl_demo> SdlDemo
          ${CMAKE_CURRENT_LIST_DIR}/sdl_demo/sdl_demo.script - text picture)
set_tests_properties(sdl_window_demo PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 ${TEST_TEMP_PROPERTIES})

# The game's title screen in the window.
if(TARGET Zanbrel)
  add_test(NAME sdl_window_game
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_window_test.sh $<TARGET_FILE:Zanbrel> Zanbrel
            ${CMAKE_CURRENT_LIST_DIR}/sdl_game_title.script ${ZANBREL_GAME_DIR} title)
  set_tests_properties(sdl_window_game PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 ${TEST_TEMP_PROPERTIES})
  # On each way to the screen, forced, with the host saying which it took.
  foreach(render gl surface)
    add_test(NAME sdl_window_game_${render}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_window_test.sh $<TARGET_FILE:Zanbrel> Zanbrel
              ${CMAKE_CURRENT_LIST_DIR}/sdl_game_title.script ${ZANBREL_GAME_DIR} title)
    set(said "drawing to the window surface")
    if(render STREQUAL "gl")
      set(said "drawing through the accelerated renderer")
    endif()
    set_tests_properties(sdl_window_game_${render} PROPERTIES TIMEOUT 180 ${TEST_TEMP_PROPERTIES}
      ENVIRONMENT "PC_RENDER=${render};PC_VERBOSE=1" PASS_REGULAR_EXPRESSION "${said}" FAIL_REGULAR_EXPRESSION "FAIL|SKIP")
  endforeach()
endif()

# What the window draws of its own: the 4:3 screenshot, and the pause sign over the picture while
# the Pause key holds the game, on each way to the screen.
if(TARGET Zanbrel)
  foreach(render gl surface)
    add_test(NAME sdl_window_drawings_${render}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_window_drawings_test.sh $<TARGET_FILE:Zanbrel> ${ZANBREL_GAME_DIR})
    set_tests_properties(sdl_window_drawings_${render} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
      ${TEST_TEMP_PROPERTIES} ENVIRONMENT "PC_RENDER=${render}")
  endforeach()
endif()

# Native Wayland: a nested weston, on each path; full screen without a window manager.
if(TARGET Zanbrel)
  add_test(NAME sdl_window_fullscreen
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_fullscreen_test.sh $<TARGET_FILE:Zanbrel> ${ZANBREL_GAME_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/sdl_fullscreen.script)
  set_tests_properties(sdl_window_fullscreen PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 ${TEST_TEMP_PROPERTIES})
  foreach(path gl surface default)
    add_test(NAME sdl_window_wayland_${path}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_wayland_test.sh $<TARGET_FILE:Zanbrel> ${ZANBREL_GAME_DIR}
              ${CMAKE_CURRENT_LIST_DIR}/sdl_game_title.script ${path})
    set_tests_properties(sdl_window_wayland_${path} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 ${TEST_TEMP_PROPERTIES})
  endforeach()
endif()

# Every frame of a game played in the window is the frame the headless host shows for the same
# script (the page's test compares the same script's film in the browser).
if(TARGET Zanbrel)
  add_test(NAME sdl_window_film
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_window_film_test.sh $<TARGET_FILE:Zanbrel> ${ZANBREL_GAME_DIR}
            ${CMAKE_SOURCE_DIR}/tests/web/web_game.script)
  set_tests_properties(sdl_window_film PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 ${TEST_TEMP_PROPERTIES})
endif()

# Gamepads and the focus pause: the game with a virtual gamepad in the window.
if(TARGET zgame)
  add_executable(sdl_gamepad_game ${CMAKE_CURRENT_LIST_DIR}/sdl_gamepad/sdl_gamepad_main.cpp)
  target_link_libraries(sdl_gamepad_game PRIVATE zgame zlauncher SDL2::SDL2)
  set_target_properties(sdl_gamepad_game PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  foreach(pause focus never)
    add_test(NAME sdl_window_gamepad_pause_${pause}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_gamepad/sdl_gamepad_test.sh $<TARGET_FILE:sdl_gamepad_game>
              ${ZANBREL_GAME_DIR} ${pause})
    set_tests_properties(sdl_window_gamepad_pause_${pause} PROPERTIES TIMEOUT 180 ${TEST_TEMP_PROPERTIES})
  endforeach()
endif()

# The player's settings file in the window: key maps, the gamepad's, volume, and what the window
# writes back.
if(TARGET zgame)
  add_executable(sdl_key_map_game ${CMAKE_CURRENT_LIST_DIR}/sdl_key_map/sdl_key_map_main.cpp)
  target_link_libraries(sdl_key_map_game PRIVATE zgame zlauncher SDL2::SDL2)
  set_target_properties(sdl_key_map_game PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_test(NAME sdl_window_key_map
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/sdl_key_map/sdl_key_map_test.sh $<TARGET_FILE:sdl_key_map_game>
            ${ZANBREL_GAME_DIR})
  set_tests_properties(sdl_window_key_map PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 ${TEST_TEMP_PROPERTIES})
endif()
