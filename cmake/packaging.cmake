# The binary package: everything the install() rules above put in place.
# `cpack -G DEB` in a build folder makes a .deb that installs under /usr;
# lintian finds no error in it when the build was configured with
# -DGLYPHRAY_STATIC=OFF (Debian wants no statically linked programs).
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "${GLYPHRAY_PRODUCT}")
set(CPACK_PACKAGE_CONTACT "GLYPHRAY developers <glyphray@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "GLYPHRAY turns bitmap fonts into 3-D text. glyphray converts a .fnt font into a
scene include file of the DKB ray tracer, one object per character built
from spheres, squares, dots or boxes, with a preview listing of every glyph.
glyphfont makes .fnt fonts from console (PSF), X11 (BDF, PCF), Windows and
TrueType/OpenType fonts. glyphscene turns the scene file into POV-Ray 3.7
files, a picture rendered by POV-Ray, and STL and OBJ meshes for 3-D
printing.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries a dynamically linked program needs, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# glyphscene renders pictures with the povray program; everything else works
# without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS povray)

# What Debian wants of every package in /usr/share/doc/PACKAGE: the
# copyright, and the changelog (a native package's, compressed like the man
# pages). The changelog's date is the configure run's, or SOURCE_DATE_EPOCH
# for a reproducible build.
string(TIMESTAMP GLYPHRAY_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog -c > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
              ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Read by cpack when it runs: a package of a statically linked glyphray is
# still made, but said to be one lintian refuses.
file(WRITE ${PROJECT_BINARY_DIR}/debian/cpack_options.cmake
  "set(glyphray_static ${GLYPHRAY_LINK_STATIC})\n"
  "if(CPACK_GENERATOR STREQUAL \"DEB\" AND glyphray_static)\n"
  "  message(WARNING \"glyphray is linked statically, which lintian reports as an error \"\n"
  "                  \"(statically-linked-binary): configure with -DGLYPHRAY_STATIC=OFF \"\n"
  "                  \"for a package.\")\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/debian/cpack_options.cmake)
include(CPack)
