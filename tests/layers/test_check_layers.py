#!/usr/bin/env python3
"""The layering check on a small tree of its own: what it must refuse, and that it accepts the rest."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
DOC = "<!-- layers picture: made by scripts/check_layers.py -->\n<!-- end of the layers picture -->\n"


def run(files, known="", update_doc=True):
    """Lays out files (path -> text) with the list and a doc, runs the check; gives (code, stderr)."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for path, text in {**files, "scripts/layers_known_upward.txt": known, "docs/layers.md": DOC}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        if update_doc:
            subprocess.run([sys.executable, CHECK, "--root", root, "--update-doc"], capture_output=True)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayers(unittest.TestCase):
    def test_downward_includes_pass(self):
        code, errors = run({"kit/util/a.h": "", "kit/host/b.cc": '#include "kit/util/a.h"\n#include "b.h"\n',
                            "kit/host/b.h": "", "platform/p.h": ""})
        self.assertEqual((code, errors), (0, ""))

    def test_refusals_name_the_line(self):
        cases = [
            ("an upward include",
             {"kit/console/o.h": "", "kit/comm/s.cc": '// x\n#include "kit/console/o.h"\n'}, "",
             "kit/comm/s.cc:2: includes kit/console/o.h, which points up from kit/comm to kit/console"),
            ("a folder out of the order",
             {"kit/extra/x.cc": '#include "kit/util/a.h"\n', "kit/util/a.h": ""}, "",
             "kit/extra/x.cc:1: kit/extra/x.cc lies in kit/extra/"),
            ("a listed include that is gone",
             {"kit/comm/s.cc": ""}, "# why\nkit/comm/s.cc -> kit/console/o.h\n",
             "scripts/layers_known_upward.txt:2: kit/comm/s.cc -> kit/console/o.h is no longer an upward include"),
            ("a cycle",
             {"kit/util/a.h": '#include "kit/dos/b.h"\n', "kit/dos/b.h": '#include "kit/util/a.h"\n'}, "",
             "cycle between folders not on the known list: kit/util -> kit/dos -> kit/util"),
        ]
        for name, files, known, message in cases:
            with self.subTest(name):
                code, errors = run(files, known)
                self.assertEqual(code, 1)
                self.assertIn(message, errors)

    def test_listed_upward_include_passes(self):
        files = {"kit/console/o.h": "", "kit/comm/s.cc": '#include "kit/console/o.h"\n'}
        self.assertEqual(run(files, "kit/comm/s.cc -> kit/console/o.h\n"), (0, ""))

    def test_stale_picture_fails(self):
        code, errors = run({"kit/util/a.h": "", "kit/host/b.cc": '#include "kit/util/a.h"\n'}, update_doc=False)
        self.assertEqual(code, 1)
        self.assertIn("docs/layers.md: the picture differs", errors)


if __name__ == "__main__":
    unittest.main()
