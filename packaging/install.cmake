# Installation and the Debian package. Run at the end of the top directory
# (a deferred call from this folder's CMakeLists.txt), when every target of
# the project exists.

set(CARBLAST_PACKAGE_MAINTAINER "carblast developers <carblast@users.noreply.github.com>"
    CACHE STRING "Name and address of whoever answers for the package (Debian's Maintainer field)")
set(CARBLAST_HOMEPAGE "https://github.com/carblast/carblast"
    CACHE STRING "The project's home page, named by the package and the AppStream file")
set(CARBLAST_INSTALL_GAMEDIR ""
    CACHE STRING "Where the carblast command goes below the prefix. Empty: games when installing \
below /usr on Debian or a derivative (Debian's games layout), else CMAKE_INSTALL_BINDIR")

function(carblast_install)
  # Here, in the directory that the call runs in, so that the install
  # directories are set in its scope.
  include(GNUInstallDirs)
  find_program(CARBLAST_GZIP gzip REQUIRED)
  set(data_dir ${CMAKE_INSTALL_DATADIR}/carblast)
  set(here ${PROJECT_SOURCE_DIR}/packaging)
  set(out ${PROJECT_BINARY_DIR}/packaging)

  # The game reads dat/ from the folder it is started in, so nobody should
  # start it by hand: it lives with the private executables, and the
  # carblast command starts it in its data folder.
  install(TARGETS carblast RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/carblast)
  # carblast-check installs itself; the replay tool goes beside it.
  if(TARGET carblast-replay)
    install(TARGETS carblast-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/dat/ DESTINATION ${data_dir}/dat)
  # The collection of levels beside dat/: what the game reads of it (the
  # manifest and the level files, for carblast NAME and --levels) and the
  # demo runs, to watch with carblast --watch. The pictures and scripts the
  # levels are made from stay in the source.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/levels/ DESTINATION ${data_dir}/levels
          FILES_MATCHING PATTERN levels.txt PATTERN *.dat PATTERN *.run)

  # The carblast command and the desktop entry that names it depend on where
  # the command goes, which only the install step knows: cpack installs
  # below /usr whatever prefix was configured.
  if(EXISTS /etc/debian_version)
    set(debian ON)
  else()
    set(debian OFF)
  endif()
  install(CODE "
    set(CARBLAST_GAMEDIR \"${CARBLAST_INSTALL_GAMEDIR}\")
    set(CARBLAST_DEBIAN ${debian})
    set(CARBLAST_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(CARBLAST_GAME_DIR \"${CMAKE_INSTALL_LIBEXECDIR}/carblast\")
    set(CARBLAST_DATA_DIR \"${data_dir}\")
    set(CARBLAST_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
    set(CARBLAST_APP_ID ${CARBLAST_APP_ID})
    set(CARBLAST_WINDOW_CLASS ${CARBLAST_WINDOW_CLASS})
    set(CARBLAST_RUN_MIME_TYPE ${CARBLAST_RUN_MIME_TYPE})
    set(CARBLAST_SOURCE \"${here}\")
    set(CARBLAST_OUT \"${out}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    include(\"${here}/install_command.cmake\")")

  # Icons drawn from the car sprite while building.
  set(car ${PROJECT_SOURCE_DIR}/dat/sprites/car.dat)
  set(icons)
  foreach(size 16 32 48 64 128 256)
    set(icon ${out}/icons/${size}x${size}/carblast.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/icons/${size}x${size}
      COMMAND carblast-icon ${car} ${size} ${icon}
      DEPENDS carblast-icon ${car}
      COMMENT "Drawing the ${size}x${size} icon from the car sprite")
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(carblast_icons ALL DEPENDS ${icons})

  # The texts that go with the programs: manual pages, the AppStream file,
  # the licence in Debian's machine-readable form and the changelog. Dates
  # come from the release, not from the day of the build.
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${CARBLAST_RELEASE_EPOCH})
  string(TIMESTAMP CARBLAST_RELEASE_DAY "%Y-%m-%d" UTC)
  string(TIMESTAMP CARBLAST_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
  if(DEFINED saved_epoch)
    set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  # DEP-5 continuation lines: indented, an empty line written as " .".
  string(REGEX REPLACE "\n\n" "\n.\n" CARBLAST_LICENCE_TEXT " ${licence}")
  string(REPLACE "\n" "\n " CARBLAST_LICENCE_TEXT "${CARBLAST_LICENCE_TEXT}")
  configure_file(${here}/copyright.in ${out}/doc/copyright @ONLY)
  configure_file(${here}/changelog.in ${out}/doc/changelog @ONLY)
  configure_file(${here}/carblast.metainfo.xml.in ${out}/${CARBLAST_APP_ID}.metainfo.xml @ONLY)
  # What only a Debian package holds: the licence where Debian's policy
  # wants it and lintian's overrides. A component of its own that a plain
  # install leaves out (a user's prefix gets neither) and cpack adds.
  install(FILES ${out}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${here}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME carblast COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${out}/${CARBLAST_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The run files' type, for file managers' "Open with".
  configure_file(${here}/carblast-mime.xml.in ${out}/mime/carblast.xml @ONLY)
  install(FILES ${out}/mime/carblast.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

  # Manual pages and the changelog are installed compressed, as Debian
  # wants them: the strongest compression, no timestamp.
  set(pages carblast.6)
  foreach(tool carblast-check carblast-replay)
    if(TARGET ${tool})
      list(APPEND pages ${tool}.1)
    endif()
  endforeach()
  set(compressed)
  foreach(page ${pages})
    string(REGEX REPLACE "^.*\\." "" section ${page})
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${out}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${out}/man/${page}.gz
      COMMAND ${CARBLAST_GZIP} -9nkf ${out}/man/${page}
      DEPENDS ${out}/man/${page}
      COMMENT "Compressing the manual page ${page}")
    list(APPEND compressed ${out}/man/${page}.gz)
    install(FILES ${out}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_command(OUTPUT ${out}/doc/changelog.gz
    COMMAND ${CARBLAST_GZIP} -9nkf ${out}/doc/changelog
    DEPENDS ${out}/doc/changelog
    COMMENT "Compressing the changelog")
  install(FILES ${out}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  add_custom_target(carblast_docs ALL DEPENDS ${compressed} ${out}/doc/changelog.gz)

  # What software centres and man read must pass their own checkers, without
  # a single warning (lintian reports man's warnings too).
  if(CARBLAST_TESTS)
    add_test(NAME appstream_metainfo_validates
             COMMAND appstreamcli validate --no-net ${out}/${CARBLAST_APP_ID}.metainfo.xml)
    carblast_label_test(appstream_metainfo_validates)
    foreach(page ${pages})
      add_test(NAME manual_page_${page}_has_no_warnings
               COMMAND sh -c "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \"$1\" \
                              >/dev/null && groff -ww -man -Tutf8 -z \"$1\""
                       sh ${out}/man/${page})
      # Any message at all is a warning.
      set_tests_properties(manual_page_${page}_has_no_warnings PROPERTIES
                           FAIL_REGULAR_EXPRESSION ".")
      carblast_label_test(manual_page_${page}_has_no_warnings)
    endforeach()
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME carblast)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_PACKAGE_DESCRIPTION [[
You drive a car, seen from above, through a walled level of 80 by 60 cells,
and fire shots that blast 5 by 5 holes into the walls; every wall cell
destroyed adds one to the score. Gaps in the border are tunnels to the
opposite side. It plays with the keyboard or a game controller, in a window
that scales the picture to any size, or full screen.

The package also holds carblast-check, which reports what would go wrong
silently in a level, font or sprite file, and carblast-replay, which plays a
scripted game without a window and reports on it.]])
  set(CPACK_PACKAGE_CONTACT "${CARBLAST_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CARBLAST_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CARBLAST_HOMEPAGE}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_STRIP_FILES ON)
  # The package's dependencies come from the libraries the programs link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # cpack builds what is not built yet (make play builds only the game), so
  # that it never packages a half-built tree.
  set(CPACK_INSTALL_COMMANDS "${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR}")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                   "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
  configure_file(${here}/cpack_options.cmake.in ${out}/cpack_options.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${out}/cpack_options.cmake)
  include(CPack)
endfunction()
