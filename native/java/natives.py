#!/usr/bin/env python3
"""Makes what the native table (natives.txt) determines, and checks it.

  natives.py TABLE cpp OUT              the generated natives (C++)
  natives.py TABLE java MEMBERS OUT     the Java classes declaring the natives,
                                        each with its members from MEMBERS
  natives.py TABLE exports EXPORTS      checks the Java_ lines of EXPORTS and that
                                        every C function called is exported
  natives.py TABLE exports EXPORTS --write   rewrites the Java_ lines
  natives.py TABLE library LIBRARY      checks the Java_ symbols LIBRARY defines
  natives.py TABLE list OUT             the list of natives installed for hosts
"""
import os
import re
import subprocess
import sys

PACKAGE = "com/calvorin/gantrel"
EXPORTS_HEADER = "# Java natives, written by native/java/natives.py from native/java/natives.txt"
KINDS = ("forward", "textout", "insert", "written")
STRING = "Ljava/lang/String;"
# The Java object owning the handle before it, which a native never reads.
COMPANION = "Ljava/lang/Object;"
JNI_TYPES = {"V": "void", "Z": "jboolean", "I": "jint", "J": "jlong", "D": "jdouble"}
JAVA_TYPES = {"V": "void", "Z": "boolean", "I": "int", "J": "long", "D": "double", "[B": "byte[]", "[D": "double[]"}


class Native:
    def __init__(self, line_number, fields):
        if len(fields) != 6:
            raise ValueError(f"line {line_number}: six fields expected")
        self.klass, self.method, self.mode, self.signature, self.kind, calls = fields
        if self.mode not in ("static", "instance") or self.kind not in KINDS:
            raise ValueError(f"line {line_number}: bad mode or kind")
        self.calls = [] if calls == "-" else calls.split(",")
        if (self.kind == "insert") != (not self.calls):
            raise ValueError(f"line {line_number}: only insert natives call nothing")
        if self.kind in ("forward", "textout") and len(self.calls) != 1:
            raise ValueError(f"line {line_number}: a generated native calls one C function")
        match = re.fullmatch(r"\((.*)\)(.+)", self.signature)
        if not match:
            raise ValueError(f"line {line_number}: bad signature")
        self.parameters = split_types(match.group(1))
        self.result = match.group(2)
        if self.kind == "textout" and self.result != STRING:
            raise ValueError(f"line {line_number}: a text-out native answers a String")
        generated = set(JNI_TYPES) | {STRING}
        if self.kind in ("forward", "textout") and not (set(self.parameters) <= generated | {COMPANION}
                                                        and self.result in generated):
            raise ValueError(f"line {line_number}: a generated native takes and answers plain values and texts")

    @property
    def symbol(self):
        return "Java_" + (PACKAGE + "/" + self.klass).replace("/", "_") + "_" + self.method


def split_types(text):
    types = re.findall(r"\[?(?:L[^;]+;|[ZBCSIJFD])|V", text)
    if "".join(types) != text:
        raise ValueError(f"bad parameter types {text}")
    return types


def read_table(path):
    natives = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if line:
                natives.append(Native(number, line.split()))
    symbols = [native.symbol for native in natives]
    if len(set(symbols)) != len(symbols):
        raise ValueError("a native is listed twice")
    return natives


def jni_type(code):
    if code in JNI_TYPES:
        return JNI_TYPES[code]
    return {"[B": "jbyteArray", "[D": "jdoubleArray", "Ljava/lang/String;": "jstring"}.get(code, "jobject")


def java_type(code):
    if code in JAVA_TYPES:
        return JAVA_TYPES[code]
    return code[1:-1].replace("/", ".")


def cpp_native(native):
    receiver = "jobject" if native.mode == "instance" else "jclass"
    parameters = ["JNIEnv* env", receiver] + [f"{jni_type(t)} p{i}" for i, t in enumerate(native.parameters)]
    result = jni_type(native.result)
    # The body runs in the barrier that no exception crosses.
    head = [f'extern "C" JNIEXPORT {result} JNICALL {native.symbol}({", ".join(parameters)}) {{',
            f"    return Barrier([&]() -> {result} {{"]
    tail = ["    });", "}\n"]
    if native.kind == "insert":
        return "\n".join(head + [f"        return PDF::Java::RaiseUnsupported<{result}>(env);"] + tail)
    lines = []
    arguments = []
    for i, code in enumerate(native.parameters):
        if code == STRING:
            # A text that cannot be passed whole is refused before the call.
            lines.append(f"    const PDF::Java::CJStringParamGuard s{i}(env, p{i});")
            lines.append(f"    if (!s{i}.Ok()) return PDF::Java::RefusedText<{result}>();")
            arguments.append(f"s{i}.Chars()")
        elif code != COMPANION:
            arguments.append(f"PDF::Java::FromJ(p{i})")
    if native.kind == "textout":
        inner = ", ".join(arguments + ["buffer", "size"])
        lines.append("    return PDF::Java::TextOut(env, [&](unsigned short* buffer, size_t size) {")
        lines.append(f"        return {native.calls[0]}({inner});")
        lines.append("    });")
    else:
        call = f"{native.calls[0]}({', '.join(arguments)})"
        lines.append(f"    {call};" if result == "void" else f"    return PDF::Java::ToJ<{result}>({call});")
    return "\n".join(head + ["    " + line for line in lines] + tail)


def write_cpp(natives, out):
    text = ["// Generated by native/java/natives.py from native/java/natives.txt: edit the table.\n",
            "#include <jni.h>\n\n#include <cstddef>\n\n#include \"calvorin_gantrel_barrier.h\"\n#include \"calvorin_gantrel_c.h\"\n#include \"jcommon/jniconvert.h\"\n#include \"jcommon/jniforward.h\"\n#include \"jcommon/jniguards.h\"\n\n"]
    text += [cpp_native(n) + "\n" for n in natives if n.kind != "written"]
    write_if_changed(out, "".join(text))


def write_java(natives, members, out):
    classes = {}
    for native in natives:
        classes.setdefault(native.klass, []).append(native)
    for klass, own in classes.items():
        package, _, name = (PACKAGE + "/" + klass).rpartition("/")
        lines = [f"package {package.replace('/', '.')};\n\npublic class {name} {{\n"]
        for native in own:
            lines.append(f"    {declaration(native)}\n")
        extra = os.path.join(members, klass + ".members")
        if os.path.exists(extra):
            with open(extra, encoding="utf-8") as body:
                lines.append("\n" + body.read())
        lines.append("}\n")
        write_if_changed(os.path.join(out, package, name + ".java"), "".join(lines))


LIST_HEADER = """\
# The native methods of libCalvorin_Gantrel's Java binding, one a line, made
# from the library's table of natives. Tab-separated fields: the class that
# declares the method, its name, "static" or "instance", its JNI signature,
# and a declaration of it in Java (the parameter names are free).
"""


def declaration(native):
    static = "static " if native.mode == "static" else ""
    parameters = ", ".join(f"{java_type(t)} p{i}" for i, t in enumerate(native.parameters))
    return f"public {static}native {java_type(native.result)} {native.method}({parameters});"


def write_list(natives, out):
    lines = [LIST_HEADER]
    for native in natives:
        klass = (PACKAGE + "/" + native.klass).replace("/", ".")
        lines.append("\t".join((klass, native.method, native.mode, native.signature, declaration(native))) + "\n")
    write_if_changed(out, "".join(lines))


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as old:
            if old.read() == text:
                return
    with open(path, "w", encoding="utf-8") as new:
        new.write(text)


def compare(what, actual, expected):
    unexpected = sorted(set(actual) - set(expected))
    missing = sorted(set(expected) - set(actual))
    for name in unexpected:
        print(f"{what}: unexpected {name}")
    for name in missing:
        print(f"{what}: missing {name}")
    return not unexpected and not missing


def exports(natives, path, write):
    with open(path, encoding="utf-8") as listing:
        lines = listing.read().splitlines()
    c_functions = {line for line in lines if line.startswith("Qlx")}
    symbols = [n.symbol for n in natives]
    if write:
        # The block stays where it stands, so that lines added after it elsewhere meet no change.
        if EXPORTS_HEADER in lines:
            start = lines.index(EXPORTS_HEADER)
            end = start + 1
            while end < len(lines) and lines[end].startswith("Java_"):
                end += 1
        else:
            while lines and not lines[-1]:
                lines.pop()
            lines.append("")
            start = end = len(lines)
        kept = [line for line in lines[:start] + lines[end:] if not line.startswith("Java_")]
        start -= sum(1 for line in lines[:start] if line.startswith("Java_"))
        with open(path, "w", encoding="utf-8") as listing:
            listing.write("\n".join(kept[:start] + [EXPORTS_HEADER] + symbols + kept[start:]) + "\n")
        return True
    good = compare("export list against the native table", [line for line in lines if line.startswith("Java_")],
                   symbols)
    for native in natives:
        for function in native.calls:
            if function not in c_functions:
                print(f"{native.symbol} calls {function}, which the library does not export")
                good = False
    return good


def library(natives, path):
    listing = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", path], check=True,
                             capture_output=True, text=True).stdout
    defined = [line.split()[0] for line in listing.splitlines() if line.startswith("Java_")]
    return compare("library symbols against the native table", defined, [n.symbol for n in natives])


def main(argv):
    natives = read_table(argv[1])
    mode = argv[2]
    if mode == "cpp":
        write_cpp(natives, argv[3])
    elif mode == "java":
        write_java(natives, argv[3], argv[4])
    elif mode == "exports":
        return 0 if exports(natives, argv[3], "--write" in argv[4:]) else 1
    elif mode == "library":
        return 0 if library(natives, argv[3]) else 1
    elif mode == "list":
        write_list(natives, argv[3])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
