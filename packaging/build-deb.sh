#!/bin/bash
# Builds Vantrel's Debian package: a Release tree of its own, compiled with Debian's hardening
# flags, packed by CPack, the package moved to OUT_DIR. Prints the package's path last.
#
#   packaging/build-deb.sh BUILD_DIR OUT_DIR [CMAKE_OPTION...]
#
# CMAKE_OPTIONs come after the defaults, so they can override them; a second architecture
# passes its toolchain file here and gets the same package for its machines. JOBS=N in the
# environment compiles N files at a time (default: one for each CPU).
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR [CMAKE_OPTION...]" >&2
    exit 2
fi
build_dir=$1
out_dir=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# What Debian's own packages are built with (stack protector, fortify, full RELRO); the prefix
# map keeps the build folder's path out of the binaries.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The programs are stripped, so debug information would only slow the build.
export DEB_CXXFLAGS_MAINT_STRIP=-g
flags() { (cd "$source_dir" && dpkg-buildflags --get "$1"); }
cxx_flags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ld_flags=$(flags LDFLAGS)

cmake -S "$source_dir" -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxx_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ld_flags" \
    -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF \
    "$@"
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"

rm -f "$build_dir"/vantrel_*.deb
(cd "$build_dir" && cpack -G DEB) | tee "$build_dir/cpack.log"
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$build_dir/cpack.log")
if [ ! -f "$deb" ]; then
    echo "$0: CPack wrote no package (see $build_dir/cpack.log)" >&2
    exit 1
fi

# An older version's package of the same architecture would make ./vantrel_*.deb ambiguous.
mkdir -p "$out_dir"
name=$(basename "$deb")
arch=${name##*_}
for old in "$out_dir"/vantrel_*_"$arch"; do
    if [ -e "$old" ] && [ "$(basename "$old")" != "$name" ]; then rm -f "$old"; fi
done
if [ "$(cd "$(dirname "$deb")" && pwd)" != "$(cd "$out_dir" && pwd)" ]; then
    mv -f "$deb" "$out_dir/"
fi
echo "$(cd "$out_dir" && pwd)/$name"
