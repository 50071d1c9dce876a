# Initial cache of the fuzz build folder: clang, libFuzzer's coverage in every library, and
# AddressSanitizer with UndefinedBehaviorSanitizer, every report fatal.
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(ZANBREL_FUZZ ON CACHE BOOL "")
set(FUZZ_FLAGS "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/coverage_ignore.txt")
set(CMAKE_C_FLAGS "${FUZZ_FLAGS}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${FUZZ_FLAGS}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
