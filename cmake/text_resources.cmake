# zax_read_text_resources(<resource script> <names variable> <files variable>)
# The one reader of a resource script's "TEXT" lines ("NAME TEXT "file"", paths relative to the
# script): sets the names and the files' full paths, in the script's order. Used at configure time
# (dependencies of the resources) and by embed_texts.cmake (the native build's copy of the texts).
function(zax_read_text_resources rc namesVar filesVar)
  file(STRINGS ${rc} lines REGEX "^[A-Za-z0-9_]+[ \t]+TEXT[ \t]+\"[^\"]+\"")
  get_filename_component(base ${rc} DIRECTORY)
  set(names "")
  set(files "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+TEXT[ \t]+\"([^\"]+)\"" _ "${line}")
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND files ${base}/${CMAKE_MATCH_2})
  endforeach()
  set(${namesVar} ${names} PARENT_SCOPE)
  set(${filesVar} ${files} PARENT_SCOPE)
endfunction()
