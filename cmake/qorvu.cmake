# Helpers shared by every folder.

# qorvu_strict(target): conversion warnings for our own sources (narrowing lives in a
# few helpers).
function(qorvu_strict target)
  target_compile_options(${target} PRIVATE -Wconversion -Wshadow)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang's -Wconversion includes sign conversions, which GCC's does not.
    target_compile_options(${target} PRIVATE -Wno-sign-conversion -Wno-implicit-int-conversion)
  endif()
endfunction()

# qorvu_module(target OUTPUT name SUFFIX suffix [VERSION_SCRIPT file] [DEF file]): a
# loadable module with hidden symbols, the given file name, and its export list: a
# linker version script for the stand-in, a module-definition file on Windows (its
# names undecorated with --kill-at).
function(qorvu_module target)
  cmake_parse_arguments(M "" "OUTPUT;SUFFIX;VERSION_SCRIPT;DEF" "" ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${M_OUTPUT} SUFFIX ${M_SUFFIX}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    if(M_DEF)
      target_sources(${target} PRIVATE ${M_DEF})
      target_link_options(${target} PRIVATE -Wl,--kill-at)
    endif()
  elseif(M_VERSION_SCRIPT)
    target_link_options(${target} PRIVATE -Wl,--version-script=${M_VERSION_SCRIPT})
    if(NOT QORVU_FUZZ)
      # clang leaves a shared library's sanitizer runtime symbols to the executable.
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${M_VERSION_SCRIPT})
  endif()
endfunction()

# qorvu_test(name SOURCES... LIBS...): a GoogleTest executable registered with ctest.
# Tests run from the output folder, with the corpus path in QORVU_CORPUS.
function(qorvu_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QORVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QORVU_OUT_DIR="${QORVU_OUT}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${QORVU_OUT} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QORVU_CORPUS=${PROJECT_SOURCE_DIR}/../shared/corpus")
endfunction()

# qorvu_platform_sources(var): drops from the source list in var the files of the
# other platform: *_windows.cpp in the stand-in build, *_linux.cpp on Windows.
function(qorvu_platform_sources var)
  set(list ${${var}})
  if(WIN32)
    list(FILTER list EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER list EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${var} ${list} PARENT_SCOPE)
endfunction()
