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
# The toolkit's libraries are not instrumented: what the sanitizer's wrappers see them do is
# ignored, their locks still count. A suppression by library would hide our own races too, since
# every event handler and every thread of ours runs below a frame of theirs.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/tests/sanitizer/tsan.supp"
export NO_AT_BRIDGE=1 GTK_A11Y=none

exec 3< <(true) # the displays report their numbers through this descriptor
step() { printf '\n==== %s\n' "$*"; }

xvfb_pids=()
cleanup() { for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; done; true; }
trap cleanup EXIT
new_display() { # starts a private display and sets display_number
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pids+=($!)
  local number; read -r number <"$fifo"; rm -f "$fifo"
  display_number=$number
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

# Each display has its own pointer and focus, so window tests run one at a time on each.
new_display; export DISPLAY=":$display_number"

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

# The sanitizer builds' window tests run side by side, each stream on a display of its own;
# their output is printed when all have ended.
start_stream() { # title, command
  new_display
  ( export DISPLAY=":$display_number"; "$2" ) >"stream-$2.log" 2>&1 &
  stream_pids+=($!); stream_titles+=("$1"); stream_logs+=("stream-$2.log")
}
# ctest lists a build's tests the first time it runs after a build; two runs that list at once
# would write the same list.
list_tests() { ctest --test-dir "$1" -N >/dev/null; }
asan_windows_odd() { run_ctest build-asan -L gui -I 1,,2; }
asan_windows_even() { run_ctest build-asan -L gui -I 2,,2; }
# The port commands end to end: command thread, receive thread and windows together.
tsan_port_commands() { run_ctest build-tsan -R '^CaptureRunTest'; }

step "fuzzing (${fuzz_seconds}s per target), alongside the sanitizer builds' tests"
start_fuzzers
list_tests build-asan
list_tests build-tsan

step "AddressSanitizer + UndefinedBehaviorSanitizer, and ThreadSanitizer: core tests"
run_ctest build-asan -L core
run_ctest build-tsan -L core

stream_pids=(); stream_titles=(); stream_logs=()
start_stream "AddressSanitizer + UndefinedBehaviorSanitizer: window tests, odd half" asan_windows_odd
start_stream "AddressSanitizer + UndefinedBehaviorSanitizer: window tests, even half" asan_windows_even
start_stream "ThreadSanitizer: port commands" tsan_port_commands

status=0
for i in "${!stream_pids[@]}"; do
  stream_status=0; wait "${stream_pids[$i]}" || stream_status=1
  step "${stream_titles[$i]}"
  cat "${stream_logs[$i]}"
  [ $stream_status -eq 0 ] || { echo "${stream_titles[$i]}: failed"; status=1; }
done

step "fuzzing results"
for pid in "${fuzz_pids[@]}"; do wait "$pid" || { echo "fuzzing found a fault"; status=1; }; done
[ $status -eq 0 ] && echo "fuzzing: no fault found, sanitizer tests passed"
exit $status
