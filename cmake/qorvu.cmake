# Helpers shared by every folder.

# The walls between the parts. scripts/layers.txt names each part (a folder) and the
# parts its files may include from; scripts/check-layers reads it to check the
# includes, and the build reads it here to give each part exactly those include
# folders, so the two cannot disagree. "w32" and "vornex32" are the targets of the
# stand-in and the support library.
set(QORVU_LAYERS ${PROJECT_SOURCE_DIR}/scripts/layers.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QORVU_LAYERS})
file(STRINGS ${QORVU_LAYERS} qorvu_layer_lines)
foreach(line IN LISTS qorvu_layer_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(POP_FRONT words part)
  string(REPLACE "/" "_" id ${part})
  set_property(GLOBAL PROPERTY QORVU_LAYER_${id} "${words}")
endforeach()

# qorvu_part_headers(folder out): sets out to qv_<folder>_headers, the interface target
# through which a part is included ("bmp/geometry.h"): its include folder is a tree in
# the build folder holding only a link to the part's folder, and it carries the
# headers of the parts the part's headers may include. Made on first use.
function(qorvu_part_headers folder out)
  string(REPLACE "/" "_" id ${folder})
  set(name qv_${id}_headers)
  set(${out} ${name} PARENT_SCOPE)
  if(TARGET ${name})
    return()
  endif()
  get_property(known GLOBAL PROPERTY QORVU_LAYER_${id} SET)
  if(NOT known)
    message(FATAL_ERROR "${folder} is not a part: scripts/layers.txt has no line for it")
  endif()
  set(tree ${CMAKE_BINARY_DIR}/parts/${id})
  get_filename_component(parent ${tree}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(REMOVE ${tree}/${folder})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${tree}/${folder} SYMBOLIC)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${tree})
  get_property(uses GLOBAL PROPERTY QORVU_LAYER_${id})
  foreach(use IN LISTS uses)
    if(use STREQUAL "w32" OR use STREQUAL "vornex32")
      # Not from the stand-in's or the support library's own sources.
      if(NOT folder MATCHES "^outside/(win32|vornex32)$")
        target_link_libraries(${name} INTERFACE ${use})
      endif()
    else()
      qorvu_part_headers(${use} headers)
      target_link_libraries(${name} INTERFACE ${headers})
    endif()
  endforeach()
endfunction()

# qorvu_uses(target folder): gives target (a module or program made of folder's
# sources) folder's own headers and those of the parts folder's line in
# scripts/layers.txt allows, and no others.
function(qorvu_uses target folder)
  qorvu_part_headers(${folder} headers)
  target_link_libraries(${target} PRIVATE ${headers})
endfunction()

# qorvu_part(folder [TARGET name] [SOURCES files...]): a part of the filter: an object
# library (qv_<folder> unless named; every .cpp of the folder unless listed) with
# hidden symbols and strict warnings, which includes its own headers and those its
# line in scripts/layers.txt allows. Linking it gives its objects and its headers
# (qorvu_part_headers); a part without sources gives only the headers.
function(qorvu_part folder)
  cmake_parse_arguments(P "" "TARGET" "SOURCES" ${ARGN})
  qorvu_part_headers(${folder} headers)
  if(NOT P_TARGET)
    string(REPLACE "/" "_" id ${folder})
    set(P_TARGET qv_${id})
  endif()
  if(NOT P_SOURCES)
    file(GLOB P_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(NOT P_SOURCES)
    return()
  endif()
  add_library(${P_TARGET} OBJECT ${P_SOURCES})
  target_link_libraries(${P_TARGET} PUBLIC ${headers})
  set_target_properties(${P_TARGET} PROPERTIES CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  qorvu_strict(${P_TARGET})
endfunction()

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
  # Tests are outside the walls: they may include any folder.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform)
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
