#!/bin/bash
# ctest marks a suite skipped when its output holds "[ ALL SKIPPED ]", and
# a skipped test never fails a run: the shared main must print that line
# only when every test that ran skipped and none failed.
probe=$1
status=0
check() { # filter, expected exit code (0 or 1), expected marker (yes or no)
    out=$("$probe" --gtest_filter="$1" 2>&1)
    code=$?
    [[ $code -ne 0 ]] && code=1
    marker=no
    [[ $out == *"[ ALL SKIPPED ]"* ]] && marker=yes
    if [[ $code != "$2" || $marker != "$3" ]]; then
        echo "filter $1: exit $code, marker $marker; expected exit $2, marker $3"
        status=1
    fi
}
check 'probe.skips' 0 yes
check 'probe.passes:probe.skips' 0 no
check 'probe.skips:probe.fails' 1 no
check 'probe.*' 1 no
check 'probe.passes' 0 no
exit $status
