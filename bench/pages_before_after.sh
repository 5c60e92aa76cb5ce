#!/usr/bin/env bash
# The prepared pages of the reports, built by the program at a git revision and by the tree as it
# stands, compared byte for byte: every page set the documents' tests show (app_tests'
# DocumentsGuiTest and GeneratedDocumentsTest: every template the program prints, over the
# longest values and over generated employees) and every report of bench_report (the staff
# list, the query builder's list of 1,000 and 10,000 rows, the list templates over 2,000 rows
# and 200 personal cards).
#
#   bench/pages_before_after.sh <revision> [work folder]
#
# The revision's sources are taken with git archive into <work folder>/src (build-pages by
# default, beside the tree), with this tree's benchmark of the reports and the tests' hook that
# keeps the pages laid over them; both are built in Release (old/ and new/ in the work folder,
# kept for the next run) and their pages written to pages-old/ and pages-new/. Exits non-zero
# when any file differs.
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:?usage: bench/pages_before_after.sh <revision> [work folder]}
work=$(realpath -m "${2:-build-pages}")
mkdir -p "$work"
rm -rf "$work/src" "$work/pages-old" "$work/pages-new"
mkdir -p "$work/src"
git archive "$rev" | tar -x -C "$work/src"
for f in app/tests/ReportPages.h bench/app_reports.cpp bench/AppReports.h bench/bench_report.cpp \
  bench/CMakeLists.txt; do
  cp "$f" "$work/src/$f"
done

build() { # <source> <build folder>
  [ -f "$2/build.ninja" ] ||
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKADRION_BENCH=ON >/dev/null
  cmake --build "$2" --parallel "$(nproc)" --target app_tests bench_report templates
}
build "$work/src" "$work/old"
build . "$work/new"

export QT_QPA_PLATFORM=offscreen
for side in old new; do
  pages=$work/pages-$side
  (cd "$work/$side/app" &&
    KADRION_PAGES_DIR=$pages ./app_tests --gtest_filter='DocumentsGuiTest.*:GeneratedDocumentsTest.*' \
      >"$work/tests-$side.log" 2>&1) || echo "app_tests ($side) failed: see $work/tests-$side.log"
  KADRION_BENCH_PAGES=$pages "$work/$side/bench/bench_report" --benchmark_filter=NONE \
    >"$work/bench-$side.log" 2>&1 || true
done
echo "old: $(ls "$work/pages-old" | wc -l) files, new: $(ls "$work/pages-new" | wc -l) files"
diff -r -q "$work/pages-old" "$work/pages-new" && echo "the same bytes"
