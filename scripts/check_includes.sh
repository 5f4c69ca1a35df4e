#!/bin/bash
# SDL is included only in platform/sdl/ (and in the benchmarks and the platform
# tests that compare with it on purpose; other tests drive it through
# platform/sdl/sdl_drive.h), emscripten only in platform/web/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lines of the C++ sources outside the given paths that include <$1...>.
includes_of() {
    local header=$1
    shift
    git grep --untracked -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<$header" -- '*.cpp' '*.h' \
        ':!build*/' "${@/#/:!}" || true
}

found=$(
    includes_of SDL platform/sdl/ bench/blit_bench.cpp bench/present_bench.cpp tests/platform_test.cpp
    includes_of emscripten platform/web/
)
if [ -n "$found" ]; then
    echo "SDL oder emscripten außerhalb ihres Backends eingebunden:" >&2
    echo "$found" >&2
    exit 1
fi
