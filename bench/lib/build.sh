# Sourced by the benchmarks, from the checkout's root: the release build they
# all measure, the build that ships.
# qem_bench_build TARGET... -- sets $build (build-bench/, or
# $QEM_BENCH_BUILD_DIR) and brings those targets up to date first, so that no
# benchmark times a binary older than the tree, and every script configures
# the folder alike (a setting that differs would rebuild it between them).
qem_bench_build() {
  build=${QEM_BENCH_BUILD_DIR:-$PWD/build-bench}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEM_WARNINGS_AS_ERRORS=ON \
    -DQEM_BUILD_GUI=OFF >/dev/null
  cmake --build "$build" -j "${QEM_JOBS:-$(nproc)}" --target "$@" >/dev/null
}
