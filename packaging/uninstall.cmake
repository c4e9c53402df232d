# make install's record and make uninstall: what an install into a prefix
# puts there, and taking exactly that away again.
#
#   cmake -D BUILD=build/release -D PREFIX=/usr/local -D RECORD=ON -P packaging/uninstall.cmake
#     before the install: a trial install of BUILD into a scratch folder
#     shows the files the install will put below PREFIX and the folders it
#     will make there (those missing now); written to the record, which
#     keeps the folders an earlier install into the same prefix made.
#   cmake -D BUILD=build/release -P packaging/uninstall.cmake
#     removes every recorded file, brings the desktop's MIME and desktop
#     entry caches up to date, then removes each recorded folder that is
#     empty now. Folders that were there before the install stay, empty or
#     not, and so does anything a person put into a recorded folder.
# The record is BUILD/install_record.txt, or RECORD_FILE: the prefix on its
# first line, then "file PATH" and "folder PATH" lines.

cmake_minimum_required(VERSION 3.25)
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
if(RECORD_FILE)
  set(record "${RECORD_FILE}")
else()
  set(record "${BUILD}/install_record.txt")
endif()

if(RECORD)
  get_filename_component(prefix "${PREFIX}" ABSOLUTE)
  set(stage "${BUILD}/install-trial")
  file(REMOVE_RECURSE "${stage}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${stage}"
                          ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The trial install into ${stage} failed")
  endif()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${stage}${prefix}" "${stage}${prefix}/*")
  set(lines "${prefix}")
  if(EXISTS "${record}")
    file(STRINGS "${record}" earlier)
    list(POP_FRONT earlier recorded_prefix)
    if(recorded_prefix STREQUAL prefix)
      list(FILTER earlier INCLUDE REGEX "^folder ")
      list(APPEND lines ${earlier})
    endif()
  endif()
  if(NOT IS_DIRECTORY "${prefix}")
    list(APPEND lines "folder ${prefix}")
  endif()
  foreach(entry IN LISTS entries)
    if(NOT IS_DIRECTORY "${stage}${prefix}/${entry}")
      list(APPEND lines "file ${prefix}/${entry}")
    elseif(NOT IS_DIRECTORY "${prefix}/${entry}")
      list(APPEND lines "folder ${prefix}/${entry}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(WRITE "${record}" "${text}\n")
  file(REMOVE_RECURSE "${stage}")
  return()
endif()

if(NOT EXISTS "${record}")
  message(FATAL_ERROR "Nothing to uninstall: ${record} is missing (make install writes it)")
endif()
file(STRINGS "${record}" lines)
list(POP_FRONT lines prefix)
set(installed ${lines})
list(FILTER installed INCLUDE REGEX "^file ")
list(TRANSFORM installed REPLACE "^file " "")
set(made ${lines})
list(FILTER made INCLUDE REGEX "^folder ")
list(TRANSFORM made REPLACE "^folder " "")
set(mime_dir)
set(applications_dir)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  if(file MATCHES "^(.*/share/mime)/packages/[^/]*$")
    set(mime_dir "${CMAKE_MATCH_1}")
  elseif(file MATCHES "^(.*/share/applications)/[^/]*\\.desktop$")
    set(applications_dir "${CMAKE_MATCH_1}")
  endif()
endforeach()

# The caches make install brought up to date: made anew from what is left,
# or, when nothing is left and the install made their folder, removed with
# it.
if(mime_dir AND IS_DIRECTORY "${mime_dir}")
  file(GLOB others "${mime_dir}/packages/*.xml")
  if(others OR NOT "${mime_dir}" IN_LIST made)
    find_program(update_mime update-mime-database)
    if(update_mime)
      execute_process(COMMAND "${update_mime}" "${mime_dir}")
    endif()
  else()
    file(GLOB generated LIST_DIRECTORIES true "${mime_dir}/*")
    list(REMOVE_ITEM generated "${mime_dir}/packages")
    file(REMOVE_RECURSE ${generated})
  endif()
endif()
if(applications_dir AND IS_DIRECTORY "${applications_dir}")
  file(GLOB others "${applications_dir}/*.desktop")
  if(others OR NOT "${applications_dir}" IN_LIST made)
    find_program(update_desktop update-desktop-database)
    if(update_desktop)
      execute_process(COMMAND "${update_desktop}" "${applications_dir}")
    endif()
  else()
    file(REMOVE "${applications_dir}/mimeinfo.cache")
  endif()
endif()

# The deepest first, so that a folder's emptied subfolders go before it.
list(SORT made COMPARE STRING ORDER DESCENDING)
foreach(folder IN LISTS made)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB children LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(NOT children)
      message(STATUS "Removing the folder ${folder}")
      file(REMOVE_RECURSE "${folder}")  # empty: only the folder itself goes
    endif()
  endif()
endforeach()
file(REMOVE "${record}")
