#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin and runs every test: the normal build,
# an AddressSanitizer/UndefinedBehaviorSanitizer build, a ThreadSanitizer build and
# a bounded fuzz run. Window tests run on a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/deps.sh

jobs=$(nproc)
fuzz_seconds=${TAVROLIN_FUZZ_SECONDS:-60}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizer/tsan.supp"
export NO_AT_BRIDGE=1 GTK_A11Y=none

step() { printf '\n==== %s\n' "$*"; }

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; true; }
trap cleanup EXIT
start_display() {
  exec 3< <(true)
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number; read -r number <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$number"
}

configure_and_build() { # dir, cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

run_ctest() { # dir, ctest args...
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 "$@"
}

# The fuzzers run while the sanitizer builds' tests do; their faults are reported at the end.
start_fuzzers() {
  fuzz_pids=()
  for fuzzer in build-fuzz/tests/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    local name; name=$(basename "$fuzzer")
    local corpus="build-fuzz/corpus-$name"; mkdir -p "$corpus"
    local seeds="tests/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] || seeds=""
    (cd build-fuzz && "./tests/$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "../$corpus" ${seeds:+"../$seeds"} >"$name.log" 2>&1 \
      || { tail -50 "$name.log"; exit 1; }) &
    fuzz_pids+=($!)
  done
}

start_display

step "build and test"
configure_and_build build -DTAVROLIN_TESTS=ON -DTAVROLIN_BENCH=ON
# The other builds compile while the window tests, which run one at a time, leave cores free.
(
  configure_and_build build-asan -DCMAKE_CXX_COMPILER=clang++ -DTAVROLIN_SANITIZE=address,undefined
  configure_and_build build-tsan -DCMAKE_CXX_COMPILER=clang++ -DTAVROLIN_SANITIZE=thread
  configure_and_build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTAVROLIN_SANITIZE=address,undefined \
    -DTAVROLIN_FUZZ=ON -DTAVROLIN_TESTS=OFF -DTAVROLIN_CORE_ONLY=ON
) >build-sanitizers.log 2>&1 &
sanitizer_builds=$!
run_ctest build
wait "$sanitizer_builds" || { tail -80 build-sanitizers.log; echo "sanitizer builds failed"; exit 1; }

step "fuzzing (${fuzz_seconds}s per target), alongside the sanitizer builds' tests"
start_fuzzers

step "AddressSanitizer + UndefinedBehaviorSanitizer"
run_ctest build-asan

step "ThreadSanitizer"
run_ctest build-tsan -L core
# The port commands end to end: command thread, receive thread and windows together.
run_ctest build-tsan -R '^CaptureRunTest'

step "fuzzing results"
status=0
for pid in "${fuzz_pids[@]}"; do wait "$pid" || status=1; done
[ $status -eq 0 ] || { echo "fuzzing found a fault"; exit 1; }
echo "fuzzing: no fault found"
