# Build rules shared by every target of the project.

# ccache speeds the builds up when it is there; it is never needed.
find_program(PORREL_CCACHE ccache)
if(PORREL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${PORREL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PORREL_CCACHE})
endif()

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
  # Each test program holds its libraries whole, so its debug sections are most of its size;
  # compressed, the sanitized tree takes half the disk.
  add_link_options(-fsanitize=address,undefined -Wl,--compress-debug-sections=zlib)
endif()

# Project libraries are static, and every program takes in whole each one it links, directly or
# through another: a type registered by name (components, data assets, flow-graph actions) is
# then present in every program that links its library, though nothing in the program names the
# object that registers it. A program so loads only the platform's shared objects. A program made
# without porrel_program() would lose such types in silence; instead it stops at its first frame
# or its first look-up of a name that finds nothing, with one line that names the library it
# holds in part (engine/base/linked_files.h: each file of a library counts itself).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
cmake_path(SET PORREL_LINKED_FILES_HEADER NORMALIZE
           "${CMAKE_CURRENT_LIST_DIR}/../engine/base/linked_files.h")

# The project's libraries that <target> links, directly or through other targets.
function(porrel_linked_libraries out target)
  get_property(project_libraries GLOBAL PROPERTY PORREL_LIBRARIES)
  set(found)
  set(seen ${target})
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    # The program's own links, then what each library passes on to its users.
    if(current STREQUAL target)
      get_target_property(links ${current} LINK_LIBRARIES)
    else()
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT TARGET ${link} OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      list(APPEND queue ${link})
      if(link IN_LIST project_libraries)
        list(APPEND found ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Runs once every target is known: each program's project libraries go first on its link line,
# whole, so that their later mentions among the libraries (which order them for one another)
# add nothing twice.
function(porrel_link_libraries_whole)
  get_property(programs GLOBAL PROPERTY PORREL_PROGRAMS)
  foreach(program IN LISTS programs)
    porrel_linked_libraries(libraries ${program})
    set(files)
    foreach(library IN LISTS libraries)
      list(APPEND files "$<TARGET_FILE:${library}>")
    endforeach()
    if(files)
      target_link_options(${program} PRIVATE "LINKER:--whole-archive" ${files}
                          "LINKER:--no-whole-archive")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL porrel_link_libraries_whole)

# Runs once every target is known: each project library's files learn how many they are.
function(porrel_count_library_files)
  get_property(libraries GLOBAL PROPERTY PORREL_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(sources ${library} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources files)
    target_compile_definitions(${library} PRIVATE PORREL_LIBRARY_FILES=${files})
  endforeach()
endfunction()
cmake_language(DEFER CALL porrel_count_library_files)

# porrel_program(<target>): an executable whose project libraries are linked whole.
function(porrel_program target)
  set_property(GLOBAL APPEND PROPERTY PORREL_PROGRAMS ${target})
endfunction()

# porrel_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(porrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY PORREL_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_definitions(${name} PRIVATE PORREL_LIBRARY="${name}")
  target_compile_options(${name} PRIVATE
                         "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PORREL_LINKED_FILES_HEADER}>")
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
  porrel_program(${name})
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
  porrel_program(${name})
endfunction()
