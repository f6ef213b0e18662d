#!/bin/sh
# Fails when an engine source outside platform/ includes an operating-system or backend header.
cd "$1" || exit 2
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](windows\.h|unistd\.h|pthread\.h|dlfcn\.h|iconv\.h|signal\.h|fcntl\.h|dirent\.h|poll\.h|semaphore\.h|termios\.h|ffi\.h|execinfo\.h|ucontext\.h|cpuid\.h|link\.h|netdb\.h|sys/|netinet/|arpa/|SDL|ft2build\.h|freetype/|fontconfig/|curl/|fluidsynth|png\.h|jpeglib\.h|gif_lib\.h)'
hits=$(find . -path ./platform -prune -o -path ./tests -prune -o -path ./bench -prune -o -path './build*' -prune -o \
       -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print | xargs grep -n -E "$pattern" 2>/dev/null)
if [ -n "$hits" ]; then
    echo "operating-system headers outside platform/:"
    echo "$hits"
    exit 1
fi
exit 0
