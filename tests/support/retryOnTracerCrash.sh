#!/bin/bash
# Runs a test program; when the leak checker's own thread-stopping tracer
# crashed at its exit ("Tracer caught signal", a fault of the checker with
# Mesa's and SDL's threads, not a leak and not a failed test), runs it once
# more. Any other failure, and a second crash, is the result as it stands.
log=$(mktemp) || exec "$@"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
code=${PIPESTATUS[0]}
if [ "$code" -ne 0 ] && grep -q "^Tracer caught signal" "$log" &&
    grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
    echo "-- the leak checker's tracer crashed at exit; running the test again"
    rm -f "$log"
    trap - EXIT
    exec "$@"
fi
exit "$code"
