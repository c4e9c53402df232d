# Run after linking the browser build: copies the page's other files (the
# "copied" files of the game in web/files.json) beside it and writes sw.js
# with this build's version, a hash of the game's files, so that a changed
# build gets a new cache in players' browsers, and with the list of files.
#   cmake -DSOURCE=<web folder> -DOUT=<build folder> -P web_files.cmake
include(${CMAKE_CURRENT_LIST_DIR}/files_json.cmake)
carblast_web_files(${SOURCE}/files.json game copied copied)
carblast_web_files(${SOURCE}/files.json game built built)
foreach(name ${copied})
  configure_file(${SOURCE}/${name} ${OUT}/${name} COPYONLY)
endforeach()
set(hashes "")
foreach(name ${built} ${copied})
  file(SHA256 ${OUT}/${name} hash)
  string(APPEND hashes "${hash}")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 CARBLAST_WEB_VERSION)
# The manifest itself, on one line, for the worker to parse.
file(READ ${SOURCE}/files.json CARBLAST_WEB_FILES)
string(REGEX REPLACE "[\r\n]+ *" " " CARBLAST_WEB_FILES "${CARBLAST_WEB_FILES}")
configure_file(${SOURCE}/sw.js ${OUT}/sw.js @ONLY)
