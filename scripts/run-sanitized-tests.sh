#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang) in build-asan/
# and runs all Linux tests under a virtual X display. Extra arguments go to ctest, for example:
#   scripts/run-sanitized-tests.sh -R test_settings
# Every program a test starts (Tavrix, Updater, refserver, nfsw.exe) is sanitized too; its
# reports go to build-asan/sanitizer-reports/, so a finding in a child process whose output a
# test swallows still fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/install-deps.sh

sanitizers=address,undefined
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=$sanitizers -fno-sanitize-recover=$sanitizers -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$sanitizers"
cmake --build build-asan -j"$(nproc)"

reports=$top/build-asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# Leak detection is off: the main window makes LocalData, ServerData and AccountClient without
# a parent to live until the process ends (closing the window ends it with exit(0)), and libdbus,
# fontconfig and the X libraries keep allocations until exit, so every window test and every
# launcher run reports leaks that are no fault.
# A quarantine of 32 MB (not 256) still catches the use of recently freed memory and keeps a
# sanitized program's resident memory within twice a normal build's, which the tests' memory
# bounds allow for (tests/support/memorybound.h).
export ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=32:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/report"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/report"

status=0
(cd build-asan && xvfb-run -a -s "-screen 0 1280x800x24 -noreset" ctest --output-on-failure -j"$(nproc)" "$@") || status=$?

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
    for report in $found; do
        echo "=== $report"
        cat "$report"
    done
    echo "Sanitizer findings: $(echo "$found" | wc -l) report(s) in $reports"
    [ "$status" -eq 0 ] && status=1
fi
exit "$status"
