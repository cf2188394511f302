# glyphscene: a scene file written by glyphray to POV-Ray 3.7 files, a
# rendered picture and printable meshes. Included from the top-level
# CMakeLists.txt after glyphray_core is defined.
include(GNUInstallDirs)

find_package(Threads REQUIRED)
# The printable solids (the text as closed meshes, handed out a piece at a
# time) and the mesh writers that take them.
# The laid-out text every writer reads.
add_library(glyphscene_model STATIC src/text_model/text_model.cc)
target_include_directories(glyphscene_model PUBLIC src)
target_compile_options(glyphscene_model PRIVATE ${GLYPHRAY_WARNINGS})

add_library(glyphscene_solid STATIC
  src/solid/solid_options.cc
  src/solid/fine_region.cc
  src/solid/polygon_triangulator.cc
  src/solid/solid_builder.cc
  src/solid/pixel_shapes.cc
)
target_include_directories(glyphscene_solid PUBLIC src)
target_link_libraries(glyphscene_solid PUBLIC glyphscene_model glyphray_core)
target_compile_options(glyphscene_solid PRIVATE ${GLYPHRAY_WARNINGS})

# BlockReader and BlockWriter are operating-system pieces, but only
# glyphscene's large inputs and outputs use them, so they are built here with
# the thread library they need.
add_library(glyphscene_core STATIC
  src/platform/block_reader.cc
  src/platform/mapped_window.cc
  src/platform/job_thread.cc
  src/scene_file/scene_reader.cc
  src/scene_file/line_template.cc
  src/scene/pov_glyph_writer.cc
  src/render/povray_runner.cc
  src/scene/scene_command.cc
  src/scene/scene_options.cc
  src/text_model/text_lines.cc
  src/text_model/layout.cc
  src/text_model/font_glyphs.cc
  src/text_model/scene_glyphs.cc
)
target_include_directories(glyphscene_core PUBLIC src)
target_link_libraries(glyphscene_core PUBLIC glyphscene_solid glyphray_export glyphray_glb
                      glyphfont_import glyphray_core Threads::Threads)
target_compile_options(glyphscene_core PRIVATE ${GLYPHRAY_WARNINGS})
target_compile_definitions(glyphscene_core PRIVATE ${GLYPHRAY_VERSION_DEFINITIONS})
# GCC 12 at -O3 warns of overlapping copies inside std::string's operator+
# that cannot happen (GCC bug 105329); Release builds would fail under
# GLYPHRAY_WERROR for nothing.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(glyphscene_core PRIVATE -Wno-restrict)
endif()

add_executable(glyphscene src/glyphscene_main.cc)
target_link_libraries(glyphscene PRIVATE glyphscene_core)
target_compile_options(glyphscene PRIVATE ${GLYPHRAY_WARNINGS})

install(TARGETS glyphscene RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
glyphray_man_page(glyphscene)

if(GLYPHRAY_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  find_package(ZLIB REQUIRED)
  add_executable(glyphscene_tests
    tests/platform/block_reader_test.cc
    tests/platform/block_writer_test.cc
    tests/scene_file/scene_reader_test.cc
    tests/scene/pov_glyph_writer_test.cc
    tests/scene/program_test.cc
    tests/text_model/text_lines_test.cc
    tests/text_model/layout_test.cc
    tests/text_model/scene_glyphs_test.cc
    tests/scene/font_path_test.cc
    tests/scene/robustness_test.cc
    tests/render/povray_runner_test.cc
  )
  target_include_directories(glyphscene_tests PRIVATE tests)
  target_link_libraries(glyphscene_tests PRIVATE glyphscene_core GTest::gtest GTest::gtest_main
                        ZLIB::ZLIB)
  target_compile_options(glyphscene_tests PRIVATE ${GLYPHRAY_WARNINGS})
  target_compile_definitions(glyphscene_tests PRIVATE
    GLYPHSCENE_BINARY="$<TARGET_FILE:glyphscene>"
    GLYPHRAY_BINARY="$<TARGET_FILE:glyphray>"
    GLYPHFONT_BINARY="$<TARGET_FILE:glyphfont>"
    GLYPHRAY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(glyphscene_tests glyphscene glyphray glyphfont)
  include(GoogleTest)
  gtest_discover_tests(glyphscene_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

if(GLYPHRAY_TESTS)
  # The solids on real fonts (read through glyphfont's importers), checked
  # by an edge check of their own and by admesh and PrusaSlicer.
  add_executable(glyphscene_solid_tests
    tests/solid/solid_options_test.cc
    tests/solid/fine_region_test.cc
    tests/solid/polygon_triangulator_test.cc
    tests/solid/solid_builder_test.cc
    tests/solid/pixel_shapes_test.cc
    tests/export/stl_writer_test.cc
    tests/export/obj_writer_test.cc
  )
  target_include_directories(glyphscene_solid_tests PRIVATE tests)
  target_link_libraries(glyphscene_solid_tests PRIVATE glyphscene_solid glyphray_export
                        glyphfont_import
                        GTest::gtest GTest::gtest_main)
  target_compile_options(glyphscene_solid_tests PRIVATE ${GLYPHRAY_WARNINGS})
  gtest_discover_tests(glyphscene_solid_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

# The solid builder's growth with the text's length (bench/solid_bench.sh).
if(GLYPHRAY_BENCH)
  add_executable(solid_bench bench/solid_bench.cc)
  target_link_libraries(solid_bench PRIVATE glyphscene_solid glyphray_export glyphfont_import)
  target_compile_options(solid_bench PRIVATE ${GLYPHRAY_WARNINGS})
endif()

if(GLYPHRAY_FUZZ)
  glyphray_fuzz_target(scene_fuzz glyphscene_core)
endif()

# The writers of print-ready solids and their outlines (3MF through libzip,
# SVG), which glyphscene feeds from the solid builders.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(glyphray_export STATIC
  src/export/decimal_text.cc
  src/export/scratch_file.cc
  src/export/threemf_writer.cc
  src/export/svg_writer.cc
  src/export/stl_writer.cc
  src/export/obj_writer.cc
  src/export/vertex_numbering.cc
)
target_include_directories(glyphray_export PUBLIC src)
target_link_libraries(glyphray_export PUBLIC glyphray_platform PkgConfig::LIBZIP)
target_compile_options(glyphray_export PRIVATE ${GLYPHRAY_WARNINGS})

if(GLYPHRAY_TESTS)
  # The packages and drawings are read back by python3's zipfile and XML
  # parser, PrusaSlicer and rsvg-convert where they are installed.
  add_executable(glyphray_export_tests
    tests/export/decimal_text_test.cc
    tests/export/scratch_file_test.cc
    tests/export/threemf_writer_test.cc
    tests/export/svg_writer_test.cc
  )
  target_include_directories(glyphray_export_tests PRIVATE tests)
  target_link_libraries(glyphray_export_tests PRIVATE glyphray_export GTest::gtest
                        GTest::gtest_main)
  target_compile_options(glyphray_export_tests PRIVATE ${GLYPHRAY_WARNINGS})
  # posix_support.h names the glyphray binary; these tests never run it.
  target_compile_definitions(glyphray_export_tests PRIVATE
    GLYPHRAY_BINARY="$<TARGET_FILE:glyphray>"
    GLYPHRAY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(glyphray_export_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
