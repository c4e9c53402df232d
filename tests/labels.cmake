# What each test program (or test) checks, as ctest labels: the one list the
# Makefile chooses each build's tests by (ctest -L / -LE). A test program or
# test without its line here stops the configure.
#   unit     one part of the code, in the test's own process
#   reader   the readers of data files, links and runs, on good and bad input
#   rules    the game's rules and whole games on the headless backend
#   tool     the companion tools run as programs
#   xvfb     a program in a private X server, driven like a person would
#   threads  the code under test runs on more than one thread (the window
#            backend: the game on its own thread, SDL on the main one)
#   install  installs the build, makes the Debian package and checks it and
#            what goes into it
#   wine     the Windows build under Wine (make test-windows)
# A name may end in *; labels are separated by commas.
set(CARBLAST_TEST_LABELS
    carblast_platform_tests unit
    carblast_files_tests unit
    carblast_display_tests unit
    carblast_png_tests unit
    carblast_sdl_parts_tests unit
    carblast_named_level_tests unit
    carblast_named_level_title_tests unit
    carblast_data_tests reader
    carblast_level_link_tests reader
    carblast_lint_tests reader
    carblast_level_collection_tests reader
    lint_shipped_data_files reader
    fuzz_replay_* reader
    carblast_game_rules_tests rules
    carblast_game_tests rules
    carblast_levels_tests rules
    carblast_replay_tests tool
    carblast_output_tests tool
    carblast_stdout_tests tool
    carblast_sdl_window_tests xvfb,threads
    carblast_sdl_game_tests xvfb,threads
    carblast_sdl_display_lost_tests xvfb,threads
    carblast_sdl_install_tests xvfb,install
    carblast_wine_tests wine
    carblast_wine_installer_tests wine
    appstream_metainfo_validates install
    manual_page_* install)

# The labels of a test program or test, from the list above.
function(carblast_test_labels name out)
  set(table ${CARBLAST_TEST_LABELS})
  while(table)
    list(POP_FRONT table pattern labels)
    string(REPLACE "*" ".*" pattern "${pattern}")
    if(name MATCHES "^${pattern}$")
      string(REPLACE "," ";" labels "${labels}")
      set(${out} "${labels}" PARENT_SCOPE)
      return()
    endif()
  endwhile()
  message(FATAL_ERROR "${name}: no labels in CARBLAST_TEST_LABELS (tests/labels.cmake); "
                      "give it the line that says what it checks")
endfunction()

# A test added with add_test, in the caller's folder, takes its labels.
function(carblast_label_test name)
  carblast_test_labels(${name} labels)
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
endfunction()

# gtest_discover_tests, and the discovered tests take the program's labels.
# Its PROPERTIES would split a list of labels into names and values, and the
# tests do not exist before ctest reads them: so a file of ours, read by
# ctest after the program's list of tests (<target>_TESTS), labels them.
function(carblast_discover_tests target)
  carblast_test_labels(${target} labels)
  gtest_discover_tests(${target} ${ARGN})
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
  file(CONFIGURE OUTPUT "${file}" @ONLY
       CONTENT "if(@target@_TESTS)\n  set_tests_properties(\${@target@_TESTS} PROPERTIES LABELS \"@labels@\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
