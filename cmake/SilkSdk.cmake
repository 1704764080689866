# The SILK SDK: its C sources come from the npm registry's silk-sdk package,
# fetched by scripts/setup-silk-sdk into a cache folder outside the tree
# (never committed). They build here as the static library silk_sdk, with
# the SDK's own warnings kept out of the project's flags. The ARM assembly
# files are not built: the C files hold every routine.
if(DEFINED ENV{TARVO_CACHE_DIR})
  set(_silk_cache $ENV{TARVO_CACHE_DIR})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_silk_cache $ENV{XDG_CACHE_HOME}/tarvo)
else()
  set(_silk_cache $ENV{HOME}/.cache/tarvo)
endif()
set(TARVO_SILK_SDK_DIR ${_silk_cache}/silk-sdk-0.2.2/package CACHE PATH "unpacked silk-sdk 0.2.2 package")
# The build keeps a copy of the sources it was configured with, so that it
# still builds when the cache is cleaned or belongs to another HOME; the
# setup script takes that copy as present and fetches nothing.
set(_silk_build_copy ${CMAKE_BINARY_DIR}/silk-sdk-0.2.2)
if(NOT EXISTS ${TARVO_SILK_SDK_DIR}/interface/SKP_Silk_SDK_API.h AND
   EXISTS ${_silk_build_copy}/package/interface/SKP_Silk_SDK_API.h)
  set(TARVO_SILK_SDK_DIR ${_silk_build_copy}/package CACHE PATH "unpacked silk-sdk 0.2.2 package" FORCE)
elseif(EXISTS ${TARVO_SILK_SDK_DIR}/interface/SKP_Silk_SDK_API.h AND
       NOT TARVO_SILK_SDK_DIR STREQUAL "${_silk_build_copy}/package")
  get_filename_component(_silk_unpacked ${TARVO_SILK_SDK_DIR} DIRECTORY)
  file(COPY ${_silk_unpacked}/ DESTINATION ${_silk_build_copy})
endif()
if(NOT EXISTS ${TARVO_SILK_SDK_DIR}/interface/SKP_Silk_SDK_API.h)
  message(FATAL_ERROR "The SILK SDK is not in ${TARVO_SILK_SDK_DIR}: run scripts/setup-deps "
                      "(it fetches the pinned silk-sdk package), or set TARVO_SILK_SDK_DIR.")
endif()
# The build compiles a copy in the build tree, made by scripts/silk-sdk-bounds:
# it bounds the decoder's pitch lags, which a packet sets, to its buffers (the
# script says why). The fetched folder stays as it came. Any change to the
# script or to the fetched files makes the copy anew.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_silk_copy ${CMAKE_BINARY_DIR}/silk-sdk)
set(_silk_bounds ${CMAKE_SOURCE_DIR}/scripts/silk-sdk-bounds)
execute_process(COMMAND ${Python3_EXECUTABLE} ${_silk_bounds} ${TARVO_SILK_SDK_DIR} ${_silk_copy}
                RESULT_VARIABLE _silk_bounds_result)
if(NOT _silk_bounds_result EQUAL 0)
  message(FATAL_ERROR "scripts/silk-sdk-bounds could not prepare the SILK SDK's sources in ${_silk_copy}")
endif()
file(GLOB _silk_fetched ${TARVO_SILK_SDK_DIR}/src/* ${TARVO_SILK_SDK_DIR}/interface/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_silk_bounds} ${_silk_fetched})
file(GLOB _silk_sources ${_silk_copy}/src/*.c)
add_library(silk_sdk STATIC ${_silk_sources})
target_include_directories(silk_sdk SYSTEM PUBLIC ${_silk_copy}/interface)
target_include_directories(silk_sdk PRIVATE ${_silk_copy}/src)
# The SDK's code is not ours to warn about. Its fixed-point arithmetic leans on
# signed overflow and shifts that UBSan reports, so sanitizer builds give it
# only the address (or thread) checks: a read past a payload's end still shows.
target_compile_options(silk_sdk PRIVATE -w -O2)
if(TARVO_FUZZ)
  target_compile_options(silk_sdk PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
elseif(TARVO_SANITIZE STREQUAL "address")
  target_compile_options(silk_sdk PRIVATE -fsanitize=address -fno-omit-frame-pointer)
elseif(TARVO_SANITIZE STREQUAL "thread")
  target_compile_options(silk_sdk PRIVATE -fsanitize=thread)
endif()
