# glyphfont: fonts people own (PSF, BDF, PCF, Windows, TrueType/OpenType)
# turned into .fnt files for glyphray. Included from the top-level
# CMakeLists.txt after glyphray_core is defined.
include(GNUInstallDirs)
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)

add_library(glyphfont_import STATIC
  src/font_import/glyph_table.cc
  src/font_import/fnt_writer.cc
  src/font_import/gzip_layer.cc
  src/font_import/psf_reader.cc
  src/font_import/hex_reader.cc
  src/font_import/font_header.cc
  src/font_import/freetype_reader.cc
  src/font_import/unicode_font.cc
  src/font_import/font_import.cc
  src/font_import/glyph_art.cc
  src/font_import/command_line.cc
  src/font_import/conversion.cc
)
target_include_directories(glyphfont_import PUBLIC src)
target_link_libraries(glyphfont_import PUBLIC glyphray_core Freetype::Freetype ZLIB::ZLIB)
target_compile_options(glyphfont_import PRIVATE ${GLYPHRAY_WARNINGS})

add_executable(glyphfont src/glyphfont_main.cc)
target_link_libraries(glyphfont PRIVATE glyphfont_import)
target_compile_options(glyphfont PRIVATE ${GLYPHRAY_WARNINGS})
target_compile_definitions(glyphfont PRIVATE ${GLYPHRAY_VERSION_DEFINITIONS})

install(TARGETS glyphfont RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
glyphray_man_page(glyphfont)

if(GLYPHRAY_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  add_executable(glyphfont_tests
    tests/font_import/glyph_table_test.cc
    tests/font_import/gzip_layer_test.cc
    tests/font_import/font_import_test.cc
    tests/font_import/psf_reader_test.cc
    tests/font_import/hex_reader_test.cc
    tests/font_import/font_header_test.cc
    tests/font_import/unicode_font_test.cc
    tests/font_import/freetype_reader_test.cc
    tests/font_import/command_line_test.cc
    tests/font_import/glyph_art_test.cc
    tests/font_import/program_test.cc
    tests/font_import/robustness_test.cc
  )
  target_include_directories(glyphfont_tests PRIVATE tests)
  target_link_libraries(glyphfont_tests PRIVATE glyphfont_import GTest::gtest GTest::gtest_main)
  target_compile_options(glyphfont_tests PRIVATE ${GLYPHRAY_WARNINGS})
  target_compile_definitions(glyphfont_tests PRIVATE
    GLYPHFONT_BINARY="$<TARGET_FILE:glyphfont>"
    GLYPHRAY_BINARY="$<TARGET_FILE:glyphray>"
    GLYPHRAY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(glyphfont_tests glyphfont glyphray)
  include(GoogleTest)
  gtest_discover_tests(glyphfont_tests DISCOVERY_TIMEOUT 60)
endif()

if(GLYPHRAY_FUZZ)
  glyphray_fuzz_target(psf_fuzz glyphfont_import)
  glyphray_fuzz_target(font_import_fuzz glyphfont_import)
endif()
