# Pictures and models of a laid-out text: the POV-Ray scene with its
# framing and looks, and the glTF binary for browsers. Included from the
# top-level CMakeLists.txt before glyphscene, which links them.
add_library(glyphray_render STATIC
  src/render/looks.cc
  src/render/framing.cc
  src/render/pov_picture_scene.cc
)
target_include_directories(glyphray_render PUBLIC src)
target_compile_options(glyphray_render PRIVATE ${GLYPHRAY_WARNINGS})

add_library(glyphray_glb STATIC src/export/glb_writer.cc)
target_link_libraries(glyphray_glb PUBLIC glyphray_render)
target_compile_options(glyphray_glb PRIVATE ${GLYPHRAY_WARNINGS})

if(GLYPHRAY_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  find_package(ZLIB REQUIRED)
  include(GoogleTest)
  add_executable(render_tests
    tests/render/looks_test.cc
    tests/render/framing_test.cc
    tests/render/pov_picture_scene_test.cc
    tests/export/glb_writer_test.cc
  )
  target_include_directories(render_tests PRIVATE tests)
  target_link_libraries(render_tests PRIVATE glyphray_glb GTest::gtest GTest::gtest_main ZLIB::ZLIB)
  target_compile_options(render_tests PRIVATE ${GLYPHRAY_WARNINGS})
  # posix_support.h names the glyphray program; these tests never run it.
  target_compile_definitions(render_tests PRIVATE GLYPHRAY_BINARY="$<TARGET_FILE:glyphray>")
  gtest_discover_tests(render_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

  # The browser test: a .glb of a small text, checked by the Khronos glTF
  # validator and shown by three.js in headless Chromium (tests/browser).
  add_executable(glb_sample tests/browser/glb_sample.cc)
  target_include_directories(glb_sample PRIVATE tests)
  target_link_libraries(glb_sample PRIVATE glyphray_glb)
  target_compile_options(glb_sample PRIVATE ${GLYPHRAY_WARNINGS})
  add_test(NAME browser.GlbInThreeJs
           COMMAND ${CMAKE_SOURCE_DIR}/tests/browser/run_browser_test.sh
                   $<TARGET_FILE:glb_sample> ${CMAKE_BINARY_DIR}/browser)
  set_tests_properties(browser.GlbInThreeJs PROPERTIES TIMEOUT 600)
endif()

if(GLYPHRAY_BENCH)
  find_package(Freetype REQUIRED)
  add_executable(render_bench bench/render_bench.cc)
  target_include_directories(render_bench PRIVATE tests)
  target_link_libraries(render_bench PRIVATE glyphray_render Freetype::Freetype)
  target_compile_options(render_bench PRIVATE ${GLYPHRAY_WARNINGS})
endif()
