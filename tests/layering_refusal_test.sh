#!/usr/bin/env bash
# scripts/check-layering on small made-up trees: the allowed edges pass, and
# each edge outside the list fails with its file and line named.
#
# Usage: tests/layering_refusal_test.sh CHECK_LAYERING
set -euo pipefail

check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# A tree with one include of each allowed edge, plus includes that are not
# edges (a folder's own header, test support, the standard library); the
# benchmarks and fuzz targets beside src/ reach internal headers as tests do.
make_allowed_tree() {
  rm -rf "$tree/src" "$tree/bench" "$tree/fuzz"
  local folder
  for folder in platform limit exact analysis runtime library console dialogue command_line python; do
    mkdir -p "$tree/src/$folder"
    echo '#pragma once' >"$tree/src/$folder/x.hpp"
  done
  printf '#include "command_line/x.hpp"\n#include "dialogue/x.hpp"\n#include "console/x.hpp"\n#include "runtime/x.hpp"\n#include "platform/x.hpp"\n' >"$tree/src/main.cpp"
  printf '#include "console/x.hpp"\n#include "runtime/x.hpp"\n#include "library/x.hpp"\n' >"$tree/src/dialogue/a.cpp"
  printf '#include "effect-limit/limit.hpp"\n#include "support/child_process.hpp"\n#include <vector>\n' >"$tree/src/command_line/a.cpp"
  printf '#include <effect-limit/limit.hpp>\n#include <pybind11/pybind11.h>\n' >"$tree/src/python/a.cpp"
  printf '#include "effect-limit/limit.hpp"\n#include "limit/x.hpp"\n#include "exact/x.hpp"\n#include "analysis/x.hpp"\n' >"$tree/src/library/a.cpp"
  printf '#include "exact/x.hpp"\n' >"$tree/src/analysis/a.cpp"
  printf '#include "runtime/x.hpp"\n#include "platform/x.hpp"\n' >"$tree/src/console/a.cpp"
  printf '#include "platform/x.hpp"\n' >"$tree/src/runtime/a.cpp"
  printf '#include "limit/x.hpp"\n#include <cmath>\n' >"$tree/src/limit/a.cpp"
  mkdir -p "$tree/bench" "$tree/fuzz/reference"
  printf '#include "limit/x.hpp"\n#include "command_line/x.hpp"\n#include "effect-limit/limit.hpp"\n' >"$tree/bench/a.cpp"
  printf '#include "console/x.hpp"\n#include "reference/x.hpp"\n' >"$tree/fuzz/a.cpp"
  printf '#include "analysis/x.hpp"\n' >"$tree/fuzz/reference/b.cpp"
}

expect() {
  local what=$1 status=$2 message=$3 actual_status=0 actual_message
  actual_message=$("$check" "$tree/src" 2>&1 >/dev/null) || actual_status=$?
  if [ "$actual_status" != "$status" ] || [ "$actual_message" != "$message" ]; then
    echo "FAIL: $what: status $actual_status (expected $status), message:" >&2
    echo "$actual_message" >&2
    echo "expected:" >&2
    echo "$message" >&2
    failures=$((failures + 1))
  fi
}

make_allowed_tree
expect "every allowed edge" 0 ""

# Each case: the including file, the include line, and the edge named.
while IFS='|' read -r file include edge; do
  make_allowed_tree
  mkdir -p "$(dirname "$tree/src/$file")"
  printf '// one line before\n%s\n' "$include" >>"$tree/src/$file"
  line=$(wc -l <"$tree/src/$file")
  expect "$edge" 1 "layering: $file:$line: $edge, which is not an allowed edge"
done <<'CASES'
command_line/b.cpp|#include "runtime/x.hpp"|command_line includes runtime
command_line/b.hpp|#include "console/x.hpp"|command_line includes console
command_line/a.cpp|#include "library/x.hpp"|command_line includes library
python/a.cpp|#include "limit/x.hpp"|python includes limit
dialogue/a.cpp|#include "limit/x.hpp"|dialogue includes limit
dialogue/a.cpp|#include "effect-limit/limit.hpp"|dialogue includes effect-limit
library/a.cpp|#include "runtime/x.hpp"|library includes runtime
limit/a.cpp|#include "exact/x.hpp"|limit includes exact
exact/a.cpp|#include <limit/x.hpp>|exact includes limit
analysis/a.cpp|#include "limit/x.hpp"|analysis includes limit
analysis/b.hpp|#include "library/x.hpp"|analysis includes library
analysis/a.cpp|#include <effect-limit/analysis.hpp>|analysis includes effect-limit
python/b.cpp|#include "analysis/x.hpp"|python includes analysis
python/a.cpp|#include "library/x.hpp"|python includes library
library/a.cpp|#include "command_line/x.hpp"|library includes command_line
exact/a.cpp|#include "analysis/x.hpp"|exact includes analysis
platform/a.cpp|#  include "runtime/x.hpp"|platform includes runtime
runtime/a.cpp|#include "console/x.hpp"|runtime includes console
console/a.cpp|#include "dialogue/x.hpp"|console includes dialogue
start_up.cpp|#include "library/x.hpp"|top includes library
newfolder/a.cpp|#include "platform/x.hpp"|newfolder includes platform
CASES

exit $((failures > 0))
