// Installing a build: `cmake --install` into a scratch prefix puts the
// calculator, the library with its header, the pkg-config file, the CMake
// package and the manual page in place, and each of them works from there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expected_output.hpp"
#include "support/child_process.hpp"

namespace {

using test_support::run_program;

// A scratch directory removed with everything in it at the end of the test.
class scratch_prefix {
 public:
  scratch_prefix() {
    char pattern[] = "/tmp/effect-limit-install-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~scratch_prefix() { run_program({"/bin/rm", "-rf", path_}); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of the first fenced block opened by `fence` at or after `from`.
std::string fenced_block(const std::string& text, const std::string& fence, std::size_t from) {
  const std::size_t start = text.find(fence, from);
  if (start == std::string::npos) return "";
  const std::size_t body = start + fence.size();
  const std::size_t end = text.find("```\n", body);
  return end == std::string::npos ? "" : text.substr(body, end - body);
}

// The first line of `text` that starts with `prefix`, without the prefix.
std::string line_after(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.rfind(prefix, 0) == 0 ? 0 : text.find("\n" + prefix);
  if (at == std::string::npos) return "";
  const std::size_t start = at + (at == 0 ? 0 : 1) + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

// A C++ program of the README: a ```cpp block whose first line names it,
// "// NAME.cpp: how to build it", and the ```text block after it, what it
// prints.
struct readme_program {
  std::string name;
  std::string source;
  std::string printed;
};

std::vector<readme_program> readme_programs(const std::string& readme) {
  std::vector<readme_program> programs;
  for (std::size_t at = readme.find("```cpp\n"); at != std::string::npos;
       at = readme.find("```cpp\n", at + 1)) {
    const std::string source = fenced_block(readme, "```cpp\n", at);
    const std::string name = source.substr(3, source.find(".cpp:") - 3);
    programs.push_back({name, source, fenced_block(readme, "```text\n", at)});
  }
  return programs;
}

test_support::child_result shell(const std::string& command) {
  return run_program({"/bin/sh", "-c", command});
}

TEST(Installation, InstallsAWorkingCalculatorLibraryAndManualPage) {
  scratch_prefix prefix;
  const std::string& root = prefix.path();
  const auto install =
      run_program({EFFECT_LIMIT_CMAKE, "--install", EFFECT_LIMIT_BUILD_DIR, "--prefix", root});
  ASSERT_EQ(install.exit_status, 0) << install.out << install.err;

  const std::string lib = root + "/" + EFFECT_LIMIT_LIBDIR;
  for (const std::string file :
       {"/bin/effect-limit", "/include/effect-limit/limit.hpp", "/share/man/man1/effect-limit.1"}) {
    EXPECT_TRUE(exists(root + file)) << file;
  }
  // Only the public header: nothing of the calculator's internals.
  EXPECT_FALSE(exists(root + "/include/effect-limit/limit"));
  EXPECT_TRUE(exists(lib + "/libeffect-limit.a"));
  EXPECT_TRUE(exists(lib + "/pkgconfig/effect-limit.pc"));
  EXPECT_TRUE(exists(lib + "/cmake/effect-limit/effect-limit-config.cmake"));

  // The installed calculator.
  const auto run = run_program({root + "/bin/effect-limit"}, "5 1\n");
  EXPECT_EQ(run.out, expected::banner() + expected::prompt +
                         expected::results(" ", "5.873833", "8.275783", "9.675424") +
                         expected::prompt + "\r\n");
  EXPECT_EQ(run.err, expected::end_of_input_report());
  EXPECT_EQ(run.exit_status, 1);

  // One version everywhere: what --version says is what the manual page's
  // title line and the pkg-config file say.
  const std::string version =
      line_after(run_program({root + "/bin/effect-limit", "-V"}).out, "effect-limit ");
  ASSERT_NE(version, "");
  EXPECT_EQ(line_after(read_file(root + "/share/man/man1/effect-limit.1"), ".TH "),
            "EFFECT-LIMIT 1 2026 \"effect-limit " + version + "\" \"User Commands\"");
  EXPECT_EQ(line_after(read_file(lib + "/pkgconfig/effect-limit.pc"), "Version: "), version);

  // Each of the README's example programs (the quick start's, and one for
  // each header), built against the installed headers and library only,
  // prints what the README says it prints; the pkg-config file finds the
  // moved prefix from where it lies.
  const std::string readme = read_file(std::string(EFFECT_LIMIT_SOURCE_DIR) + "/README.md");
  const std::vector<readme_program> programs = readme_programs(readme);
  ASSERT_EQ(programs.size(), 3u);
  const std::string sanitize = EFFECT_LIMIT_SANITIZED ? " -fsanitize=address,undefined" : "";
  std::string program;
  std::string printed;
  for (const readme_program& example : programs) {
    ASSERT_NE(example.printed, "") << example.name;
    const std::string file = root + "/" + example.name;
    std::ofstream(file + ".cpp") << example.source;
    const auto build =
        shell(std::string(EFFECT_LIMIT_CXX) + " -std=c++20" + sanitize + " -I" + root +
              "/include " + file + ".cpp " + lib + "/libeffect-limit.a -lm -o " + file);
    ASSERT_EQ(build.exit_status, 0) << example.name << build.err;
    const auto use = run_program({file});
    EXPECT_EQ(use.out, example.printed) << example.name;
    EXPECT_EQ(use.exit_status, 0) << example.name;
    if (exists("/usr/bin/pkg-config")) {
      const auto with_flags = shell(
          "PKG_CONFIG_PATH=" + lib + "/pkgconfig; export PKG_CONFIG_PATH; " + EFFECT_LIMIT_CXX +
          " -std=c++20" + sanitize + " $(pkg-config --cflags effect-limit) " + file +
          ".cpp $(pkg-config --libs effect-limit) -o " + file + "_pc && " + file + "_pc");
      EXPECT_EQ(with_flags.exit_status, 0) << example.name << with_flags.err;
      EXPECT_EQ(with_flags.out, example.printed) << example.name;
    }
    if (example.name == "limits") {
      program = example.source;
      printed = example.printed;
    }
  }
  ASSERT_NE(program, "");

  // A CMake project finds the installed package and builds the same program,
  // as C++17 and as C++20.
  const std::string cmake_project = fenced_block(readme, "```cmake\n", 0);
  ASSERT_NE(cmake_project, "");
  std::ofstream(root + "/CMakeLists.txt") << cmake_project;
  std::ofstream(root + "/limits.cpp") << program;
  for (const std::string standard : {"17", "20"}) {
    const std::string tree = root + "/consumer-" + standard;
    const auto configured =
        run_program({EFFECT_LIMIT_CMAKE, "-S", root, "-B", tree, "-DCMAKE_PREFIX_PATH=" + root,
                     std::string("-DCMAKE_CXX_COMPILER=") + EFFECT_LIMIT_CXX,
                     "-DCMAKE_CXX_STANDARD=" + standard, "-DCMAKE_CXX_STANDARD_REQUIRED=ON",
                     "-DCMAKE_CXX_EXTENSIONS=OFF", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                     "-DCMAKE_CXX_FLAGS=" + sanitize, "-DCMAKE_EXE_LINKER_FLAGS=" + sanitize});
    ASSERT_EQ(configured.exit_status, 0) << configured.out << configured.err;
    const auto built = run_program({EFFECT_LIMIT_CMAKE, "--build", tree});
    ASSERT_EQ(built.exit_status, 0) << built.out << built.err;
    EXPECT_NE(read_file(tree + "/compile_commands.json").find("-std=c++" + standard),
              std::string::npos)
        << standard;
    const auto consumer = run_program({tree + "/limits"});
    EXPECT_EQ(consumer.out, printed) << standard;
    EXPECT_EQ(consumer.exit_status, 0) << standard;
  }

  // The manual page renders without a warning.
  const auto page =
      shell("MANWIDTH=80 man --warnings -l " + root + "/share/man/man1/effect-limit.1");
  EXPECT_EQ(page.exit_status, 0);
  EXPECT_EQ(page.err, "");
  for (const char* section :
       {"NAME", "SYNOPSIS", "OPTIONS", "REQUEST FORMAT", "OUTPUT", "THE DIALOGUE",
        "CONFIDENCE LEVELS", "INPUT", "ENVIRONMENT", "LINUX BEHAVIOUR", "METHOD AND ACCURACY",
        "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES"}) {
    EXPECT_NE(page.out.find(section), std::string::npos) << section;
  }
}

}  // namespace
