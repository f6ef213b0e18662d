#!/bin/sh
# Runs a test program against a private Xvfb server; exits 77 (skipped) when Xvfb is missing.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "skipped: Xvfb is not installed (scripts/install-deps installs xvfb)"
    exit 77
fi
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
# Xvfb writes the display number it chose once it accepts clients.
tries=0
while [ ! -s "$dir/display" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:"
    cat "$dir/log"
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
fi
display=":$(cat "$dir/display")"
# Under LeakSanitizer, what the system libraries behind SDL keep for the process is not ours.
suppressions="$(dirname "$0")/lsan.supp"
DISPLAY="$display" QURELLO_HEADLESS= LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
