#!/usr/bin/env python3
"""The page build's reading of which functions can be on the stack while the game sleeps
(src/host/web/asyncify_calls.py), on small modules written for it: a function left out there
would break the page only when a game reached it."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "src/host/web"))
import asyncify_calls  # noqa: E402  pylint: disable=wrong-import-position

# Two classes' tables of virtual functions at 1024 and 1032, two slots each; an object at 2048
# points to the first. $wait sleeps and sits in slot 1 of the first table; $poll, in slot 0 of
# the second, does not sleep.
MODULE = r"""
(module
 (type $v (func))
 (type $i_v (func (param i32)))
 (import "env" "KelvaraSleep" (func $KelvaraSleep (param f64 i32)))
 (import "env" "KelvaraPersist" (func $KelvaraPersist (result i32)))
 (import "env" "invoke_vi" (func $invoke_vi (param i32 i32)))
 (memory 1)
 (table 8 funcref)
 (elem (i32.const 1) $wait $poll $drop $save $quiet)
 (data (i32.const 1024) "\00\00\00\00\01\00\00\00\02\00\00\00\00\00\00\00")
 (data (i32.const 2048) "\00\04\00\00")
 (func $wait (param $this i32) (call $KelvaraSleep (f64.const 1) (i32.const 0)))
 (func $poll (param $this i32))
 (func $drop (param $this i32))
 (func $save (param $game i32) (drop (call $KelvaraPersist)))
 (func $quiet (param $game i32))
 ;; a virtual call through slot 1: $wait, not $poll, $drop or $quiet
 (func $virtual (param $object i32)
  (call_indirect (type $i_v) (local.get $object)
   (i32.load offset=4 (i32.load (local.get $object)))))
 ;; a virtual call through slot 0 reaches nothing that sleeps
 (func $virtual_poll (param $object i32)
  (call_indirect (type $i_v) (local.get $object)
   (i32.load (i32.load (local.get $object)))))
 ;; the same, its function kept in a local first
 (func $virtual_poll_kept (param $object i32) (local $f i32)
  (local.set $f (i32.load (i32.load (local.get $object))))
  (call_indirect (type $i_v) (local.get $object) (local.get $f)))
 ;; a plain function pointer may be any function of its type
 (func $pointer (param $f i32)
  (call_indirect (type $i_v) (i32.const 0) (local.get $f)))
 ;; the exception call to a known function is a call to it
 (func $invoke_save (call $invoke_vi (i32.const 4) (i32.const 0)))
 (func $invoke_quiet (call $invoke_vi (i32.const 5) (i32.const 0)))
 (func $direct (call $virtual (i32.const 2048)))
 (func $alone)
 (export "direct" (func $direct))
)
"""


def assemble(text, folder):
    source = pathlib.Path(folder) / "module.wat"
    binary = pathlib.Path(folder) / "module.wasm"
    source.write_text(text)
    subprocess.run(["wasm-as", "--debuginfo", str(source), "-o", str(binary)], check=True)
    return str(binary)


class AsyncifyCallsTest(unittest.TestCase):
    def test_finds_exactly_the_functions_that_can_sleep(self):
        with tempfile.TemporaryDirectory() as folder:
            found = asyncify_calls.Module(assemble(MODULE, folder)).can_sleep()
        self.assertEqual(
            {name[1:] for name in found},
            {"wait", "save", "virtual", "pointer", "invoke_save", "direct"})

    def test_the_list_takes_every_name_as_asyncify_reads_it(self):
        cases = [("$f\\28int\\2c\\20char\\29", "f(int* char)"),
                 ("$g\\28\\29.1", "g()*"),
                 ("$h\\28char\\20const*\\2c\\20...\\29", "h(char const** *)")]
        for name, pattern in cases:
            with self.subTest(name=name):
                self.assertEqual(asyncify_calls.pattern(name), pattern)

    def test_the_check_names_a_function_that_can_sleep_and_was_not_instrumented(self):
        # $asyncify_start_unwind sets the state; $direct reads it, $virtual does not.
        instrumented = MODULE.replace(
            " (memory 1)", " (global $state (mut i32) (i32.const 0))\n (memory 1)").replace(
            "(func $alone)", "(func $asyncify_start_unwind (global.set $state (i32.const 1)))").replace(
            "(func $direct (call $virtual (i32.const 2048)))",
            "(func $direct (drop (global.get $state)) (call $virtual (i32.const 2048)))")
        with tempfile.TemporaryDirectory() as folder:
            wasm = assemble(instrumented, folder)
            result = subprocess.run(
                [sys.executable, asyncify_calls.__file__, "check", wasm],
                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        for name in ("virtual", "wait", "save", "pointer", "invoke_save"):
            self.assertIn("\n  " + name, result.stderr + "\n")
        self.assertNotIn("  direct", result.stderr)


if __name__ == "__main__":
    unittest.main()
