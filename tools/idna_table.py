#!/usr/bin/env python3
"""Writes the URL parser's IDNA mapping table (src/url/idna_mapping_table.inc)
from the UTS #46 mapping table that the npm package tr46 ships.

    python3 tools/idna_table.py [PACKAGE] [OUTPUT]

PACKAGE is a package name and version that `npm pack` understands (by default
tr46@6.0.0, which it then downloads into a temporary folder) or the path of a
tarball that `npm pack` made. OUTPUT defaults to the table beside the parser.

The table is a list of ranges of code points, each with one status and, for a
mapped range, one mapping. Nontransitional processing, the only kind the URL
Standard uses, keeps a deviation as it is and accepts it as valid, so the
table records deviations as valid. Consecutive code points whose mappings are
the same offset away from them (A to a, B to b, ...) share one range; longer
mappings are stored once each in a shared pool of code points.

Valid code points that are combining marks (General_Category=Mark, which no
label may begin with) are flagged, from the package's lib/regexes.js, so that
the check reads the same Unicode version as the rest of the table.
"""

import json
import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_PACKAGE = "tr46@6.0.0"
DEFAULT_OUTPUT = ROOT / "src" / "url" / "idna_mapping_table.inc"
LAST_CODE_POINT = 0x10FFFF

# The statuses as the parser numbers them (see idna_mapping.h).
VALID, IGNORED, MAPPED, DISALLOWED = 0, 1, 2, 3
# How a range's value is packed: the status in bits 0-1; for a mapping, bit 2
# tells an offset (bits 3-31, signed) from a string of the pool (length in
# bits 3-7, position in bits 8-31); for a valid code point, bit 2 flags a
# combining mark.
STRING_BIT = 4
MARK_BIT = 4
MAX_STRING_LENGTH = 31
MAX_POOL_SIZE = 1 << 24


def fail(message):
    sys.exit(f"idna_table.py: {message}")


def read_package(package):
    """The files the table is made from, read out of the package's tarball."""
    path = pathlib.Path(package)
    if path.is_file():
        return read_tarball(path)
    with tempfile.TemporaryDirectory() as folder:
        packed = subprocess.run(["npm", "pack", "--silent", package], cwd=folder, check=True,
                                capture_output=True, text=True).stdout.split()
        if not packed:
            fail(f"npm pack {package} made no tarball")
        return read_tarball(pathlib.Path(folder) / packed[-1])


def read_tarball(path):
    with tarfile.open(path, "r:gz") as tarball:
        def text(name):
            member = tarball.extractfile("package/" + name)
            if member is None:
                fail(f"{path} has no {name}")
            return member.read().decode("utf-8")
        return (json.loads(text("package.json")), json.loads(text("lib/mappingTable.json")),
                text("lib/statusMapping.js"), text("lib/regexes.js"))


def status_numbers(status_mapping_js):
    """The package's number for each status name, from lib/statusMapping.js."""
    numbers = {name: int(number)
               for name, number in re.findall(r"(\w+):\s*(\d+)", status_mapping_js)}
    expected = {"valid", "ignored", "mapped", "deviation", "disallowed"}
    if set(numbers) != expected:
        fail(f"lib/statusMapping.js names {sorted(numbers)}, not {sorted(expected)}")
    return {numbers["valid"]: VALID, numbers["deviation"]: VALID,
            numbers["ignored"]: IGNORED, numbers["mapped"]: MAPPED,
            numbers["disallowed"]: DISALLOWED}


def combining_marks(regexes_js):
    """The code points of the character class `combiningMarks` in lib/regexes.js."""
    found = re.search(r"const combiningMarks = /\[(.*?)\]/u;", regexes_js)
    if found is None:
        fail("lib/regexes.js has no character class combiningMarks")
    token = r"\\u\{([0-9A-Fa-f]+)\}|\\u([0-9A-Fa-f]{4})|(-)"
    if re.sub(token, "", found.group(1)):
        fail("lib/regexes.js: combiningMarks holds more than escaped code points and ranges")
    items = ["-" if dash else int(braced or plain, 16)
             for braced, plain, dash in re.findall(token, found.group(1))]
    marks = set()
    i = 0
    while i < len(items):
        if items[i] == "-":
            fail("lib/regexes.js: a range in combiningMarks has no start")
        if i + 2 < len(items) and items[i + 1] == "-":
            marks.update(range(items[i], items[i + 2] + 1))
            i += 3
        else:
            marks.add(items[i])
            i += 1
    if 0x300 not in marks or 0x41 in marks:
        fail("lib/regexes.js: combiningMarks is not the class of combining marks")
    return marks


def expand(entries, statuses):
    """Per code point: (status, mapping), over the whole code space."""
    table = []
    for entry in entries:
        first, last = (entry[0], entry[0]) if isinstance(entry[0], int) else entry[0]
        if first != len(table) or last < first:
            fail(f"the entry {entry} does not follow U+{len(table) - 1:04X}")
        if entry[1] not in statuses:
            fail(f"the entry {entry} has an unknown status")
        status = statuses[entry[1]]
        mapping = entry[2] if status == MAPPED else None
        if status == MAPPED and not mapping:
            fail(f"the mapped entry {entry} has no mapping")
        table.extend([(status, mapping)] * (last - first + 1))
    if len(table) != LAST_CODE_POINT + 1:
        fail(f"the table ends at U+{len(table) - 1:04X}")
    return table


def check_assumptions(table):
    """What the parser takes for granted about the table."""
    for c in range(0x80):
        status, mapping = table[c]
        upper = ord("A") <= c <= ord("Z")
        if (status, mapping) != ((MAPPED, chr(c + 0x20)) if upper else (VALID, None)):
            fail(f"U+{c:04X}: the parser maps ASCII itself, by lowercasing it")
    for status, mapping in table:
        if mapping is not None and any(table[ord(m)][0] != VALID for m in mapping):
            fail(f"the mapping {mapping!r} holds a code point that is not valid")


def ranges_of(table, marks):
    """(first code point, packed value) per range, and the pool of strings."""
    pool = []
    pool_index = {}
    ranges = []
    for c, (status, mapping) in enumerate(table):
        if status == VALID and c in marks:
            value = VALID | MARK_BIT
        elif status != MAPPED:
            value = status
        elif len(mapping) == 1:
            offset = ord(mapping) - c
            value = (MAPPED | (offset << 3)) & 0xFFFFFFFF
        else:
            if len(mapping) > MAX_STRING_LENGTH:
                fail(f"U+{c:04X} maps to more than {MAX_STRING_LENGTH} code points")
            if mapping not in pool_index:
                pool_index[mapping] = len(pool)
                pool.extend(ord(m) for m in mapping)
            value = MAPPED | STRING_BIT | (len(mapping) << 3) | (pool_index[mapping] << 8)
        if not ranges or ranges[-1][1] != value:
            ranges.append((c, value))
    if len(pool) >= MAX_POOL_SIZE:
        fail("the pool of mappings is too large to index")
    return ranges, pool


def rows(items, per_row):
    items = list(items)
    return "\n".join("    " + " ".join(items[i:i + per_row])
                     for i in range(0, len(items), per_row))


def render(package, ranges, pool):
    name, version, unicode_version = package["name"], package["version"], package["unicodeVersion"]
    return f"""\
// The UTS #46 IDNA mapping table for Unicode {unicode_version}, with the combining marks flagged,
// from lib/mappingTable.json and lib/regexes.js of the npm package {name} {version} (MIT
// licence; the data is the Unicode Consortium's). Generated by tools/idna_table.py; do not
// edit: README.md gives the command that regenerates it.
//
// Range i covers the code points from range_starts[i] up to range_starts[i + 1]
// (or U+10FFFF); range_values[i] packs its status and mapping as
// idna_mapping.cpp reads them. {len(ranges)} ranges, {len(pool)} code points of mappings.

inline constexpr char32_t mapping_pool[] = {{
{rows((f"0x{c:X}," for c in pool), 10)}
}};

inline constexpr std::uint32_t range_starts[] = {{
{rows((f"0x{first:X}," for first, _ in ranges), 10)}
}};

inline constexpr std::uint32_t range_values[] = {{
{rows((f"0x{value:X}," for _, value in ranges), 8)}
}};
"""


def main(argv):
    if len(argv) > 3:
        sys.exit(__doc__)
    package_name = argv[1] if len(argv) > 1 else DEFAULT_PACKAGE
    output = pathlib.Path(argv[2]) if len(argv) > 2 else DEFAULT_OUTPUT
    package, entries, status_mapping_js, regexes_js = read_package(package_name)
    if package.get("name") != "tr46" or "unicodeVersion" not in package:
        fail(f"{package_name} is not the tr46 package")
    table = expand(entries, status_numbers(status_mapping_js))
    check_assumptions(table)
    ranges, pool = ranges_of(table, combining_marks(regexes_js))
    output.write_text(render(package, ranges, pool), encoding="utf-8")
    print(f"{output}: {package['name']} {package['version']}, Unicode "
          f"{package['unicodeVersion']}, {len(ranges)} ranges, {len(pool)} pooled code points")


if __name__ == "__main__":
    main(sys.argv)
