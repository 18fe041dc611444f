#!/usr/bin/python3
"""Framework-product entries of a selection: which registration each one becomes, that the
registrations follow every class codec in the generated initialiser, that a selection without
them stays free of the framework, and that an entry without a registration stops the generator
with a message naming the selection file and the entry. Also: an owned array whose counter is
not stored before it (it would be read with a stale count) stops the generator.

usage: framework_entries_test.py <onyx_dictgen.py> <include dir> ...
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv[1]
INCLUDES = sys.argv[2:]
HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "DictTestClasses.h")
sys.path.insert(0, os.path.dirname(os.path.abspath(GENERATOR)))
import onyx_dictgen  # noqa: E402

ART_INCLUDE = '#include "art/Framework/IO/Root/Dictionary.h"'


def generate(entries):
    """(exit status, generated text or None, stderr, selection path) of a selection of entries."""
    d = tempfile.mkdtemp(prefix="dictgen_framework_")
    selection = os.path.join(d, "classes_def.xml")
    with open(selection, "w") as fh:
        fh.write("<lcgdict>\n" + "".join(f'  <class name="{e}"/>\n' for e in entries) + "</lcgdict>\n")
    out = os.path.join(d, "dict.cxx")
    args = [sys.executable, GENERATOR, "--selection", selection, "--output", out]
    args += ["-I" + i for i in INCLUDES] + [HEADER]
    p = subprocess.run(args, capture_output=True, text=True)
    text = open(out).read() if p.returncode == 0 else None
    return p.returncode, text, p.stderr, selection


class Mapping(unittest.TestCase):
    def test_entries(self):
        cases = [
            ("dictest::Hit", None),
            ("std::vector<dictest::Hit>", None),
            ("std::vector<std::vector<int> >", None),
            ("art::Wrapper<std::vector<dictest::Hit> >", ("registerWrapper", ["std::vector<dictest::Hit>"])),
            ("art::Wrapper<dictest::Summary>", ("registerWrapper", ["dictest::Summary"])),
            ("::art::Wrapper<dictest::Summary>", ("registerWrapper", ["dictest::Summary"])),
            ("art::Wrapper<std::map<int,std::vector<float> > >", ("registerWrapper", ["std::map<int,std::vector<float> >"])),
            ("art::Ptr<dictest::Hit>", ("registerPtr", ["dictest::Hit"])),
            ("art::PtrVector<dictest::Hit>", ("registerPtr", ["dictest::Hit"])),
            ("std::vector<art::Ptr<dictest::Hit> >", ("registerPtr", ["dictest::Hit"])),
            ("art::Wrapper<art::PtrVector<dictest::Hit> >", ("registerPtr", ["dictest::Hit"])),
            ("art::Wrapper<std::vector<art::Ptr<dictest::Hit>>>", ("registerPtr", ["dictest::Hit"])),
            ("art::Assns<dictest::Hit,dictest::Track>", ("registerAssns", ["dictest::Hit", "dictest::Track"])),
            ("art::Assns<dictest::Hit, dictest::Track, void>", ("registerAssns", ["dictest::Hit", "dictest::Track"])),
            ("art::Assns<dictest::Hit,dictest::Track,std::pair<int,float> >",
             ("registerAssns", ["dictest::Hit", "dictest::Track", "std::pair<int,float>"])),
            ("art::Wrapper<art::Assns<dictest::Track,dictest::Hit> >", ("registerAssns", ["dictest::Track", "dictest::Hit"])),
        ]
        for entry, expected in cases:
            with self.subTest(entry=entry):
                self.assertEqual(onyx_dictgen.framework_registration(entry), expected)

    def test_entries_without_registration(self):
        for entry in ["art::EventID", "art::Handle<dictest::Hit>", "art::Wrapper<>", "art::Ptr<>",
                      "art::Ptr<dictest::Hit,dictest::Hit>", "art::Assns<dictest::Hit>",
                      "art::Assns<dictest::Hit,dictest::Hit,int,int>", "art::Wrapper<art::Handle<dictest::Hit> >",
                      "art::Wrapper<std::vector<dictest::Hit>"]:
            with self.subTest(entry=entry):
                with self.assertRaises(ValueError):
                    onyx_dictgen.framework_registration(entry)


class Generated(unittest.TestCase):
    def test_registrations_follow_the_class_codecs(self):
        rc, text, err, _ = generate([
            "art::Wrapper<std::vector<dictest::Hit> >", "dictest::Hit", "art::Ptr<dictest::Hit>",
            "art::PtrVector<dictest::Hit>", "art::Assns<dictest::Hit,dictest::Track,void>",
            "art::Wrapper<art::Assns<dictest::Hit,dictest::Track> >", "dictest::Track",
            "std::vector<dictest::Hit>"])
        self.assertEqual(rc, 0, err)
        self.assertIn(ART_INCLUDE, text)
        init = text[text.index("const bool kRegistered"):]
        calls = re.findall(r"^\s*(Register_\d+|art::io::\w+<.*>)\(\);$", init, re.M)
        self.assertEqual(calls, ["Register_0", "Register_1",
                                 "art::io::registerWrapper<std::vector<dictest::Hit>>",
                                 "art::io::registerPtr<dictest::Hit>",
                                 "art::io::registerAssns<dictest::Hit, dictest::Track>"])

    def test_root_only_selection_does_not_include_the_framework(self):
        rc, text, err, _ = generate(["dictest::Hit", "std::vector<dictest::Hit>"])
        self.assertEqual(rc, 0, err)
        self.assertNotIn("art/", text)
        self.assertNotIn("art::", text)

    def test_failures_name_the_selection_and_the_entry(self):
        cases = [
            ("art::Handle<dictest::Hit>", "entry art::Handle<dictest::Hit> is no framework product"),
            ("art::Assns<dictest::Hit>", "entry art::Assns<dictest::Hit> is no framework product"),
            ("art::Wrapper<dictest::NoSuchRecord>", "entry art::Wrapper<dictest::NoSuchRecord>: no type named 'NoSuchRecord'"),
            ("art::Assns<dictest::Hit,dictest::Gone>", "entry art::Assns<dictest::Hit,dictest::Gone>: no type named 'Gone'"),
        ]
        for entry, message in cases:
            with self.subTest(entry=entry):
                rc, _, err, selection = generate(["dictest::Hit", entry])
                self.assertNotEqual(rc, 0)
                self.assertIn(selection, err)
                self.assertIn(message, err)
                self.assertNotIn("Traceback", err)

    def test_framework_entry_takes_no_class_options(self):
        d = tempfile.mkdtemp(prefix="dictgen_framework_")
        selection = os.path.join(d, "classes_def.xml")
        with open(selection, "w") as fh:
            fh.write('<lcgdict><class name="art::Ptr<dictest::Hit>" ClassVersion="3"/></lcgdict>\n')
        p = subprocess.run([sys.executable, GENERATOR, "--selection", selection, "--output", os.path.join(d, "o.cxx")]
                           + ["-I" + i for i in INCLUDES] + [HEADER], capture_output=True, text=True)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn(f"{selection}: entry art::Ptr<dictest::Hit>: a framework product takes neither", p.stderr)


class Counters(unittest.TestCase):
    def test_counter_must_be_stored_before_its_array(self):
        cases = [
            ("int n; double* a; //[n]", None),
            ("double* a; //[n]\n  int n;", "counter n of a must be a stored member declared before it"),
            ("int n; //!\n  double* a; //[n]", "counter n of a must be a stored member declared before it"),
        ]
        for body, message in cases:
            with self.subTest(body=body):
                d = tempfile.mkdtemp(prefix="dictgen_counter_")
                header = os.path.join(d, "Counted.h")
                with open(header, "w") as fh:
                    fh.write("#pragma once\nnamespace cnt {\nstruct Counted {\n  " + body + "\n};\n}\n")
                selection = os.path.join(d, "classes_def.xml")
                with open(selection, "w") as fh:
                    fh.write('<lcgdict><class name="cnt::Counted"/></lcgdict>\n')
                p = subprocess.run([sys.executable, GENERATOR, "--selection", selection, "--output", os.path.join(d, "o.cxx")]
                                   + ["-I" + i for i in INCLUDES] + [header], capture_output=True, text=True)
                if message is None:
                    self.assertEqual(p.returncode, 0, p.stderr)
                else:
                    self.assertNotEqual(p.returncode, 0)
                    self.assertIn(message, p.stderr)
                    self.assertNotIn("Traceback", p.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
