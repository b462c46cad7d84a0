#!/usr/bin/env python3
"""Checks quorle's conversions against a real renderer, Debian's ansilove.

ansilove draws an art file into a PNG picture the way a BBS screen shows it
and reads the SAUCE record. Each case converts art files with the built tool,
renders the original and the converted copy and compares the pictures pixel
by pixel.

Cases:
  example-lf     the repository's example screen converted with -lf
  corpus-lf      every file of the shared art corpus converted with -lf
  example-sauce  the example screen converted with --sauce
  corpus-sauce   every corpus file that ends in a SAUCE record, with --sauce

-lf must not change the picture. The one difference allowed is a lone CR
(one not followed by LF): quorle makes it a line end, while ansilove ignores
CR bytes altogether. Such a file must then render like the original with its
lone CRs replaced by LF. --sauce must leave exactly the input less its last
128 bytes, and `ansilove -s` must find no record in it; whether the picture
changes is reported with ansilove's reason, but not judged, because ansilove
itself draws a file differently with and without a record.

Exit status: 0 passed, 1 failed, 77 skipped (ansilove or the corpus missing).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib

SKIPPED = 77
CR, LF, SUB = 0x0D, 0x0A, 0x1A
SAUCE_SIZE = 128
SAUCE_ID = b"SAUCE"
SAUCE_COMMENTS_OFFSET = 104  # number of 64-byte comment lines before the record
SAUCE_FLAGS_OFFSET = 105  # bit 0: iCE colours (no blinking, bright backgrounds)
FONT_HEIGHT = 16  # ansilove's default 80x25 font: one text line is 16 pixel rows
PROGRESS_TEXT = b"Progress: "


# --- PNG pictures -------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by PNG colour type


class Picture:
    """A decoded non-interlaced PNG: its header, palette and unfiltered rows."""

    def __init__(self, path):
        data = open(path, "rb").read()
        if not data.startswith(PNG_SIGNATURE):
            raise ValueError(f"{path}: not a PNG file")
        chunks = {}
        compressed = bytearray()
        position = len(PNG_SIGNATURE)
        while position + 8 <= len(data):
            length, kind = struct.unpack(">I4s", data[position:position + 8])
            body = data[position + 8:position + 8 + length]
            position += 12 + length
            if kind == b"IDAT":
                compressed += body
            else:
                chunks.setdefault(kind, body)
        (self.width, self.height, self.depth, self.colour_type, _, _,
         interlace) = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
        if interlace:
            raise ValueError(f"{path}: interlaced PNG files are not supported")
        self.palette = chunks.get(b"PLTE", b"")
        self.transparency = chunks.get(b"tRNS", b"")
        bits_per_pixel = CHANNELS[self.colour_type] * self.depth
        self.pixel_bytes = max(1, bits_per_pixel // 8)
        self.stride = (self.width * bits_per_pixel + 7) // 8
        self.rows = self._unfilter(zlib.decompress(bytes(compressed)))

    def _unfilter(self, raw):
        rows = []
        previous = bytes(self.stride)
        for y in range(self.height):
            start = y * (self.stride + 1)
            kind = raw[start]
            line = raw[start + 1:start + 1 + self.stride]
            if kind != 0:
                line = self._reverse_filter(kind, bytearray(line), previous)
            rows.append(bytes(line))
            previous = rows[-1]
        return rows

    def _reverse_filter(self, kind, line, previous):
        step = self.pixel_bytes
        for i in range(len(line)):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            upper_left = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, upper_left)) & 0xFF
            else:
                raise ValueError(f"unknown PNG filter type {kind}")
        return line

    def encoding(self):
        return (self.depth, self.colour_type, self.palette, self.transparency)

    def colours(self, y):
        """Row y as a list of (red, green, blue, alpha) values."""
        samples = unpack_samples(self.rows[y], self.depth)
        channels = CHANNELS[self.colour_type]
        pixels = [tuple(samples[x * channels:(x + 1) * channels]) for x in range(self.width)]
        top = (1 << self.depth) - 1
        if self.colour_type == 3:
            return [tuple(self.palette[3 * p[0]:3 * p[0] + 3]) + (self._alpha(p[0]),)
                    for p in pixels]
        if self.colour_type == 0:
            return [(p[0], p[0], p[0], top) for p in pixels]
        if self.colour_type == 4:
            return [(p[0], p[0], p[0], p[1]) for p in pixels]
        if self.colour_type == 2:
            return [p + (top,) for p in pixels]
        return pixels

    def _alpha(self, index):
        return self.transparency[index] if index < len(self.transparency) else 255


def paeth(left, up, upper_left):
    estimate = left + up - upper_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - upper_left))
    return (left, up, upper_left)[distances.index(min(distances))]


def unpack_samples(line, depth):
    if depth == 8:
        return list(line)
    if depth == 16:
        return [line[i] << 8 | line[i + 1] for i in range(0, len(line), 2)]
    per_byte = 8 // depth
    mask = (1 << depth) - 1
    return [(byte >> (8 - depth * (k + 1))) & mask for byte in line for k in range(per_byte)]


def first_difference(a, b):
    """None when both pictures show the same pixels, else where they first differ."""
    if (a.width, a.height) != (b.width, b.height):
        return (f"size {a.width}x{a.height} against {b.width}x{b.height} pixels "
                f"({a.height // FONT_HEIGHT} against {b.height // FONT_HEIGHT} text lines)")
    same_encoding = a.encoding() == b.encoding()
    for y in range(a.height):
        if same_encoding and a.rows[y] == b.rows[y]:
            continue
        if a.colours(y) != b.colours(y):
            return f"pixel row {y} (text line {y // FONT_HEIGHT + 1})"
    return None


# --- the programs -------------------------------------------------------------

class Checker:
    def __init__(self, tool, work):
        self.tool = tool  # the command that starts quorle, as a list
        self.work = work
        self.failures = 0
        self.checked = 0
        shutil.rmtree(work, ignore_errors=True)
        for folder in ("in", "out", "reference", "png"):
            os.makedirs(os.path.join(work, folder))

    def fail(self, name, why):
        self.failures += 1
        print(f"FAIL {name}: {why}")

    def stage(self, source):
        """A writable copy of the source (quorle opens its input read-write)."""
        name = os.path.basename(source)
        copy = os.path.join(self.work, "in", name)
        shutil.copyfile(source, copy)
        return name, copy

    def convert(self, copy, switch):
        """Runs quorle with no terminal and no answer at hand; returns status, stdout, output path."""
        output = os.path.join(self.work, "out", os.path.basename(copy))
        done = subprocess.run(self.tool + [copy, output, switch], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.stderr:
            print(done.stderr.decode(errors="replace"), end="", file=sys.stderr)
        return done.returncode, done.stdout, output

    def render(self, art, label):
        """Renders with ansilove, None when it fails; the file name's extension picks ansilove's mode."""
        png = os.path.join(self.work, "png", f"{os.path.basename(art)}.{label}.png")
        done = subprocess.run(["ansilove", "-q", "-o", png, art],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        return Picture(png) if done.returncode == 0 and os.path.exists(png) else None

    def converted(self, name, status, messages, output):
        if status != 0 or PROGRESS_TEXT not in messages or not os.path.exists(output):
            first_line = next((line for line in messages.splitlines() if line.strip()), b"")
            self.fail(name, f"not converted (status {status}, first message "
                            f"{first_line.decode(errors='replace')!r})")
            return False
        return True


def lone_carriage_returns(data):
    return [i for i, byte in enumerate(data)
            if byte == CR and (i + 1 == len(data) or data[i + 1] != LF)]


def has_sauce(data):
    return len(data) >= SAUCE_SIZE and data[-SAUCE_SIZE:].startswith(SAUCE_ID)


def check_lf(checker, source):
    name, copy = checker.stage(source)
    data = open(copy, "rb").read()
    status, messages, output = checker.convert(copy, "-lf")
    checker.checked += 1
    if CR not in data:
        if status != 0 or b"The file all ready is in LF/Unix format. Aborting..." not in messages \
                or os.path.exists(output):
            checker.fail(name, "a file without CR was not refused")
        else:
            print(f"ok   {name}: no CR byte, refused as it should be")
        return
    if not checker.converted(name, status, messages, output):
        return
    result = open(output, "rb").read()
    if CR in result:
        checker.fail(name, "the converted file still holds a CR byte")
        return
    if has_sauce(data) and not sauce_record_kept(checker, name, data, result):
        return
    # ansilove skips CR bytes, so the converted file must look like the
    # original with its lone CRs made into line ends (the original itself when
    # it has none).
    lone = lone_carriage_returns(data)
    expected_path = copy
    if lone:
        reference = bytearray(data)
        for offset in lone:
            reference[offset] = LF
        expected_path = os.path.join(checker.work, "reference", name)
        open(expected_path, "wb").write(reference)
    expected = checker.render(expected_path, "expected")
    converted = checker.render(output, "lf")
    if expected is None or converted is None:
        checker.fail(name, "ansilove could not render it")
        return
    difference = first_difference(expected, converted)
    if difference is not None:
        checker.fail(name, f"renders differently, first at {difference}")
        return
    if not lone:
        print(f"ok   {name}: renders the same")
        return
    shown = ", ".join(str(offset) for offset in lone[:8]) + (", ..." if len(lone) > 8 else "")
    original = checker.render(copy, "original")
    against_original = first_difference(original, converted) if original else "not rendered"
    effect = (f"differs from the original ({against_original})" if against_original
              else "still renders the same")
    print(f"ok   {name}: {effect}: {len(lone)} lone CR(s) at offset {shown} became line ends "
          "(ansilove ignores CR bytes)")


def sauce_record_kept(checker, name, data, result):
    """After -lf the record must still end the file, unless a CR LF pair inside it shrank it."""
    record = data[-SAUCE_SIZE:]
    pairs = record.count(bytes([CR, LF]))
    if pairs:
        if result[-(SAUCE_SIZE - pairs):].startswith(SAUCE_ID):
            print(f"note {name}: {pairs} CR LF pair(s) inside the SAUCE record became LF, so the "
                  "record no longer ends the file; pictures not compared")
        else:
            checker.fail(name, "the SAUCE record is not where -lf leaves it")
        return False
    if not has_sauce(result):
        checker.fail(name, "the SAUCE record no longer ends the file")
        return False
    changed = [i for i in range(SAUCE_SIZE) if record[i] != result[-SAUCE_SIZE + i]]
    if changed:
        print(f"note {name}: -lf also changed the SAUCE record at record offset(s) "
              f"{', '.join(map(str, changed))}: a lone CR in a binary field became LF")
    return True


def sauce_render_reason(data):
    """Why ansilove draws this file differently once its record is gone."""
    record = data[-SAUCE_SIZE:]
    reasons = []
    if bytes([SUB]) not in data[:-SAUCE_SIZE]:
        if record[SAUCE_COMMENTS_OFFSET]:
            reasons.append("no end-of-file byte 26 stops ansilove, and with a record it cuts "
                           "129 bytes less the comment block, so it drew the comment block and "
                           "the start of the record as text")
        else:
            reasons.append("no end-of-file byte 26 stands before the record, but ansilove cuts "
                           "129 bytes when it finds one, so it left out the last byte of the art")
    if record[SAUCE_FLAGS_OFFSET] & 1:
        reasons.append("the record's iCE colour flag made ansilove draw blinking "
                       "backgrounds bright")
    return "; ".join(reasons) or "unexplained"


def check_sauce(checker, source):
    name, copy = checker.stage(source)
    data = open(copy, "rb").read()
    if not has_sauce(data):
        return
    checker.checked += 1
    status, messages, output = checker.convert(copy, "--sauce")
    if not checker.converted(name, status, messages, output):
        return
    if open(output, "rb").read() != data[:-SAUCE_SIZE]:
        checker.fail(name, "the output is not the input less its last 128 bytes")
        return
    shown = subprocess.run(["ansilove", "-s", output], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, check=True).stdout
    if b"does not have a SAUCE record" not in shown:
        checker.fail(name, "ansilove -s still finds a SAUCE record")
        return
    original = checker.render(copy, "original")
    converted = checker.render(output, "nosauce")
    if original is None or converted is None:
        checker.fail(name, "ansilove could not render it")
        return
    difference = first_difference(original, converted)
    if difference is None:
        print(f"ok   {name}: no SAUCE record left, renders the same")
    else:
        print(f"ok   {name}: no SAUCE record left; renders differently ({difference}): "
              f"{sauce_render_reason(data)}")


def corpus_files(corpus):
    return [os.path.join(corpus, name) for name in sorted(os.listdir(corpus))
            if name != "MANIFEST.tsv" and os.path.isfile(os.path.join(corpus, name))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the quorle binary")
    parser.add_argument("--emulator", action="append", default=[],
                        help="a word of the command that runs the tool when it is built for "
                             "another machine (repeated: the emulator, then its options)")
    parser.add_argument("--example", required=True, help="the repository's example screen")
    parser.add_argument("--corpus", required=True, help="the shared art corpus folder")
    parser.add_argument("--work", required=True, help="scratch folder, emptied first")
    parser.add_argument("case", choices=["example-lf", "corpus-lf", "example-sauce",
                                         "corpus-sauce"])
    arguments = parser.parse_args()

    if shutil.which("ansilove") is None:
        print("SKIP: ansilove is not installed (Debian package ansilove)")
        return SKIPPED
    if arguments.case.startswith("corpus"):
        if not os.path.isdir(arguments.corpus):
            print(f"SKIP: no art corpus at {arguments.corpus} "
                  "(configure with -DQUORLE_CORPUS_DIR=<folder> to check one)")
            return SKIPPED
        files = corpus_files(arguments.corpus)
    else:
        files = [arguments.example]

    checker = Checker(arguments.emulator + [os.path.abspath(arguments.tool)], arguments.work)
    check = check_lf if arguments.case.endswith("-lf") else check_sauce
    for source in files:
        check(checker, source)
    print(f"{arguments.case}: {checker.checked} file(s) checked, {checker.failures} failed")
    if checker.checked == 0:
        print("FAIL: nothing was checked")
        return 1
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
