# Run after linking the browser build: copies the page's other files (the
# "copied" files of the game and of the gallery in web/files.json) beside it,
# and the collection of levels (see collection_files.cmake), and writes sw.js
# with this build's version, a hash of the game's files, so that a changed
# build gets a new cache in players' browsers, and with the list of files.
#   cmake -DSOURCE=<web folder> -DOUT=<build folder> -P web_files.cmake
include(${CMAKE_CURRENT_LIST_DIR}/files_json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/collection_files.cmake)
carblast_web_files(${SOURCE}/files.json game copied copied)
carblast_web_files(${SOURCE}/files.json game built built)
carblast_web_files(${SOURCE}/files.json gallery copied gallery)
list(APPEND copied ${gallery})
foreach(name ${copied})
  configure_file(${SOURCE}/${name} ${OUT}/${name} COPYONLY)
endforeach()
get_filename_component(root ${SOURCE} DIRECTORY)
carblast_collection_files(${root} ${SOURCE}/files.json sources collection)
foreach(source name IN ZIP_LISTS sources collection)
  configure_file(${root}/${source} ${OUT}/${name} COPYONLY)
endforeach()
list(APPEND copied ${collection})
# The collection's files, for the worker to keep with the game's.
list(JOIN collection "\", \"" CARBLAST_WEB_COLLECTION)
set(CARBLAST_WEB_COLLECTION "[\"${CARBLAST_WEB_COLLECTION}\"]")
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
