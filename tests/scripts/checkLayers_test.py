#!/usr/bin/env python3
"""The layer check must pass on the tree and fail, naming the file and the
include, on faults planted in a scratch copy of it: an include of a higher
library, an include of test code from production code, a library that links
above itself into a cycle, and a library built from a file of another
library's folder.

usage: checkLayers_test.py <build>/layers.txt
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, '..', '..', 'scripts', 'checkLayers.py')
MANIFEST = None
SUFFIXES = ('.h', '.hpp', '.cpp', '.inl', '.c')


def run(manifest, root):
    done = subprocess.run([sys.executable, CHECK, manifest, '--root', root],
                          capture_output=True, text=True)
    return done.returncode, done.stdout


def write(path, text):
    with open(path, 'w') as f:
        f.write(text)


class layerCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(MANIFEST) as f:
            cls.source = next(line.split(' ', 1)[1].strip() for line in f if line.startswith('root '))
        cls.scratch = tempfile.mkdtemp(prefix='layers-')
        for top in ('platform', 'engine', 'app', 'tests', 'resources', 'tools'):
            for folder, dirs, files in os.walk(os.path.join(cls.source, top)):
                dirs[:] = [d for d in dirs if d not in ('corpus', 'data', 'reference')]
                for name in files:
                    if name.endswith(SUFFIXES):
                        src = os.path.join(folder, name)
                        dst = os.path.join(cls.scratch, os.path.relpath(src, cls.source))
                        os.makedirs(os.path.dirname(dst), exist_ok=True)
                        shutil.copy(src, dst)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def plant(self, rel, line):
        path = os.path.join(self.scratch, rel)
        with open(path) as f:
            kept = f.read()
        self.addCleanup(write, path, kept)
        write(path, kept.replace('#pragma once\n', '#pragma once\n' + line + '\n', 1)
              if '#pragma once' in kept else line + '\n' + kept)

    def test_theCopyPasses(self):
        code, out = run(MANIFEST, self.scratch)
        self.assertEqual(code, 0, out)

    def test_anUpwardIncludeFailsNamingTheFileAndTheHeader(self):
        self.plant('engine/math/point3.h', '#include "engine/gui/widget.h"')
        code, out = run(MANIFEST, self.scratch)
        self.assertEqual(code, 1)
        self.assertIn('engine/math/point3.h:', out)
        self.assertIn('includes engine/gui/widget.h of vyr_gui, which vyr_math does not link (above it)', out)

    def test_aSidewaysIncludeOfAnUnlinkedLibraryFails(self):
        # vyr_spatial is below vyr_scenegraph but the scene graph does not
        # link it.
        self.plant('engine/scenegraph/node.h', '#include "engine/spatial/kdTree.h"')
        code, out = run(MANIFEST, self.scratch)
        self.assertEqual(code, 1)
        self.assertIn('engine/scenegraph/node.h:', out)
        self.assertIn('not among its dependencies', out)

    def test_productionCodeIncludingTestsFails(self):
        self.plant('engine/mesh/editMesh.cpp', '#include "tests/engine/mesh/meshTestSupport.h"')
        code, out = run(MANIFEST, self.scratch)
        self.assertEqual(code, 1)
        self.assertIn('engine/mesh/editMesh.cpp:1: includes tests/engine/mesh/meshTestSupport.h', out)

    def test_aTestIncludingAboveItsLibraryFails(self):
        self.plant('tests/engine/math/point_test.cpp', '#include "engine/core/xmlDocument.h"')
        code, out = run(MANIFEST, self.scratch)
        self.assertEqual(code, 1)
        self.assertIn('tests/engine/math/point_test.cpp:1: includes engine/core/xmlDocument.h of vyr_core', out)

    def editedManifest(self, library, key, extra):
        """A copy of the manifest with extra added to library's key line."""
        manifest = os.path.join(self.scratch, 'layers.txt')
        with open(MANIFEST) as f:
            lines = f.read().split('\n')
        at = lines.index('library ' + library)
        line = next(i for i in range(at, len(lines)) if lines[i].startswith(key + ' '))
        lines[line] += ' ' + extra
        write(manifest, '\n'.join(lines))
        return manifest

    def linking(self, library, extra):
        """A copy of the manifest in which library links extra too."""
        return self.editedManifest(library, 'links', extra)

    def withSource(self, library, rel):
        """A copy of the manifest in which library is built from rel too."""
        return self.editedManifest(library, 'sources', os.path.join(self.source, rel))

    def test_aFileOutsideItsLibrarysFolderFails(self):
        # A file of the windows' folder built into the runtime library, and
        # one of the OpenGL back end's folder, nested in the renderer's,
        # built into the renderer.
        cases = [('vyr_system', 'engine/windows/winBase.cpp',
                  'engine/windows/winBase.cpp: built into vyr_system, whose folder is engine/system, '
                  'but it lies in engine/windows, the folder of vyr_windows'),
                 ('vyr_rendering', 'engine/rendering/gl/renderGL.cpp',
                  'engine/rendering/gl/renderGL.cpp: built into vyr_rendering, whose folder is '
                  'engine/rendering, but it lies in engine/rendering/gl, the folder of vyr_rendering_gl')]
        for library, rel, fault in cases:
            with self.subTest(library=library):
                code, out = run(self.withSource(library, rel), self.scratch)
                self.assertEqual(code, 1)
                self.assertIn(fault, out)

    def test_aLinkToALibraryItDoesNotUseFails(self):
        code, out = run(self.linking('vyr_scenegraph', 'vyr_spatial'), self.scratch)
        self.assertEqual(code, 1)
        self.assertIn('vyr_scenegraph links vyr_spatial but includes none of its headers', out)

    def test_aLinkAboveItselfAndTheCycleItMakesFail(self):
        code, out = run(self.linking('vyr_math', 'vyr_gui'), self.scratch)
        self.assertEqual(code, 1)
        self.assertIn('vyr_math links vyr_gui, which is not below it', out)
        self.assertIn('link cycle:', out)


if __name__ == '__main__':
    MANIFEST = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
