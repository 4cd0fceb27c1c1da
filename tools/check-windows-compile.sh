#!/usr/bin/env bash
# Keeps the product portable to Windows: compiles (without linking) every
# source in songdata/ settings/ fetch/ ui/ app/ with the MinGW-w64 cross compiler
# against Qt's headers, so a POSIX call that Windows lacks fails here and not
# on a user's machine. MinGW ships a few POSIX headers that MSVC does not
# (unistd.h, dirent.h, pthread.h, ...); a shim directory makes those an error
# too, and a scan catches the POSIX names MinGW declares in its C headers.
# Code that guards a POSIX fast path with #ifndef Q_OS_WIN passes, since the
# preprocessor sees a Windows target.
#
#   tools/check-windows-compile.sh              check the product sources
#   tools/check-windows-compile.sh --self-test  show that the check bites
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

# Files that may still fail while their POSIX calls are being replaced.
allowed=()

posix_headers=(unistd.h dirent.h sched.h semaphore.h strings.h libgen.h utime.h
               sys/time.h sys/param.h sys/file.h)
# POSIX names that MinGW declares in its C headers but MSVC does not.
posix_names='strcasecmp|strncasecmp|strtok_r|mkstemp|popen|pclose|pthread_[a-z_]+'

# The POSIX thread model, as in Qt's own MinGW builds: its <thread> is what
# MSVC's standard library offers too. That <thread> includes <pthread.h>
# itself, so product code including it is caught by a scan, not the shim.
compiler=x86_64-w64-mingw32-g++-posix

make_shim() {
    local dir=$1 header
    for header in "${posix_headers[@]}"; do
        mkdir -p "$dir/$(dirname "$header")"
        printf '#error "<%s> is POSIX-only: Windows compilers other than MinGW lack it"\n' \
            "$header" >"$dir/$header"
    done
}

# Prints the problems of one source file; silent when it is portable.
problems_of() {
    local shim=$1 qt=$2 file=$3 out
    if ! out=$("$compiler" -std=c++17 -fsyntax-only -I "$shim" -I . \
        -I "$qt" -I "$qt/QtCore" -I "$qt/QtGui" -I "$qt/QtWidgets" -I "$qt/QtNetwork" \
        -DUNICODE -D_UNICODE -DQT_NO_KEYWORDS -DTORVIN_VERSION='"0"' "$file" 2>&1); then
        printf '%s\n' "$out" | grep 'error' || printf '%s\n' "${out:-the compiler failed}" | head -n 3
    fi
    grep -nE "(^|[^[:alnum:]_.>])($posix_names)[[:space:]]*\(" "$file" |
        sed "s|^|$file:|; s|\$|  (POSIX-only call)|" || true
    grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<pthread\.h>' "$file" |
        sed "s|^|$file:|; s|\$|  (POSIX-only header)|" || true
}

is_allowed() {
    local file=$1 entry
    for entry in "${allowed[@]}"; do
        [ "$file" = "$entry" ] && return 0
    done
    return 1
}

# Checks the given files, several at a time; returns non-zero when one that is
# not allowed fails.
check_files() {
    local qt work file report index=0 failed=0
    qt=$(qmake6 -query QT_INSTALL_HEADERS)
    work=$(mktemp -d)
    make_shim "$work/shim"
    for file in "$@"; do
        problems_of "$work/shim" "$qt" "$file" >"$work/report.$index" &
        index=$((index + 1))
        if [ $((index % 8)) -eq 0 ]; then wait; fi
    done
    wait
    index=0
    for file in "$@"; do
        report=$(cat "$work/report.$index")
        index=$((index + 1))
        if [ -z "$report" ]; then
            is_allowed "$file" && echo "portable now, drop it from the allow-list: $file"
            continue
        fi
        if is_allowed "$file"; then
            echo "allowed for now: $file"
            printf '%s\n' "$report" | head -n 3 | sed 's/^/    /'
        else
            echo "not portable to Windows: $file"
            printf '%s\n' "$report" | head -n 10 | sed 's/^/    /'
            failed=1
        fi
    done
    rm -rf "$work"
    return "$failed"
}

product_sources() {
    git ls-files 'songdata/*.cpp' 'settings/*.cpp' 'fetch/*.cpp' 'ui/*.cpp' 'app/*.cpp'
}

# Each fixture holds one kind of POSIX use; the check must reject every one
# and accept the guarded and the portable ones.
self_test() {
    local dir
    dir=$(mktemp -d)
    printf '#include <unistd.h>\nint f(int fd) { return fsync(fd); }\n' >"$dir/shipped_header.cpp"
    printf '#include <clocale>\n#include <cstdlib>\ndouble f(const char* s) { return strtod_l(s, nullptr, newlocale(LC_ALL_MASK, "C", nullptr)); }\n' >"$dir/locale_call.cpp"
    printf '#include <cstring>\nint f(const char* a, const char* b) { return strcasecmp(a, b); }\n' >"$dir/declared_name.cpp"
    printf '#include <sys/mman.h>\nvoid* f() { return nullptr; }\n' >"$dir/missing_header.cpp"
    printf '#include <pthread.h>\nint f() { return 0; }\n' >"$dir/thread_header.cpp"
    printf '#include <thread>\nvoid f() { std::thread([] {}).join(); }\n' >"$dir/standard_thread.cpp"
    printf '#include <QtGlobal>\n#ifndef Q_OS_WIN\n#include <unistd.h>\n#endif\n#include <QString>\nint f() { return QString().size(); }\n' >"$dir/guarded.cpp"
    local file status=0
    for file in shipped_header locale_call declared_name missing_header thread_header; do
        if check_files "$dir/$file.cpp" >/dev/null; then
            echo "self-test: $file.cpp was not caught"
            status=1
        fi
    done
    for file in guarded standard_thread; do
        if ! check_files "$dir/$file.cpp"; then
            echo "self-test: $file.cpp was rejected"
            status=1
        fi
    done
    rm -rf "$dir"
    [ "$status" -eq 0 ] && echo "self-test: every POSIX use caught, guarded code passes"
    return "$status"
}

torvin_install_missing g++-mingw-w64-x86-64-posix
if [ "${1:-}" = "--self-test" ]; then
    self_test
else
    mapfile -t sources < <(product_sources)
    check_files "${sources[@]}"
    echo "Windows compile check passed: ${#sources[@]} product sources"
fi
