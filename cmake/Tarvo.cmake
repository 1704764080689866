# Shared build rules: warnings, the GBK execution character set, sanitizers,
# and helpers that keep each folder's CMakeLists.txt to a few lines.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Narrow literals are GBK in the binary, as on the program's multibyte build;
# a literal that must stay UTF-8 is written u8"...". The compiler is told
# GB18030, whose bytes equal GBK's for every GBK character: the standard
# library's own headers hold literals outside GBK (<chrono> spells "µs"),
# which a GBK execution set would refuse to compile.
# clang knows no other execution character set than UTF-8: fuzz builds under
# clang keep UTF-8 literals, which the parsers being fuzzed do not depend on.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(TARVO_COMMON_FLAGS -Wall -Wextra)
else()
  set(TARVO_COMMON_FLAGS -Wall -Wextra -finput-charset=UTF-8 -fexec-charset=GB18030)
endif()

if(TARVO_FUZZ)
  # Every library is instrumented for coverage, so libFuzzer sees the
  # branches of the parsers that a fuzz target calls through a library.
  list(APPEND TARVO_COMMON_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TARVO_SANITIZE STREQUAL "address")
  list(APPEND TARVO_COMMON_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TARVO_SANITIZE STREQUAL "thread")
  list(APPEND TARVO_COMMON_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TARVO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TARVO_SANITIZE must be empty, address or thread")
endif()

# Tests run several times slower under a sanitizer (ThreadSanitizer most),
# the more so on a loaded machine: every test's time-out, and with it the
# watchdog's bound, is this many times the one its folder gives.
if(TARVO_SANITIZE STREQUAL "thread")
  set(TARVO_TEST_TIME_SCALE 4)
elseif(TARVO_SANITIZE STREQUAL "address")
  set(TARVO_TEST_TIME_SCALE 2)
else()
  set(TARVO_TEST_TIME_SCALE 1)
endif()

# Root of the source tree, for tests that read fixtures and resources.
set(TARVO_SOURCE_ROOT ${CMAKE_SOURCE_DIR})

# tarvo_library(name [DEPS lib...] [PKG pkgconfig-module...] [EXCLUDE file...])
# Builds every .cpp/.c of the calling folder (not subfolders) into a static
# library whose public include root is the source tree root, so headers are
# included as "platform/Text.h", "store/zqcontact.h" and so on.
function(tarvo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG;EXCLUDE;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    # A folder whose sources have not arrived yet still makes its library.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "")
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${TARVO_COMMON_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  foreach(pkg IN LISTS ARG_PKG)
    string(MAKE_C_IDENTIFIER ${pkg} id)
    if(NOT TARGET PkgConfig::${id})
      pkg_check_modules(${id} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    endif()
    target_link_libraries(${name} PUBLIC PkgConfig::${id})
  endforeach()
endfunction()

# tarvo_pkg(target pkgconfig-module...): link extra pkg-config modules.
function(tarvo_pkg target)
  foreach(pkg IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER ${pkg} id)
    if(NOT TARGET PkgConfig::${id})
      pkg_check_modules(${id} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    endif()
    target_link_libraries(${target} PUBLIC PkgConfig::${id})
  endforeach()
endfunction()

# tarvo_toolkit_suppressions(target): links the sanitizers' list of the
# toolkit's own leaks and races (tests/ui/ToolkitSuppressions.cpp) into an
# executable. Every test program gets it from tarvo_test; the program itself
# and the tools that draw with the toolkit call this, so a sanitizer build of
# any of them reports only our own faults. The list names only the toolkit's
# libraries: a program that never loads them is checked as before.
set(TARVO_TOOLKIT_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/ui/ToolkitSuppressions.cpp)
function(tarvo_toolkit_suppressions target)
  target_sources(${target} PRIVATE ${TARVO_TOOLKIT_SUPPRESSIONS})
endfunction()

# tarvo_test(name LABEL unit|e2e|gui [LOCK resource] [DEPS lib...] [SOURCES f...] [TIMEOUT s])
# One GoogleTest program; every TEST in it becomes a CTest test with the label.
# Without SOURCES it builds every *Test.cpp of the calling folder.
function(tarvo_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;LOCK" "DEPS;SOURCES;PKG" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${TARVO_TEST_TIME_SCALE}")
  # Every test program carries the toolkit's sanitizer suppressions, so none
  # that reaches GTK, fontconfig, GLib or libpulse (however indirectly) can
  # miss them; they name only those libraries, so a program that never loads
  # them is checked as before. A folder's own mention of the file is dropped
  # here, since two copies would define the same functions twice.
  list(FILTER ARG_SOURCES EXCLUDE REGEX "/ToolkitSuppressions\\.cpp$")
  add_executable(${name} ${ARG_SOURCES})
  tarvo_toolkit_suppressions(${name})
  target_compile_options(${name} PRIVATE ${TARVO_COMMON_FLAGS})
  target_compile_definitions(${name} PRIVATE TARVO_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
                                              TARVO_BINARY_ROOT="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  foreach(pkg IN LISTS ARG_PKG)
    tarvo_pkg(${name} ${pkg})
  endforeach()
  # GUI and end-to-end tests bound themselves: a test that runs past its
  # bound prints every thread's stack and fails, before CTest's time-out.
  if(ARG_LABEL STREQUAL "gui" OR ARG_LABEL STREQUAL "e2e")
    # The stack dump needs up to 12 s; the rest of CTest's time-out is the bound.
    math(EXPR margin_s "${ARG_TIMEOUT} / 4")
    if(margin_s GREATER 30)
      set(margin_s 30)
    endif()
    math(EXPR watchdog_s "${ARG_TIMEOUT} - ${margin_s}")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/TestWatchdog.cpp)
    target_compile_definitions(${name} PRIVATE TARVO_TEST_WATCHDOG_S=${watchdog_s})
  endif()
  # GUI tests share one X display: a window of one test must never cover
  # the screen that another one probes, so they run one at a time.
  set(extra)
  if(ARG_LABEL STREQUAL "gui")
    set(extra RESOURCE_LOCK x_display)
  elseif(ARG_LOCK)
    # Tests that share a resource of the machine (LOCK name) run one at a time.
    set(extra RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # The same factor reaches the test's own waits (tests/TimeScale.h).
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${extra}
               ENVIRONMENT TARVO_TEST_TIME_SCALE=${TARVO_TEST_TIME_SCALE}
    DISCOVERY_TIMEOUT 60)
endfunction()

# tarvo_bench(name [DEPS lib...] SOURCES f...): a Google Benchmark program (not run by CTest).
function(tarvo_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT TARVO_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TARVO_COMMON_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# tarvo_fuzz(name [DEPS lib...] SOURCES f... [CORPUS dir] [OPTIONS libfuzzer-flag...])
# A fuzz target defining LLVMFuzzerTestOneInput. With TARVO_FUZZ=ON (clang) it
# is a libFuzzer program; otherwise it links a small driver that replays every
# file of its corpus folder, and that replay runs as a unit test. OPTIONS are
# the flags the campaign (tools/fuzz) gives the target, such as -max_len.
function(tarvo_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "DEPS;SOURCES;OPTIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TARVO_COMMON_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(TARVO_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    # The campaign script (tools/fuzz) finds each program and its seeds here.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets/${name}
         CONTENT "$<TARGET_FILE:${name}>\n${ARG_CORPUS}\n$<JOIN:${ARG_OPTIONS}, >\n")
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/FuzzReplayMain.cpp)
    if(ARG_CORPUS)
      add_test(NAME ${name}.replay COMMAND ${name} ${ARG_CORPUS})
      math(EXPR replay_timeout "120 * ${TARVO_TEST_TIME_SCALE}")
      set_tests_properties(${name}.replay PROPERTIES LABELS unit TIMEOUT ${replay_timeout})
    endif()
  endif()
endfunction()

# tarvo_add_subfolders(): every subfolder of the calling folder that has a
# CMakeLists.txt joins the build (bench/, fuzz/ and tools/ hold one per subsystem).
function(tarvo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Embed.cmake)
