#!/usr/bin/env bash
# Installs a build into a new prefix and uses it as a host would: checks that
# the prefix holds the shared library with its SONAME, stripped, with its
# debug file under lib/debug that gdb finds (a build with debug information),
# the C headers with the list of Java natives, the pkg-config file and the
# CMake package and nothing else, builds the C example of examples/ against
# it once through pkg-config and once through find_package, and the Java
# example with its classes of natives, each of them found in the installed
# list, and runs them on files of tests/data, reading what they wrote with
# qpdf.
#
# Usage: check-install.sh BUILD_DIR (a configured and built build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
version=$(sed -n 's/^project(CalvorinGantrel VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
major=${version%%.*}
headers=$(cd native/c_api/include && ls calvorin_gantrel_c*.h | sed 's#^#include/#')
library=$prefix/lib/libCalvorin_Gantrel.so.$version
build_id=$(readelf --notes "$library" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
[ -n "$build_id" ] || { echo "check-install: the library has no build ID" >&2; exit 1; }
debug_file=lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
expected="$headers
include/calvorin_gantrel_java_natives.txt
lib/cmake/CalvorinGantrel/CalvorinGantrelConfig.cmake
lib/cmake/CalvorinGantrel/CalvorinGantrelConfigVersion.cmake
lib/cmake/CalvorinGantrel/CalvorinGantrelTargets-relwithdebinfo.cmake
lib/cmake/CalvorinGantrel/CalvorinGantrelTargets.cmake
$debug_file
lib/libCalvorin_Gantrel.so
lib/libCalvorin_Gantrel.so.$major
lib/libCalvorin_Gantrel.so.$version
lib/pkgconfig/calvorin-gantrel.pc"
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's#^\./##' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "check-install: the prefix holds other files than expected:" >&2
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  exit 1
fi
soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libCalvorin_Gantrel.so.$major" ] || { echo "check-install: SONAME '$soname'" >&2; exit 1; }
[ "$(readlink "$prefix/lib/libCalvorin_Gantrel.so")" = "libCalvorin_Gantrel.so.$major" ] ||
  { echo "check-install: the unversioned link does not lead to the SONAME" >&2; exit 1; }
echo "check-install: $(echo "$installed" | wc -l) files, SONAME $soname"

# The library is stripped (unstripped it is over ten times the size), and
# gdb reads the types and lines of its code from the debug file alone.
size=$(stat -c %s "$library")
limit=$((16 * 1024 * 1024))
[ "$size" -le $limit ] || { echo "check-install: the library has $size bytes, over $limit" >&2; exit 1; }
! readelf --section-headers "$library" | grep -q '\.debug_' ||
  { echo "check-install: the library keeps debug sections" >&2; exit 1; }
readelf --string-dump=.gnu_debuglink "$library" | grep -q "${build_id:2}\.debug" ||
  { echo "check-install: the library's debug link does not name its debug file" >&2; exit 1; }
gdb_answer=$(gdb -batch -nx -ex "set debug-file-directory $prefix/lib/debug" -ex "file $library" \
  -ex 'info line Qlx_Initialize' -ex 'ptype struct TQlxPdf_Document' 2>&1)
grep -q '^Line [0-9]* of ".*\.cpp"' <<<"$gdb_answer" && grep -q 'GetOutputDocument' <<<"$gdb_answer" ||
  { echo "check-install: gdb finds no debug information for the library:" >&2; echo "$gdb_answer" >&2; exit 1; }
echo "check-install: the library has $size bytes, gdb reads its debug file ($(stat -c %s "$prefix/$debug_file") bytes)"

# The two ways the README gives a host.
cc -std=c99 -Wall -Wextra -pedantic -Werror examples/encrypted_copy.c -o "$work/with-pkg-config" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs calvorin-gantrel)
cmake -S examples -B "$work/with-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-cmake" >/dev/null

# Runs example on the file: its pages printed as qpdf counts them, and a
# copy written that opens with each password only and holds the pages and
# the blank pages. Any failure of the example fails the check, a refused
# page copy ("... not supported (code 1)") included.
run() {
  local example=$1 input=$2 blank=3 output=$work/copy.pdf
  local pages status=0
  pages=$(qpdf --show-npages "$input")
  LD_LIBRARY_PATH="$prefix/lib" "$example" "$input" "$output" "user pw" "owner pw" $blank \
    >"$work/out.txt" 2>"$work/err.txt" || status=$?
  [ $status -eq 0 ] ||
    { echo "$input: status $status" >&2; cat "$work/err.txt" >&2; exit 1; }
  grep -qx "pages: $pages" "$work/out.txt" || { echo "$input: page count" >&2; cat "$work/out.txt" >&2; exit 1; }
  [ "$(grep -c '^page [0-9]*: [0-9.]* x [0-9.]*$' "$work/out.txt")" -eq "$pages" ] ||
    { echo "$input: page sizes" >&2; exit 1; }
  qpdf --requires-password "$output" || { echo "$input: the copy is not encrypted" >&2; exit 1; }
  for password in "user pw" "owner pw"; do
    qpdf --check --password="$password" "$output" >/dev/null
    [ "$(qpdf --show-npages --password="$password" "$output")" -eq $((pages + blank)) ] ||
      { echo "$input: pages of the copy" >&2; exit 1; }
  done
  ! qpdf --check --password=wrong "$output" >/dev/null 2>&1 || { echo "$input: opens without password" >&2; exit 1; }
  # A document created without conformance takes the version of the pages
  # it copies first: a PDF 2.0 file's copy says 2.0 in its header or its
  # catalog's /Version.
  # (Through a file: grep -q leaves the pipe early, which pipefail counts
  # as qpdf's failure.)
  if [ "$(head -c 8 "$input")" = "%PDF-2.0" ]; then
    qpdf --password="user pw" --decrypt --qdf "$output" "$work/plain.pdf"
    grep -aqE '^%PDF-2\.0|/Version /2\.0' "$work/plain.pdf" ||
      { echo "$input: the copy is not a PDF 2.0 file" >&2; exit 1; }
  fi
  echo "check-install: $(basename "$example") on $input: $pages pages, copy of $((pages + blank))"
}
# The Java example as the README's Java section has a host start: its own
# classes declaring the natives it calls, each declared as the installed
# list gives it, and the library loaded from the prefix.
javac -d "$work/java" $(find examples/java -name '*.java')
natives=$prefix/include/calvorin_gantrel_java_natives.txt
declared=0
while read -r class; do
  while read -r method mode signature; do
    grep -qP "^\Q$class\E\t\Q$method\E\t$mode\t\Q$signature\E\t" "$natives" ||
      { echo "check-install: $class.$method, $mode $signature, is not in the installed list" >&2; exit 1; }
    declared=$((declared + 1))
  done < <(javap -s -p -cp "$work/java" "$class" | awk '/ native / {
    mode = / static / ? "static" : "instance"; sub(/\(.*/, ""); n = split($0, w, " ")
    method = w[n]; getline; print method, mode, $2 }')
done < <(cd "$work/java" && find com -name '*.class' | sed 's#\.class$##; s#/#.#g')
[ $declared -gt 0 ] || { echo "check-install: the Java example declares no natives" >&2; exit 1; }
echo "check-install: the Java example's $declared natives are in the installed list"
# The content streams of the file's pages, as qpdf lists them.
content_streams() {
  qpdf --show-pages "$1" | grep -c '^    [0-9]* [0-9]* R$' || true
}
for input in tests/data/capi/boxes.pdf tests/data/compliance/plain-2.0.pdf; do
  pages=$(qpdf --show-npages "$input")
  java -Xcheck:jni -Djava.library.path="$prefix/lib" -cp "$work/java" CopyPages "$input" "$work/java-copy.pdf" \
    >"$work/out.txt" 2>"$work/err.txt" || { echo "$input: the Java example failed" >&2; cat "$work/err.txt" >&2; exit 1; }
  grep -qx "pages: $pages" "$work/out.txt" && grep -qx "copied: $pages" "$work/out.txt" ||
    { echo "$input: the Java example's page counts" >&2; cat "$work/out.txt" >&2; exit 1; }
  qpdf --check "$work/java-copy.pdf" >/dev/null
  [ "$(qpdf --show-npages "$work/java-copy.pdf")" -eq "$pages" ] ||
    { echo "$input: pages of the Java example's copy" >&2; exit 1; }
  # The pages come with their content: as many content streams, and the
  # copy renders as the input does.
  [ "$(content_streams "$input")" -eq "$(content_streams "$work/java-copy.pdf")" ] ||
    { echo "$input: the Java example's copy lost content streams" >&2; exit 1; }
  [ "$(pdftoppm -r 20 -gray "$input" | md5sum)" = "$(pdftoppm -r 20 -gray "$work/java-copy.pdf" | md5sum)" ] ||
    { echo "$input: the Java example's copy renders otherwise" >&2; exit 1; }
  echo "check-install: CopyPages on $input: $pages pages copied"
done

for example in "$work/with-pkg-config" "$work/with-cmake/encrypted_copy"; do
  run "$example" tests/data/capi/boxes.pdf
  run "$example" tests/data/compliance/gs-pdfa2.pdf
  run "$example" tests/data/compliance/plain-2.0.pdf
done
