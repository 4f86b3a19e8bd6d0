// make_table: writes a table file for tests and the demo.
//   make_table.exe <out.fpt>                          the sample table
//   make_table.exe <out.fpt> --big <count> <bytes>    count LZO-compressed images of about bytes each
//   add --lzo-table-data to compress the whole "Table Data" stream
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "make_table_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_table <out.fpt> [--big <count> <bytes>] [--lzo-table-data]\n");
    return 2;
  }
  maketable::TableSpec layout = maketable::sampleTable();
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--big") && i + 2 < argc) {
      layout = maketable::bigTable(std::atoi(argv[i + 1]), static_cast<size_t>(std::atol(argv[i + 2])));
      i += 2;
    } else if (!std::strcmp(argv[i], "--lzo-table-data")) {
      layout.compressTableData = true;
    } else {
      std::fprintf(stderr, "make_table: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::string err = maketable::writeTable(layout, argv[1]);
  if (!err.empty()) {
    std::fprintf(stderr, "make_table: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
