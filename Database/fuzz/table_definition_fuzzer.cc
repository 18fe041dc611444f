// libFuzzer target of the table-definition reader: each input is written as an XML definition
// file and parsed. Errors (std::runtime_error naming the file) are expected; a crash, hang,
// leak or sanitizer report is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Database/cxx/include/TableDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = "/tmp/table_definition_fuzz_" + std::to_string(::getpid()) + ".xml";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  try {
    onyx::dbi::TableDefinition def = onyx::dbi::detail::ReadTableDefinition(path);
    (void)def;
  } catch (const std::runtime_error&) {
  }
  return 0;
}
