#!/bin/bash
# Runs a command under a virtual X server of its own (Xvfb), which picks a
# free display number itself (-displayfd): display tests run side by side,
# and two servers started at once never race for one number as
# `xvfb-run -a` can. The first argument is the screen, e.g. 1280x1024x24.
# The server ends with the command; the command's exit code is the result.
# It never resets (-noreset): by default Xvfb resets when its last client
# leaves and drops a client that connects meanwhile ("cannot open display"),
# and a test whose only clients are short-lived xdotool and zenity processes
# leaves it with none between them.
set -u
screen=$1
shift
log=$(mktemp) || exit 1
coproc XSERVER { exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>"$log"; }
server=$XSERVER_PID
display=
read -r -t 60 display <&"${XSERVER[0]}"
if [ -z "$display" ]; then
    echo "-- the virtual X server did not start:" >&2
    cat "$log" >&2
    kill "$server" 2>/dev/null
    rm -f "$log"
    exit 1
fi
DISPLAY=":$display" "$@"
code=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -f "$log"
exit "$code"
