# Run after linking the browser build: copies the page's other files beside
# it and writes sw.js with this build's version, a hash of the files it
# serves, so that a changed build gets a new cache in players' browsers.
#   cmake -DSOURCE=<web folder> -DOUT=<build folder> -P web_files.cmake
foreach(name manifest.webmanifest icon-192.png icon-512.png level-link.js)
  configure_file(${SOURCE}/${name} ${OUT}/${name} COPYONLY)
endforeach()
set(hashes "")
foreach(name carblast.html carblast.js carblast.wasm carblast.data manifest.webmanifest
             icon-192.png icon-512.png level-link.js)
  file(SHA256 ${OUT}/${name} hash)
  string(APPEND hashes "${hash}")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 CARBLAST_WEB_VERSION)
configure_file(${SOURCE}/sw.js ${OUT}/sw.js @ONLY)
