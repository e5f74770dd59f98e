# The Windows build (cmake/i686-w64-mingw32.cmake): what the stand-in build gets
# from outside/win32 and tools/rc comes from the platform here.
#
# - `w32` is the Win32 interface itself: the project root for platform/win32.h and
#   the system's own libraries. The modules link it exactly as they link the
#   stand-in in the Linux build.
# - The compiler's runtime is linked statically, so that the products need nothing
#   but Windows' own libraries beside them.
# - qorvu_rc compiles a module's .rc script with windres, <windows.h> in front.
enable_language(RC)

add_link_options(-static -static-libgcc -static-libstdc++)

add_library(w32 INTERFACE)
target_include_directories(w32 INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(w32 INTERFACE kernel32 user32 gdi32 comdlg32 version)

# qorvu_rc(target rcfile): compiles rcfile with windres into target's resources.
function(qorvu_rc target rcfile)
  get_filename_component(rc_path ${rcfile} ABSOLUTE)
  get_filename_component(rc_name ${rcfile} NAME_WE)
  set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_name}.rc)
  file(CONFIGURE OUTPUT ${wrapper}
    CONTENT "#include <windows.h>\n#include \"${rc_path}\"\n" @ONLY)
  set_source_files_properties(${wrapper} PROPERTIES OBJECT_DEPENDS ${rc_path})
  target_sources(${target} PRIVATE ${wrapper})
endfunction()

# qorvu_import_by_ordinal(target def name): an import library `name` for the DLL
# described by def in which every entry is marked NONAME, so that modules linking
# it import the DLL's functions by ordinal.
function(qorvu_import_by_ordinal target def name)
  file(STRINGS ${def} lines)
  set(content "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+[A-Za-z_][A-Za-z0-9_@]* @[0-9]+$")
      string(APPEND content "${line} NONAME\n")
    elseif(NOT line MATCHES "^;")
      string(APPEND content "${line}\n")
    endif()
  endforeach()
  set(noname ${CMAKE_CURRENT_BINARY_DIR}/${name}_noname.def)
  file(CONFIGURE OUTPUT ${noname} CONTENT "${content}" @ONLY)
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  find_program(QORVU_DLLTOOL NAMES ${QORVU_MINGW_PREFIX}-dlltool dlltool REQUIRED)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${QORVU_DLLTOOL} -k -d ${noname} -l ${lib}
    DEPENDS ${noname} ${def}
    COMMENT "Import library by ordinal ${name}")
  add_custom_target(${name}_implib DEPENDS ${lib})
  add_library(${name} INTERFACE)
  add_dependencies(${name} ${name}_implib ${target})
  target_link_libraries(${name} INTERFACE ${lib})
endfunction()
