#!/usr/bin/env python3
"""Which of the page's functions can be on the stack while the game sleeps.

    asyncify_calls.py list NAMED.wasm LIST     writes the functions, one a line, for Asyncify
    asyncify_calls.py check NAMED.wasm         checks a build made with that list, then drops
                                               the function names from it

The game's waits return to the browser (KelvaraSleep, and KelvaraPersist while a saved game
is stored) and come back later through Asyncify, which has to instrument every function that
can be on the stack at such a moment. Left to itself it assumes that every call through a
function pointer can sleep, which instruments half of the program and made the page's wasm
a third larger. This finds the functions from the program's own calls (NAMED.wasm is a build
with its function names, --profiling-funcs, read through Binaryen's wasm-dis):

- a direct call, and a call through invoke_* (the C++ exception calls) to a known function;
- a virtual call, a function read from a table that was read from an object: any function
  of the call's type in that place of any table in the program's memory;
- any other call through a pointer: any function of the call's type;
- and the exports dynCall_*, through which the page's script makes the invoke_* calls in a
  build with Asyncify.

Each rule takes in every function that could be called, so the list is never short. `check`
reads the build made with the list and fails, naming them, if a function that can sleep was
not instrumented (a name that changed between the two builds, say).
"""
import collections
import re
import subprocess
import sys
import tempfile

SLEEPS = ("$KelvaraSleep", "$KelvaraPersist")
LETTERS = {"i": "i32", "j": "i64", "f": "f32", "d": "f64"}


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def tokens(text):
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in " \n\t":
            i += 1
        elif c in "()":
            yield c
            i += 1
        elif c == '"':
            j = i + 1
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            yield text[i:j + 1]
            i = j + 1
        elif text.startswith(";;", i):
            i = text.index("\n", i)
        else:
            j = i
            while j < n and text[j] not in " \n\t()":
                j += 1
            yield text[i:j]
            i = j


def parse(text):
    stack = [[]]
    for token in tokens(text):
        if token == "(":
            stack.append([])
        elif token == ")":
            node = stack.pop()
            stack[-1].append(node)
        else:
            stack[-1].append(token)
    return stack[0][0]


def children(node, head=None):
    return [x for x in node if isinstance(x, list) and (head is None or x[0] == head)]


def literal_bytes(literal):
    out, i, body = bytearray(), 0, literal[1:-1]
    while i < len(body):
        if body[i] == "\\":
            pair = body[i + 1:i + 3]
            if re.fullmatch(r"[0-9a-f]{2}", pair):
                out.append(int(pair, 16))
                i += 3
            else:
                out.append({"n": 10, "t": 9, "r": 13}.get(body[i + 1], ord(body[i + 1])))
                i += 2
        else:
            out += body[i].encode()
            i += 1
    return bytes(out)


class Module:
    def __init__(self, wasm):
        with tempfile.NamedTemporaryFile(suffix=".wat") as wat:
            subprocess.run(["wasm-dis", wasm, "-o", wat.name], check=True)
            with open(wat.name, encoding="utf-8") as text:
                module = parse(text.read())
        self.types, self.imports, self.funcs, self.table, self.globals = {}, set(), {}, [], []
        segments = []
        for node in module[1:]:
            if not isinstance(node, list):
                continue
            if node[0] == "type":
                self.types[node[1]] = self.signature(node[2], "param", 1)
            elif node[0] == "import" and children(node, "func"):
                self.imports.add(children(node, "func")[0][1])
            elif node[0] == "func":
                self.funcs[node[1]] = node
            elif node[0] == "elem":
                self.table += [x for x in node[2:] if isinstance(x, str) and x.startswith("$")]
            elif node[0] == "data":
                at = int(children(node, "i32.const")[0][1])
                segments.append((at, b"".join(literal_bytes(x) for x in node
                                             if isinstance(x, str) and x.startswith('"'))))
        self.signatures = {name: self.signature(node, "param", 2)
                           for name, node in self.funcs.items()}
        self.of_signature = collections.defaultdict(set)
        for name in self.table:
            self.of_signature[self.signatures.get(name)].add(name)
        self.low = min(at for at, _ in segments)
        self.memory = bytearray(max(at + len(data) for at, data in segments))
        for at, data in segments:
            self.memory[at:at + len(data)] = data
        self.addresses = self.addresses_in_use()
        self.slots = {}

    @staticmethod
    def signature(node, param, type_at):
        params = tuple(x[type_at] for x in children(node, param))
        results = tuple(x[1] for x in children(node, "result"))
        return params, results

    def word(self, address):
        if address < 0 or address + 4 > len(self.memory):
            return None
        return int.from_bytes(self.memory[address:address + 4], "little")

    def addresses_in_use(self):
        """Every constant of the code and word of the data that points into the data: among
        them, the address of every table of functions an object can point to."""
        found = set()

        def visit(node):
            if node and node[0] == "i32.const":
                found.add(int(node[1]) & 0xFFFFFFFF)
            for child in children(node):
                visit(child)

        for node in self.funcs.values():
            visit(node)
        for address in range(self.low - self.low % 4, len(self.memory) - 3, 4):
            found.add(self.word(address))
        return {a for a in found if self.low <= a < len(self.memory)}

    def in_slot(self, offset):
        if offset not in self.slots:
            found = set()
            for address in self.addresses:
                index = self.word(address + offset)
                if index is not None and 1 <= index <= len(self.table):
                    found.add(self.table[index - 1])
            self.slots[offset] = found
        return self.slots[offset]

    def targets(self, index, signature, locals_set, depth=0):
        """The functions a call through a pointer can reach, the pointer being index."""
        if index[0] == "local.get" and index[1] in locals_set and depth < 4:
            found = set()
            for value in locals_set[index[1]]:
                found |= self.targets(value, signature, locals_set, depth + 1)
            return found
        inner = children(index)
        if index[0] == "i32.load" and len(inner) == 1 and inner[0][0] == "i32.load":
            offset = next((int(x[7:]) for x in index if isinstance(x, str)
                           and x.startswith("offset=")), 0)
            return {f for f in self.in_slot(offset) if self.signatures.get(f) == signature}
        return self.of_signature[signature]

    def callees(self, node):
        params = {x[1] for x in children(node, "param")}
        locals_set = collections.defaultdict(list)

        def assignments(expression):
            if expression and expression[0] in ("local.set", "local.tee"):
                locals_set[expression[1]].append(expression[2])
            for child in children(expression):
                assignments(child)

        assignments(node)
        for name in params:
            locals_set.pop(name, None)  # a parameter's first value comes from the caller
        found = set()

        def visit(expression):
            if expression[0] == "call":
                found.add(expression[1])
                invoke = unescape(expression[1]).split("invoke_")
                if len(invoke) == 2:
                    index = expression[2]
                    if index[0] == "i32.const":
                        found.add(self.table[int(index[1]) - 1])
                    else:
                        letters = invoke[1]
                        signature = (tuple(LETTERS[c] for c in letters[1:]),
                                     (LETTERS[letters[0]],) if letters[0] != "v" else ())
                        found.update(self.targets(index, signature, locals_set))
            elif expression[0] == "call_indirect":
                signature = self.types[children(expression, "type")[0][1]]
                found.update(self.targets(expression[-1], signature, locals_set))
            for child in children(expression):
                visit(child)

        visit(node)
        return found

    def can_sleep(self):
        callers = collections.defaultdict(set)
        for name, node in self.funcs.items():
            for callee in self.callees(node):
                callers[callee].add(name)
        found, work = set(), [s for s in SLEEPS if s in self.imports]
        if len(work) != len(SLEEPS):
            raise SystemExit(f"asyncify_calls: the program imports none of {SLEEPS}")
        while work:
            for caller in callers[work.pop()]:
                if caller not in found:
                    found.add(caller)
                    work.append(caller)
        return found


def pattern(name):
    """The name as Asyncify's list takes it: commas separate the list, and Binaryen tells two
    functions of one name apart as NAME.1, so both become the wildcard *."""
    name = re.sub(r"\.\d+$", "*", unescape(name)[1:])
    return name.replace(",", "*").replace("...", "*")


def instrumented(module):
    """The functions Asyncify instrumented: those that read its state, the global that
    asyncify_start_unwind sets."""
    start = module.funcs["$asyncify_start_unwind"]
    state = re.search(r"\['global\.set', '([^']+)', \['i32\.const', '1'\]\]", repr(start))
    reads = f"['global.get', '{state.group(1)}']"
    return {name for name, node in module.funcs.items() if reads in repr(node)}


def drop_names(wasm):
    """Removes the custom section "name" from the wasm file."""
    with open(wasm, "rb") as file:
        data = file.read()
    out, i = bytearray(data[:8]), 8
    while i < len(data):
        start, section = i, data[i]
        i += 1
        size = shift = 0
        while True:
            byte = data[i]
            i += 1
            size |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                break
        end = i + size
        if section == 0 and data[i + 1:i + 1 + data[i]] == b"name":
            i = end
            continue
        out += data[start:end]
        i = end
    with open(wasm, "wb") as file:
        file.write(out)


def main(argv):
    if len(argv) == 4 and argv[1] == "list":
        names = sorted({pattern(f) for f in Module(argv[2]).can_sleep()})
        # In a build with Asyncify the page's script makes the exception calls (invoke_*)
        # through these exports, which a build without it does not have.
        names.append("dynCall_*")
        with open(argv[3], "w", encoding="utf-8") as out:
            out.write("".join(name + "\n" for name in names))
        return 0
    if len(argv) == 3 and argv[1] == "check":
        module = Module(argv[2])
        missed = sorted(unescape(f)[1:] for f in module.can_sleep() - instrumented(module))
        if missed:
            print("asyncify_calls: Asyncify left out functions that can be on the stack while "
                  "the game sleeps:\n  " + "\n  ".join(missed), file=sys.stderr)
            return 1
        drop_names(argv[2])
        return 0
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
