// Spreadsheet workbooks given as input are refused by their first bytes,
// with what they are and how to read them, before anything is answered: an
// .xlsx or .ods file is a zip archive (an .ods one names its "mimetype"
// first), an .xls file an OLE2 compound document.  The files here are a few
// bytes of each signature, with no extension, so only the bytes tell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_file.hpp"

namespace {

using test_support::child_result;
using test_support::scratch_file;

child_result run(std::vector<std::string> arguments, const std::string& input = "") {
  arguments.insert(arguments.begin(), EFFECT_LIMIT_BINARY);
  return test_support::run_program(arguments, input);
}

// A zip archive's local file header (signature, then 26 bytes of version,
// flags, method, dates, sizes and name lengths), and its first entry's name.
std::string zip_start(const std::string& first_entry) {
  return std::string("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10) + std::string(20, '\0') +
         first_entry;
}

TEST(WorkbookInputs, EachWorkbookFormatIsRefusedByItsFirstBytes) {
  const struct {
    const char* format;
    std::string bytes;
  } cases[] = {
      {".xlsx", zip_start("[Content_Types].xml") + "<?xml"},
      {".ods", zip_start("mimetype") + "application/vnd.oasis.opendocument.spreadsheet"},
      {".xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00\x00\x00", 12)},
      {".xlsx", std::string("PK\x03\x04", 4)},  // too short to name an entry
  };
  for (const auto& c : cases) {
    const std::string why = std::string(": this is a spreadsheet workbook (") + c.format +
                            "): save it as CSV, or read it with pandas (see the README)\n"
                            "Try 'effect-limit --help'.\n";
    const scratch_file file(c.bytes);
    for (const char* format : {"table", "csv", "json"}) {
      const auto named = run({"-f", format, "-i", file.path()});
      EXPECT_EQ(named.out, "") << c.format << " " << format;
      EXPECT_EQ(named.err, "effect-limit: " + file.path() + why);
      EXPECT_EQ(named.exit_status, 2);
    }
    const auto piped = run({"-"}, c.bytes);
    EXPECT_EQ(piped.out, "") << c.format;
    EXPECT_EQ(piped.err, "effect-limit: -" + why);
    EXPECT_EQ(piped.exit_status, 2);
  }
}

TEST(WorkbookInputs, TextThatBeginsLikeASignatureIsRead) {
  const scratch_file file("PK,Nm,b\nx,5,1\n");
  const auto result = run({"--legacy", "-f", "csv", "-c", "90%", "-i", file.path()});
  EXPECT_EQ(result.out, "PK,Nm,b,cl,limit,error\nx,5,1,0.9,8.275783,\n");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
