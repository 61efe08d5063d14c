#!/bin/bash
# The display tests' own X server must not reset when its last client
# leaves: a test whose clients are short-lived processes (xdotool, zenity)
# leaves it with none between them, and a resetting server drops a client
# that connects while it resets. A property set on the root window by one
# client is read back by the next: a reset between them would clear it.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Without the programs there is nothing to check: 77 tells ctest it skipped.
for missing in xprop Xvfb; do
    command -v "$missing" >/dev/null || { echo "no $missing: skipped"; exit 77; }
done
status=0
for round in 1 2 3; do
    out=$("$here/ownXServer.sh" 320x240x24 bash -c '
        xprop -root -f PLENVUE_PROBE 8s -set PLENVUE_PROBE kept || exit 2
        sleep 0.5
        xprop -root PLENVUE_PROBE' 2>&1)
    if [[ $out != *'PLENVUE_PROBE(STRING) = "kept"'* ]]; then
        echo "round $round: the server lost the root window's property between two clients:"
        echo "$out"
        status=1
    fi
done
exit $status
