// Request files as spreadsheets and pandas write them, through the built
// program: each dialect byte for byte, columns found by name in any order or
// as --column maps them, other columns carried into the output, and a
// request that fails keeping its place.
//
// The limits are the legacy arithmetic's at 90%, the digits the dialogue
// prints (8.275783 for Nm=5, b=1; 12.40733 for 10, 3; 3.889720 for 1, 0;
// 2.302585 for 0, 0), in csv as the shortest text of the float.
#include <gtest/gtest.h>

#include <algorithm>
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

const char* const csv_header = "Nm,b,cl,limit,error\n";

TEST(SpreadsheetFiles, EveryDialectByteForByte) {
  const struct {
    const char* dialect;
    std::string file;
    std::vector<std::string> options;
  } cases[] = {
      {"plain", "Nm,b\n5,1\n10,3\n", {}},
      {"byte-order mark and CR LF", "\xEF\xBB\xBFNm,b\r\n5,1\r\n10,3\r\n", {}},
      {"semicolons, decimal commas", "Nm;b\n5;1,0\n10;3\n", {}},
      {"quotes", "\"Nm\",\"b\"\n\"5\",\"1.0\"\n\" 10 \" , \"3\"\n", {}},
      {"tabs", "Nm\tb\n5\t1\n10 \t 3\n", {}},
      {"header-less semicolons", "5;1,0\r\n10;3,00\r\n", {}},
      {"forced delimiter", "Nm;b\n5;1,0\n10;3\n", {"--delimiter", "semicolon"}},
      {"blanks", "Nm b\n5 1\n10 3\n", {"--delimiter", "blanks"}},
  };
  for (const auto& c : cases) {
    const scratch_file file(c.file);
    std::vector<std::string> arguments = {"--legacy", "-c", "90%", "-f", "csv", "-i", file.path()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto result = run(arguments);
    EXPECT_EQ(result.out, std::string(csv_header) +
                              "5,1,0.9,8.275783,\n"
                              "10,3,0.9,12.407332,\n")
        << c.dialect;
    EXPECT_EQ(result.err, "") << c.dialect;
    EXPECT_EQ(result.exit_status, 0) << c.dialect;
  }
}

TEST(SpreadsheetFiles, ColumnsAreReadByNameInAnyOrderAndCase) {
  // The header "b,Nm": 3,5 is Nm=5 over b=3, never the other way round.
  const scratch_file file("b,NM\n1,5\n3,10\n");
  const auto result = run({"--legacy", "-c", "90%", "-f", "csv", "-i", file.path()});
  EXPECT_EQ(result.out, std::string(csv_header) + "5,1,0.9,8.275783,\n10,3,0.9,12.407332,\n");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(SpreadsheetFiles, ColumnOptionMapsHeaderNames) {
  const scratch_file file("expected background;ID;Counts\n1,0;a;5\n");
  const auto result = run({"--legacy", "-c", "90%", "-f", "csv", "-i", file.path(), "--column",
                           "Nm=counts,b=Expected Background"});
  EXPECT_EQ(result.out, "ID,Nm,b,cl,limit,error\na,5,1,0.9,8.275783,\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// A spreadsheet's export: a byte-order mark, semicolons, decimal commas, an
// ID column, a note with the delimiter in quotes, a failing row in the
// middle.  Row i of the output is request i.
TEST(SpreadsheetFiles, CarriedColumnsStayWithTheirRowThroughAFailure) {
  const scratch_file file(
      "\xEF\xBB\xBFID;Nm;note;b\r\n"
      "A-1;5;\"first; checked\";1,0\r\n"
      "A-2;5;;-1\r\n"
      "A-3;10;\"say \"\"hi\"\"\";3\r\n");
  const auto csv = run({"--legacy", "-c", "90%", "-f", "csv", "-i", file.path()});
  EXPECT_EQ(csv.out,
            "ID,note,Nm,b,cl,limit,error\n"
            "A-1,first; checked,5,1,0.9,8.275783,\n"
            "A-2,,5,,0.9,,b '-1' is negative\n"
            "A-3,\"say \"\"hi\"\"\",10,3,0.9,12.407332,\n");
  EXPECT_EQ(csv.err, "effect-limit: " + file.path() + ":3: b '-1' is negative\n");
  EXPECT_EQ(csv.exit_status, 1);

  const auto json = run({"--legacy", "-c", "90%", "-f", "json", "-i", file.path()});
  EXPECT_EQ(json.out,
            "{\"ID\":\"A-1\",\"note\":\"first; checked\",\"Nm\":5,\"b\":1,\"cl\":0.9,"
            "\"limit\":8.275783,\"error\":null}\n"
            "{\"ID\":\"A-2\",\"note\":\"\",\"Nm\":5,\"b\":null,\"cl\":0.9,\"limit\":null,"
            "\"error\":\"b '-1' is negative\"}\n"
            "{\"ID\":\"A-3\",\"note\":\"say \\\"hi\\\"\",\"Nm\":10,\"b\":3,\"cl\":0.9,"
            "\"limit\":12.407332,\"error\":null}\n");
  EXPECT_EQ(json.exit_status, 1);

  // The table shows the carried columns too, left-aligned.
  const auto table = run({"--legacy", "-c", "90%", "-i", file.path()});
  EXPECT_EQ(table.out,
            "ID        note          Nm         b        90%\n"
            "A-1       first; checked       5         1   8.275783\n"
            "A-2                      5            b '-1' is negative\n"
            "A-3       say \"hi\"      10         3   12.40733\n");
  EXPECT_EQ(table.exit_status, 1);
}

// In a tab-separated file a tab at either end of a line is a delimiter: an
// empty first ID keeps its place, and so does an empty last note.
TEST(SpreadsheetFiles, TabsAtTheEndsOfALineAreDelimiters) {
  const scratch_file file("ID\tNm\tb\tnote\n\t5\t1\tx\nB\t10\t3\t\n");
  const auto result = run({"--legacy", "-c", "90%", "-f", "csv", "-i", file.path()});
  EXPECT_EQ(result.out,
            "ID,note,Nm,b,cl,limit,error\n"
            ",x,5,1,0.9,8.275783,\n"
            "B,,10,3,0.9,12.407332,\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(SpreadsheetFiles, WideOutputHasAColumnPerLevel) {
  const scratch_file file("id,Nm,b\nx,5,1\ny,1,z\n");
  const auto csv = run({"--legacy", "--wide", "-f", "csv", "-i", file.path()});
  EXPECT_EQ(csv.out,
            "id,Nm,b,limit_68.27%,limit_90%,limit_95.45%,error\n"
            "x,5,1,5.8738327,8.275783,9.675424,\n"
            "y,1,,,,,b 'z' is not a number\n");
  EXPECT_EQ(csv.exit_status, 1);
  const auto json = run({"--legacy", "--wide", "-f", "JSON", "-c", "90%", "5", "1"});
  EXPECT_EQ(json.out, "{\"Nm\":5,\"b\":1,\"limit_90%\":8.275783,\"error\":null}\n");
}

// pandas' DataFrame.to_csv(): the index as an unnamed first column, NaN as
// an empty field, a text with a comma in quotes (tests/fixtures, written by
// pandas 1.5.3).
TEST(SpreadsheetFiles, PandasFileIsAnsweredWithItsColumns) {
  const std::string file = EFFECT_LIMIT_SOURCE_DIR "/tests/fixtures/pandas_requests.csv";
  const auto result = run({"--legacy", "-c", "90%", "-f", "csv", "-i", file});
  EXPECT_EQ(result.out,
            ",run,Nm,b,cl,limit,error\n"
            "0,r1,5,1,0.9,8.275783,\n"
            "1,\"r2, late\",10,3,0.9,12.407332,\n"
            "2,r3,0,,0.9,,b is empty\n"
            "3,r4,1,0,0.9,3.88972,\n");
  EXPECT_EQ(result.err, "effect-limit: " EFFECT_LIMIT_SOURCE_DIR
                        "/tests/fixtures/pandas_requests.csv:4: b is empty\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(SpreadsheetFiles, MessagesShowWhatIsInvisibleAndHintOnlyTheCause) {
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      // A byte-order mark in the middle (two files joined).
      {"5,1\n\xEF\xBB\xBF"
       "5,1\n",
       ":2: Nm '<U+FEFF>5' is not a number"},
      // A thousands separator that is a no-break space.
      {"Nm;b\n1\xC2\xA0"
       "000;1\n",
       ":2: Nm '1<U+00A0>000' is not a number"},
      // An extra column without a header: no word of decimal points.
      {"7,5,1.2\n",
       ":1: expected 2 values (Nm b), found 3 in '7,5,1.2' (a file with more "
       "columns needs a header line naming them)"},
      // A decimal comma in a comma-separated file, which the point would mend.
      {"Nm,b\n5,\"1,2\"\n", ":2: b '1,2' is not a number (the decimal point is '.', not ',')"},
      {"Nm,b\n5,\"1,2,3\"\n", ":2: b '1,2,3' is not a number"},
      // In a file with columns of its own '#' is text; a record too short is named.
      {"id,Nm,b\n#1,5\n", ":2: expected 3 fields, as the header has, found 2 in '#1,5'"},
      {"Nm,b\n5,\"1\n", ":2: a quoted field is not closed by the end of the input: '5,\"1'"},
  };
  for (const auto& c : cases) {
    const scratch_file file(c.file);
    const auto result = run({"-c", "90%", "-f", "csv", "-i", file.path()});
    EXPECT_EQ(result.err, "effect-limit: " + file.path() + c.message + "\n") << c.file;
    EXPECT_EQ(result.exit_status, 1) << c.file;
  }
}

TEST(SpreadsheetFiles, HeaderFaultsAreUsageErrors) {
  const scratch_file no_Nm("counts,b\n5,1\n");
  const scratch_file ids("id,Nm,b\nx,5,1\n");
  const scratch_file other_ids("run,Nm,b\ny,5,1\n");
  const scratch_file no_header("5,1\n");
  const scratch_file clash("limit,Nm,b\n1,5,1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
    std::string out;
  } cases[] = {
      {{"-i", no_Nm.path()},
       no_Nm.path() + ":1: the header has no column 'Nm' ('counts', 'b'); --column Nm=NAME reads "
                      "it from another",
       ""},
      {{"-i", ids.path(), "--column", "Nm=n"},
       ids.path() + ":1: the header has no column 'n' for Nm ('id', 'Nm', 'b')",
       ""},
      {{"-i", no_header.path(), "--column", "b=bg"},
       no_header.path() + ":1: --column needs a header line, not '5,1'",
       ""},
      {{"-i", clash.path()},
       clash.path() + ":1: the header's column 'limit' would be carried into the output, which "
                      "has a column of that name",
       ""},
      // The output's columns are those of the first input: another's differ.
      {{"-i", ids.path(), "-i", other_ids.path()},
       other_ids.path() + ":1: its other columns ('run') are not those of " + ids.path() +
           " ('id')",
       "id,Nm,b,cl,limit,error\nx,5,1,0.9,8.275783,\n"},
  };
  // The table shows the carried columns too: another input's must be the same.
  const auto table = run({"--legacy", "-c", "90%", "-i", ids.path(), "-i", other_ids.path()});
  EXPECT_EQ(table.out,
            "id            Nm         b        90%\nx              5         1   8.275783\n");
  EXPECT_EQ(table.err, "effect-limit: " + other_ids.path() +
                           ":1: its other columns ('run') are not those of " + ids.path() +
                           " ('id')\nTry 'effect-limit --help'.\n");
  EXPECT_EQ(table.exit_status, 2);
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--legacy", "-c", "90%", "-f", "csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run(arguments);
    EXPECT_EQ(result.out, c.out) << c.message;
    EXPECT_EQ(result.err, "effect-limit: " + c.message + "\nTry 'effect-limit --help'.\n");
    EXPECT_EQ(result.exit_status, 2) << c.message;
  }
}

// Requests answered over threads come out as one thread writes them, byte
// for byte: enough rows for several blocks per thread, every tenth refused,
// each refusal's message between the rows around it where both streams are
// one.
TEST(SpreadsheetFiles, ThreadsWriteWhatOneThreadWrites) {
  std::string text = "id;Nm;b\n";
  for (int i = 0; i < 40000; ++i) {
    text += 'r';
    text += std::to_string(i);
    text += ';';
    text += i % 10 == 3 ? std::string("x") : std::to_string(i % 97);
    text += i % 10 == 7 ? ";-" : ";";
    text += std::to_string(i % 13 + 1);
    text += ',';
    text += std::to_string(i % 7);
    text += '\n';
  }
  const scratch_file file(text);
  const std::string binary = EFFECT_LIMIT_BINARY;
  for (const char* format : {"csv", "table"}) {
    const auto one = run({"-j", "1", "-f", format, "-i", file.path()});
    const auto merged_one = test_support::run_program(
        {"/bin/sh", "-c", binary + " -j 1 -f " + format + " -i " + file.path() + " 2>&1"});
    EXPECT_EQ(one.exit_status, 1);
    EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), 8000);
    for (const char* threads : {"2", "3", "8"}) {
      const auto many = run({"-j", threads, "-f", format, "-i", file.path()});
      EXPECT_EQ(many.out, one.out) << threads;
      EXPECT_EQ(many.err, one.err) << threads;
      EXPECT_EQ(many.exit_status, one.exit_status) << threads;
      const auto merged = test_support::run_program(
          {"/bin/sh", "-c",
           binary + " -j " + threads + " -f " + format + " -i " + file.path() + " 2>&1"});
      EXPECT_EQ(merged.out, merged_one.out) << threads;
    }
  }
}

// The manual's loop over a file of requests, on a file with CR LF line ends.
TEST(SpreadsheetFiles, ManualShellLoopSurvivesCrLf) {
  const scratch_file file("5 1\r\n10 3\r\n");
  const std::string binary = EFFECT_LIMIT_BINARY;
  const std::string directory = binary.substr(0, binary.rfind('/'));
  const auto result = test_support::run_program(
      {"/bin/sh", "-c",
       "PATH=" + directory +
           ":$PATH; "
           "tr -d '\\r' < " +
           file.path() +
           " | while read -r nm b; do\n"
           "  effect-limit --legacy -f csv -c 90% \"$nm\" \"$b\" | tail -n 1\n"
           "done"});
  EXPECT_EQ(result.out, "5,1,0.9,8.275783,\n10,3,0.9,12.407332,\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
