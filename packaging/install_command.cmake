# Run by cmake --install and by cpack, from the install rules: installs the
# carblast command and the desktop entry that names it. Both depend on
# where the command goes, known only now (cpack installs below /usr
# whatever prefix was configured). The caller sets CARBLAST_GAMEDIR,
# CARBLAST_DEBIAN, CARBLAST_BINDIR, CARBLAST_GAME_DIR, CARBLAST_DATA_DIR,
# CARBLAST_APPLICATIONS_DIR, CARBLAST_APP_ID, CARBLAST_WINDOW_CLASS,
# CARBLAST_RUN_MIME_TYPE, CARBLAST_SOURCE, CARBLAST_OUT and PROJECT_VERSION.

set(gamedir "${CARBLAST_GAMEDIR}")
if(gamedir STREQUAL "")
  # Debian's policy puts games in /usr/games (on every user's PATH there);
  # elsewhere, and in a private prefix, the command goes with the others.
  if(CARBLAST_DEBIAN AND CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(gamedir games)
  else()
    set(gamedir "${CARBLAST_BINDIR}")
  endif()
endif()

function(carblast_installed_path dir out_var)
  if(IS_ABSOLUTE "${dir}")
    set(${out_var} "${dir}" PARENT_SCOPE)
  else()
    set(${out_var} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
carblast_installed_path("${gamedir}" command_dir)
carblast_installed_path("${CARBLAST_GAME_DIR}" game_dir)
carblast_installed_path("${CARBLAST_DATA_DIR}" data_dir)
carblast_installed_path("${CARBLAST_APPLICATIONS_DIR}" applications_dir)

# The files are made in a folder of this install's own, removed at the end:
# a cmake --install and a cpack of the same build may run at once.
string(MD5 install_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "${CARBLAST_OUT}/installed-${install_key}")

# The command finds the game and its data from where it lies itself, so
# that the installed tree can be moved (or unpacked below another root).
file(RELATIVE_PATH CARBLAST_COMMAND_TO_GAME "${command_dir}" "${game_dir}/carblast")
file(RELATIVE_PATH CARBLAST_COMMAND_TO_DATA "${command_dir}" "${data_dir}")
configure_file("${CARBLAST_SOURCE}/carblast-launcher.in" "${made}/carblast" @ONLY)
file(INSTALL "${made}/carblast" DESTINATION "${command_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

# The desktop entry names the command by its full path: a private prefix
# is often not on the desktop's PATH.
set(CARBLAST_COMMAND "${command_dir}/carblast")
configure_file("${CARBLAST_SOURCE}/carblast.desktop.in" "${made}/${CARBLAST_APP_ID}.desktop" @ONLY)
file(INSTALL "${made}/${CARBLAST_APP_ID}.desktop" DESTINATION "${applications_dir}")
file(REMOVE_RECURSE "${made}")
