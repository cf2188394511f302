# glyphscene: a scene file written by glyphray to POV-Ray 3.7 files, a
# rendered picture and printable meshes. Included from the top-level
# CMakeLists.txt after glyphray_core is defined.
include(GNUInstallDirs)

find_package(Threads REQUIRED)
# BlockReader and BlockWriter are operating-system pieces, but only
# glyphscene's large inputs and outputs use them, so they are built here with
# the thread library they need.
add_library(glyphscene_core STATIC
  src/platform/block_reader.cc
  src/platform/mapped_window.cc
  src/platform/job_thread.cc
  src/scene/scene_reader.cc
  src/scene/pov_glyph_writer.cc
  src/scene/text_layout.cc
  src/scene/pov_scene_writer.cc
  src/render/povray_runner.cc
  src/scene/mesh_builder.cc
  src/scene/scene_command.cc
)
target_include_directories(glyphscene_core PUBLIC src)
target_link_libraries(glyphscene_core PUBLIC glyphray_core Threads::Threads)
target_compile_options(glyphscene_core PRIVATE ${GLYPHRAY_WARNINGS})
target_compile_definitions(glyphscene_core PRIVATE GLYPHRAY_VERSION="${PROJECT_VERSION}")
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
install(FILES doc/glyphscene.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(GLYPHRAY_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  find_package(ZLIB REQUIRED)
  add_executable(glyphscene_tests
    tests/platform/block_reader_test.cc
    tests/platform/block_writer_test.cc
    tests/scene/scene_reader_test.cc
    tests/scene/pov_glyph_writer_test.cc
    tests/scene/text_layout_test.cc
    tests/scene/mesh_builder_test.cc
    tests/scene/pov_scene_writer_test.cc
    tests/scene/program_test.cc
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

if(GLYPHRAY_FUZZ)
  glyphray_fuzz_target(scene_fuzz glyphscene_core)
endif()
