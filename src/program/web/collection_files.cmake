# The collection of levels in the browser build: its manifest, copied as it
# is, and for each of its levels the level file, the demo run and the
# picture, each beside the pages under the name web/collection.mjs gives it
# (level-NAME.dat, level-NAME.run, level-NAME.png: the server serves plain
# names only).
#   carblast_collection_files(<source root> <files.json> <sources var> <names var>)
# sets the two lists, one entry for each file: where it comes from, relative
# to the source root, and its name in the build. The manifest is checked by
# the game's reader and the pages' (their tests); here only the name and
# the file of each level's line are taken.
function(carblast_collection_files root manifest sources_out names_out)
  file(READ ${manifest} json)
  string(JSON collection GET "${json}" gallery collection)
  set(sources levels/levels.txt)
  set(names ${collection})
  file(STRINGS ${root}/levels/levels.txt lines ENCODING UTF-8)
  foreach(line ${lines})
    if(line MATCHES "^([a-z][a-z0-9-]*)\t([^\t]+)\t")
      set(name ${CMAKE_MATCH_1})
      list(APPEND sources ${CMAKE_MATCH_2} levels/${name}.run levels/${name}.png)
      list(APPEND names level-${name}.dat level-${name}.run level-${name}.png)
    endif()
  endforeach()
  set(${sources_out} ${sources} PARENT_SCOPE)
  set(${names_out} ${names} PARENT_SCOPE)
endfunction()
