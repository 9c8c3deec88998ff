# Build rules shared by every target of the project.

# Exact IEEE arithmetic everywhere: the game's generator and layout depend on it.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# ThreadSanitizer, for the small separate build of the code that runs threads of its own.
# Asio's fences are not modelled by it (g++ warns); its handlers are handed over under the I/O
# context's mutex, which it does see.
if(PORREL_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

# Warnings fail the build (scripts/test builds once so).
option(PORREL_WERROR "Treat warnings as errors" OFF)
if(PORREL_WERROR)
  add_compile_options(-Werror)
endif()

if(PORREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Project libraries are shared so that every type registered by name (components, data assets,
# flow-graph actions) is present in every program that links its library, without linker tricks.
set(BUILD_SHARED_LIBS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options(-Wl,--no-as-needed)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
# All of them in one folder: a program's search path is then that one folder, and the loader
# finds each library at its first look instead of trying every library's folder in turn.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# porrel_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(porrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Seconds one test case may run before CTest stops it as hung. The slowest case takes a few
# seconds under the sanitizers; a hung one fails here instead of at the CI's limit.
set(PORREL_TEST_TIMEOUT 30 CACHE STRING "Seconds one test case may run")

# porrel_test(<name> SOURCES ... DEPS ... [PROPERTIES ...]): one GoogleTest executable, each test
# case a CTest test with the given test properties besides the source folder and the time-out.
function(porrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       PROPERTIES ENVIRONMENT "PORREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                  TIMEOUT ${PORREL_TEST_TIMEOUT} ${ARG_PROPERTIES})
endfunction()

# porrel_executable(<name> SOURCES ... [DEPS ...]): a program of the project.
function(porrel_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
