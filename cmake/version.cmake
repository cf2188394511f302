# One name and one version for every program and page: project() in the
# top-level CMakeLists.txt gives both. glyphfont and glyphscene print them
# with --version as "PROGRAM (GLYPHRAY) VERSION", and every man page's footer
# shows "GLYPHRAY VERSION". (glyphray's --version prints its own title line,
# a fixed part of its output.)
string(TOUPPER "${PROJECT_NAME}" GLYPHRAY_PRODUCT)
set(GLYPHRAY_VERSION_DEFINITIONS
    GLYPHRAY_PRODUCT="${GLYPHRAY_PRODUCT}" GLYPHRAY_VERSION="${PROJECT_VERSION}")

# glyphray_man_page(NAME) installs doc/NAME.1 as the program's man page:
# the footer's source field (the fourth argument of .TH) becomes
# "GLYPHRAY VERSION", and the page is compressed as Debian wants it
# (gzip -9n: best compression, no name or time stamp inside).
function(glyphray_man_page name)
  set(source ${PROJECT_SOURCE_DIR}/doc/${name}.1)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  set(th_line "^\\.TH [A-Z]+ 1 \"[^\"\n]+\" ")
  if(NOT text MATCHES "${th_line}[^\n]*\n")
    message(FATAL_ERROR "doc/${name}.1 must begin with .TH ${name} 1 \"DATE\" SOURCE ...")
  endif()
  string(REGEX REPLACE "(${th_line})[^\n]*" "\\1\"${GLYPHRAY_PRODUCT} ${PROJECT_VERSION}\" \"User Commands\""
         text "${text}")
  # Written only when it changed, so that a new configure run rebuilds nothing.
  set(old "")
  if(EXISTS ${page})
    file(READ ${page} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${page} "${text}")
  endif()
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9nf ${page} -c > ${page}.gz
    DEPENDS ${page}
    COMMENT "Compressing the man page ${name}.1")
  add_custom_target(${name}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The test that every program and page says the same: the --version lines
# and the man pages' footers against project(), and each page's SEE ALSO
# naming the other programs.
if(GLYPHRAY_TESTS)
  enable_testing()
  add_test(NAME one_version_everywhere
    COMMAND ${CMAKE_COMMAND} -DPRODUCT=${GLYPHRAY_PRODUCT} -DVERSION=${PROJECT_VERSION}
            -DGLYPHFONT=$<TARGET_FILE:glyphfont> -DGLYPHSCENE=$<TARGET_FILE:glyphscene>
            -DMAN_DIR=${PROJECT_BINARY_DIR}/man -P ${PROJECT_SOURCE_DIR}/cmake/check_version.cmake)
endif()
