#!/usr/bin/env python3
"""The document check must pass on the tree and fail, naming the document,
the line and what is missing, on commands planted in a scratch copy of the
README: a script, a preset, a build folder, a benchmark, a test program and
a repository path that do not exist. Prose outside command blocks is not
read as a command.

usage: checkDocs_test.py <repository>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, '..', '..', 'scripts', 'checkDocs.py')
ROOT = None


def run(root):
    done = subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True)
    return done.returncode, done.stdout


class docsCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The tree, seen through links, with a README of the test's own.
        cls.scratch = tempfile.mkdtemp(prefix='docs-')
        for item in os.listdir(ROOT):
            if item in ('README.md', 'build', '.git'):
                continue
            os.symlink(os.path.join(ROOT, item), os.path.join(cls.scratch, item))
        shutil.copy(os.path.join(ROOT, 'README.md'), cls.scratch)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def setUp(self):
        with open(os.path.join(self.scratch, 'README.md')) as f:
            self.readme = f.read()

    def tearDown(self):
        with open(os.path.join(self.scratch, 'README.md'), 'w') as f:
            f.write(self.readme)

    def plant(self, text):
        with open(os.path.join(self.scratch, 'README.md'), 'w') as f:
            f.write(self.readme + '\n' + text + '\n')
        return run(self.scratch)

    def test_theTreePasses(self):
        code, out = run(ROOT)
        self.assertEqual(code, 0, out)

    def test_eachMissingThingIsNamedWithItsLine(self):
        lines = len(self.readme.split('\n')) + 1
        cases = [
            ('    bash scripts/nothere', 'no script scripts/nothere'),
            ('    cmake --preset nopreset', 'no preset nopreset'),
            ('```\nctest --test-dir build/nofolder\n```', 'no preset builds into build/nofolder'),
            ('    BENCH=nobench_bench bash scripts/bench', 'no benchmark bench/nobench_bench.cpp'),
            ('    build/test/engine/core/test_engine_nolib', 'no test program test_engine_nolib'),
            ('Run `bash tests/support/nothere.sh` first.', 'no such path tests/support/nothere.sh'),
        ]
        for text, fault in cases:
            with self.subTest(text=text):
                code, out = self.plant('\n' + text)
                self.assertEqual(code, 1, out)
                self.assertIn(fault, out)
                self.assertRegex(out, r'README\.md:(%d|%d|%d): ' % (lines + 1, lines + 2, lines + 3))

    def test_proseIsNotACommandButACodeSpanNamingAScriptIs(self):
        code, out = self.plant('\nThe scripts/nothere of old is prose, not a command.\n')
        self.assertEqual(code, 0, out)
        code, out = self.plant('\nRun `scripts/nothere` first.\n')
        self.assertEqual(code, 1, out)
        self.assertIn('no script scripts/nothere', out)


if __name__ == '__main__':
    ROOT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(HERE, '..', '..')
    unittest.main()
