# cmake -DRC=<resource script> -DOUT=<cpp file> [-DNS=<namespace> -DHEADER=<include>] -P embed_texts.cmake
# Writes the "TEXT" resources that a resource script lists ("NAME TEXT "file"" lines, paths
# relative to the script) into a C++ table, so that the native build carries the very texts the
# module carries as resources.
if(NOT NS)
  set(NS render)
  set(HEADER render/render_shader_texts.h)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/text_resources.cmake)
zax_read_text_resources(${RC} names files)
set(arrays "")
set(rows "")
set(i 0)
foreach(name file IN ZIP_LISTS names files)
  file(READ ${file} hex HEX)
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
