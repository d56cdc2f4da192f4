#!/usr/bin/env bash
# Installs what is missing (both package lists), checks the C++ files'
# format, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# lints the QML, builds the optimised program, and runs every test.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar.sh" testar
# Before building: a file off the .clang-format fails the run at once.
bash "$raiz/scripts/formato.sh"
build="${PRAVEX_BUILD_TESTE:-$raiz/build/teste}"
# Line tables only (-g1), compressed: the sanitisers' reports still name file
# and line, and the test build stays a few GB instead of ten, which a CI
# machine's disk may not have.
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -gz" -DCMAKE_EXE_LINKER_FLAGS="-Wl,--compress-debug-sections=zlib" \
  -DPRAVEX_SANITIZAR=ON -DPRAVEX_WERROR=ON >/dev/null
cmake --build "$build" -j "${PRAVEX_JOBS:-$(nproc)}"
# qmllint over ui/: ui/.qmllint.ini says which findings fail the step. Only
# those are shown; the full output (the unqualified reads it lists as info
# included) stays in the build folder.
if ! cmake --build "$build" --target pravex_ui_qmllint >"$build/qmllint.txt" 2>&1; then
  grep -A2 -E '^(Warning|Error)' "$build/qmllint.txt" >&2 || cat "$build/qmllint.txt" >&2
  echo "qmllint: a marcação de ui/ tem avisos (a saída inteira está em $build/qmllint.txt)" >&2
  exit 1
fi
# The optimised build is warning-free too: the optimiser's own warnings
# (uninitialised uses, bounds) only show there. A full run builds every
# target so (tests and benchmarks included); a run that picks tests, the
# program alone.
release="${PRAVEX_BUILD_RELEASE:-$raiz/build/release}"
cmake -S "$raiz" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVEX_WERROR=ON \
  -DPRAVEX_TESTES=ON -DPRAVEX_DESEMPENHO=ON >/dev/null
if [ $# -eq 0 ]; then
  cmake --build "$release" -j "${PRAVEX_JOBS:-$(nproc)}"
else
  cmake --build "$release" -j "${PRAVEX_JOBS:-$(nproc)}" --target pravex
fi
# clang-tidy's fault-finding checks (.clang-tidy) over the program's own
# sources, as the test build compiles them; a full run only, as it takes
# minutes and ccache does not help it. scripts/tidy.sh runs it by hand.
if [ $# -eq 0 ]; then
  bash "$raiz/scripts/tidy.sh" "$build"
fi
# Fuzzing, a step of its own: every libFuzzer target of testes/fuzz, built by
# clang, a fixed number of runs over its committed seeds. Only a full run
# does it (arguments pick ctest's tests); scripts/fuzz.sh --minutos N runs
# them longer by hand. It runs before the tests so that ctest's summary
# closes the output.
if [ $# -eq 0 ]; then
  bash "$raiz/scripts/fuzz.sh" --execucoes "${PRAVEX_FUZZ_EXECUCOES:-20000}"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "${PRAVEX_JOBS:-$(nproc)}" --timeout 600 "$@"

