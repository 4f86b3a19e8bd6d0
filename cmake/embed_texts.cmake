# cmake -DRC=<resource script> -DOUT=<cpp file> [-DNS=<namespace> -DHEADER=<include>] -P embed_texts.cmake
# Writes the "TEXT" resources that a resource script lists ("NAME TEXT "file"" lines, paths
# relative to the script) into a C++ table, so that the native build carries the very texts the
# module carries as resources.
if(NOT NS)
  set(NS render)
  set(HEADER render/render_shader_texts.h)
endif()
file(STRINGS ${RC} lines REGEX "^[A-Za-z0-9_]+[ \t]+TEXT[ \t]+\"[^\"]+\"")
get_filename_component(base ${RC} DIRECTORY)
set(arrays "")
set(rows "")
set(i 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+TEXT[ \t]+\"([^\"]+)\"" _ "${line}")
  set(name ${CMAKE_MATCH_1})
  file(READ ${base}/${CMAKE_MATCH_2} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kText${i}[] = {${bytes}0};\n")
  string(APPEND rows "    {\"${name}\", reinterpret_cast<const char*>(kText${i}), ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from ${RC}: the module's \"TEXT\" resources for the native build.\n"
"#include \"${HEADER}\"\n\n"
"namespace ${NS} {\nnamespace {\n${arrays}}  // namespace\n\n"
"const EmbeddedText kEmbeddedTexts[] = {\n${rows}};\n"
"const size_t kEmbeddedTextCount = ${i};\n\n}  // namespace ${NS}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
