// Request files that cannot be read as they stand, through the built
// program: each malformed record is an error row at its first line, with
// its message on standard error, and every request on a later line is
// answered.  Nothing is swallowed into a field or skipped in silence.
//
// The limits are the legacy arithmetic's at 90%, the digits the dialogue
// prints (8.275783 for Nm=5, b=1; 12.40733 for 10, 3; 3.889720 for 1, 0;
// 2.302585 for 0, 0), in csv as the shortest text of the float.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_file.hpp"

namespace {

using test_support::scratch_file;

// Runs the built calculator with `arguments` after its own path. The vector is taken by value, so
// putting the binary at the front never changes the caller's list.
test_support::child_result run(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), EFFECT_LIMIT_BINARY);
  return test_support::run_program(arguments);
}

// Expected csv rows without an ID column. Each answered request echoes Nm and b, then cl 0.9, the
// 90% limit and an empty error field; an error row leaves Nm, b and limit empty and puts its
// message in the error field.
const std::string csv_header = "Nm,b,cl,limit,error\n";
const std::string five_one = "5,1,0.9,8.275783,\n";
const std::string ten_three = "10,3,0.9,12.407332,\n";
// Limits in csv are the float's shortest text, not the dialogue's digits: 3.889720 becomes
// 3.88972, and 12.40733 becomes 12.407332.
const std::string one_zero = "1,0,0.9,3.88972,\n";

// Each file's exact output, messages (after "effect-limit: FILE") and
// status with --legacy -c 90% -f csv.
TEST(MalformedFiles, EveryMalformedRecordIsItsOwnErrorAndNoLaterRequestIsLost) {
  std::string open_over_the_limit = "Nm,b\n\"5,1\n";
  std::string answered_after_it;
  for (int i = 0; i < 1000; ++i) {
    open_over_the_limit += "10,3\n";
    answered_after_it += ten_three;
  }
  // Per case: a label shown on failure, the file's text, the exact standard output, and standard
  // error after "effect-limit: FILE" (empty when nothing is reported). Last comes the status: 1
  // where any record is malformed, 0 for the one well-formed file.
  const struct {
    const char* edge;
    std::string file;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"text after a closing quote", "Nm,b,ID\n5,1,\"x\"y\n10,3,\"z\"\n1,0,w\n",
       "ID,Nm,b,cl,limit,error\n"
       ",,,0.9,,\"a closing quote is followed by 'y', not by a comma or the line end: "
       "'5,1,\"\"x\"\"y'\"\n"
       "z,10,3,0.9,12.407332,\n"
       "w,1,0,0.9,3.88972,\n",
       ":2: a closing quote is followed by 'y', not by a comma or the line end: '5,1,\"x\"y'\n", 1},
      {"a file made CR LF twice: a CR after a closing quote",
       "Nm,b\r\n5,\"1\"\r\r\n10,3\r\n1,\"0\"\r\n5,1\r\n",
       csv_header +
           ",,0.9,,\"a closing quote is followed by '\\r', not by a comma or the line end: "
           "'5,\"\"1\"\"\\r'\"\n" +
           ten_three + one_zero + five_one,
       ":2: a closing quote is followed by '\\r', not by a comma or the line end: '5,\"1\"\\r'\n",
       1},
      {"a quote left open, closed badly lines later", "id,Nm,b\n\"x,5,1\nr,10,3\n\"y\",1,0\n",
       "id,Nm,b,cl,limit,error\n"
       ",,,0.9,,\"the quoted field begun on this line ends on line 4 in a quote followed by "
       "'y', not by a comma or the line end: '\"\"x,5,1'\"\n"
       "r,10,3,0.9,12.407332,\n"
       "y,1,0,0.9,3.88972,\n",
       ":2: the quoted field begun on this line ends on line 4 in a quote followed by 'y', not by "
       "a comma or the line end: '\"x,5,1'\n",
       1},
      {"a quote left open to the end of the input", "id;Nm;b\n\"open;5;1\nr;10;3\ns;1;0\n",
       "id,Nm,b,cl,limit,error\n"
       ",,,0.9,,\"a quoted field is not closed by the end of the input: '\"\"open;5;1'\"\n"
       "r,10,3,0.9,12.407332,\n"
       "s,1,0,0.9,3.88972,\n",
       ":2: a quoted field is not closed by the end of the input: '\"open;5;1'\n", 1},
      {"a quote left open over the line limit", open_over_the_limit,
       csv_header + ",,0.9,,\"a quoted field runs over 4096 bytes: '\"\"5,1'\"\n" +
           answered_after_it,
       ":2: a quoted field runs over 4096 bytes: '\"5,1'\n", 1},
      {"a malformed header is no header", "\"Nm\"x,b\n5,1\n",
       csv_header +
           ",,0.9,,\"a closing quote is followed by 'x', not by a comma or the line end: "
           "'\"\"Nm\"\"x,b'\"\n" +
           five_one,
       ":1: a closing quote is followed by 'x', not by a comma or the line end: '\"Nm\"x,b'\n", 1},
      {"a first line too long: reported, and the next line is no header",
       std::string(5000, 'a') + "\nNm,b\n5,1\n",
       csv_header + ",,0.9,,line longer than 4096 bytes: '" + std::string(40, 'a') +
           "...'\n,,0.9,,Nm 'Nm' is not a number\n" + five_one,
       ":1: line longer than 4096 bytes: '" + std::string(40, 'a') +
           "...'\neffect-limit: FILE:2: Nm 'Nm' is not a number\n",
       1},
      {"a tab at the start of a tab-separated line", "Nm\tb\n\t3\n5\t1\n10\t\n",
       csv_header + ",3,0.9,,Nm is empty\n" + five_one + "10,,0.9,,b is empty\n",
       ":2: Nm is empty\neffect-limit: FILE:4: b is empty\n", 1},
      {"rows of empty fields", "Nm,b\n5,1\n,,\n\"\",\n10,3\n",
       csv_header + five_one + ",,0.9,,\"every field is empty in ',,'\"\n" +
           ",,0.9,,\"every field is empty in '\"\"\"\",'\"\n" + ten_three,
       ":3: every field is empty in ',,'\neffect-limit: FILE:4: every field is empty in '\"\",'\n",
       1},
      {"a quoted field over lines, as RFC 4180 allows",
       "id,Nm,b\n\"two\r\nlines\",5,1\n\" r \" , 10 ,\"3\"\t\n",
       "id,Nm,b,cl,limit,error\n\"two\nlines\",5,1,0.9,8.275783,\n\" r \",10,3,0.9,12.407332,\n",
       "", 0},
  };
  // Every file runs with --legacy -c 90% -f csv. This is why each expected row carries cl 0.9 and
  // the legacy limits.
  for (const auto& c : cases) {
    const scratch_file file(c.file);
    const auto result = run({"--legacy", "-c", "90%", "-f", "csv", "-i", file.path()});
    EXPECT_EQ(result.out, c.out) << c.edge;
    // The prefix is added only when a message is expected. Then every "FILE" placeholder becomes
    // the scratch file's path, including the one that starts a second message's line.
    std::string err = c.err.empty() ? "" : "effect-limit: FILE" + c.err;
    for (std::size_t at = err.find("FILE"); at != err.npos; at = err.find("FILE", at)) {
      err.replace(at, 4, file.path());
    }
    EXPECT_EQ(result.err, err) << c.edge;
    EXPECT_EQ(result.exit_status, c.status) << c.edge;
  }
}

// A malformed record's error row is the same in every format: the values
// unread, the message in place of the limits.
TEST(MalformedFiles, ErrorRowInEveryFormat) {
  const scratch_file file("Nm,b\n5,\"1\"x\n10,3\n");
  const std::string message =
      "a closing quote is followed by 'x', not by a comma or the line end: '5,\"1\"x'";
  // In the default table, the error row blanks the Nm and b columns: 16 spaces, the width of "
  // Nm" plus "         b". Then come two spaces and the message where the limit would stand. The
  // 90% limit keeps the dialogue's digits, 12.40733.
  const auto table = run({"--legacy", "-c", "90%", "-i", file.path()});
  EXPECT_EQ(table.out, "    Nm         b        90%\n" + std::string(16, ' ') + "  " + message +
                           "\n    10         3   12.40733\n");
  // In JSON lines the unread values and the limit are null, and the quotes inside the message are
  // escaped with backslashes.
  const auto json = run({"--legacy", "-c", "90%", "-f", "json", "-i", file.path()});
  EXPECT_EQ(json.out,
            "{\"Nm\":null,\"b\":null,\"cl\":0.9,\"limit\":null,\"error\":\"a closing quote is "
            "followed by 'x', not by a comma or the line end: '5,\\\"1\\\"x'\"}\n"
            "{\"Nm\":10,\"b\":3,\"cl\":0.9,\"limit\":12.407332,\"error\":null}\n");
  for (const auto& result : {table, json}) {
    EXPECT_EQ(result.err, "effect-limit: " + file.path() + ":2: " + message + "\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

// --column names a heading for a value: a header without it is refused as
// one without Nm or b is, never read as if the value were not asked for.
TEST(MalformedFiles, ColumnOptionNamingAMissingHeadingIsAUsageError) {
  // The first file has an extra sd column, and the second has off and ratio headings for Noff and
  // tau. The third has a 5000-byte first line, so it has no readable header at all.
  const scratch_file plain("Nm,b,sd\n5,1,0.5\n");
  const scratch_file sideband("Nm,off,ratio\n5,10,2\n");
  const scratch_file too_long(std::string(5000, 'c') + "\nNm,b\n5,1\n");
  // Each case holds its file by reference. The three scratch files are declared above the array,
  // so they outlive the loop that uses them.
  const struct {
    const scratch_file& file;
    std::string column;
    std::string message;
  } cases[] = {
      {plain, "b_sd=nosuch", ":1: the header has no column 'nosuch' for b_sd ('Nm', 'b', 'sd')"},
      {plain, "eff=nosuch", ":1: the header has no column 'nosuch' for eff ('Nm', 'b', 'sd')"},
      {plain, "eff_sd=nosuch",
       ":1: the header has no column 'nosuch' for eff_sd ('Nm', 'b', 'sd')"},
      {plain, "Noff=nosuch", ":1: the header has no column 'nosuch' for Noff ('Nm', 'b', 'sd')"},
      {plain, "tau=nosuch", ":1: the header has no column 'nosuch' for tau ('Nm', 'b', 'sd')"},
      {sideband, "Noff=off,tau=ratio,b=bg",
       ":1: the header has no column 'bg' for b ('Nm', 'off', 'ratio')"},
      {too_long, "Nm=Nm",
       ":1: --column needs a header line, and this one cannot be read: line longer than 4096 "
       "bytes: '" +
           std::string(40, 'c') + "...'"},
  };
  for (const auto& c : cases) {
    const auto result = run({"-c", "90%", "-f", "csv", "--column", c.column, "-i", c.file.path()});
    EXPECT_EQ(result.out, "") << c.column;
    EXPECT_EQ(result.err,
              "effect-limit: " + c.file.path() + c.message + "\nTry 'effect-limit --help'.\n")
        << c.column;
    EXPECT_EQ(result.exit_status, 2) << c.column;
  }
}

}  // namespace
