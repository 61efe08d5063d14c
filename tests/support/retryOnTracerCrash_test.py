#!/usr/bin/env python3
"""A test run is repeated only when the leak checker's tracer crashed at its
exit, once; every other result stands as the program gave it."""
import os
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'retryOnTracerCrash.sh')
CRASH = ('echo "Tracer caught signal 11: addr=0x0 pc=0x1 sp=0x2" >&2; '
         'echo "==7==LeakSanitizer has encountered a fatal error." >&2; exit 1')


class retryOnTracerCrash(unittest.TestCase):
    def test_onlyTheTracersCrashIsRunAgainAndOnlyOnce(self):
        # (what, the runs' shell commands in turn, the expected code, the runs made)
        cases = [
            ('crash then pass', [CRASH, 'exit 0'], 0, 2),
            ('crash twice', [CRASH, CRASH], 1, 2),
            ('a failed test', ['echo "[  FAILED  ] A.b"; exit 1', 'exit 0'], 1, 1),
            ('a leak report', ['echo "ERROR: LeakSanitizer: detected memory leaks" >&2; exit 23', 'exit 0'], 23, 1),
            ('a pass', ['exit 0', 'exit 9'], 0, 1),
        ]
        for what, runs, code, made in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                counter = os.path.join(folder, 'runs')
                for i, body in enumerate(runs):
                    with open(os.path.join(folder, str(i)), 'w') as f:
                        f.write(body)
                program = ('n=$(cat "$0/runs" 2>/dev/null || echo 0); echo $((n + 1)) > "$0/runs"; '
                           '. "$0/$n"')
                done = subprocess.run([SCRIPT, 'bash', '-c', program, folder], capture_output=True, text=True)
                self.assertEqual(done.returncode, code, done.stdout)
                with open(counter) as f:
                    self.assertEqual(int(f.read()), made)
                # What the program printed is passed on.
                if runs[0] == CRASH:
                    self.assertIn('Tracer caught signal', done.stdout)


if __name__ == '__main__':
    unittest.main()
