#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

"""Writes the seed corpora in fuzz/corpus/ from the engine's documented example cases.

fuzz_transform reads its input through FuzzedDataProvider, so its seeds are encoded here the way
that class decodes them: integers are taken from the end (most significant byte first), strings
from the front, each ended by a backslash and one other byte, a backslash itself doubled.
Run it again after changing the input layout of fuzz_transform.cpp.
"""

import pathlib
import shutil

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def cp(text):
    return text.encode("cp1252")


def fdp_string(data):
    return data.replace(b"\\", b"\\\\") + b"\\\n"


def sampled(data):
    """The hash by which fuzz_transform picks one input in 16384 for a run on threads."""
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    h ^= h >> 16
    return h & 16383 == 0


def transform(kind, lines, text1=b"", text2=b"", match_case=True, number=None, wide_number=False,
              number_form=None, line_model=False, copy_mask=None, part_size=None, repeat=None):
    """number: Text1 as a number (the small range unless wide_number; number_form: the form byte
    that writes it, as a uint32); text2 of one byte is sent as a byte; a kind outside -1..19 is
    sent as a full int32; line_model puts the lines into one CR LF text, copy_mask then copies
    some of them out again; part_size also runs the input in parts of that many lines; repeat
    (0..255) repeats the lines past the threaded threshold: the last line gets a suffix of digits
    that makes the input's hash pick it."""
    args = (kind, text1, text2, match_case, number, wide_number, number_form, line_model, copy_mask, part_size,
            repeat)
    if repeat is None:
        return encode_transform(lines, *args)
    for suffix in range(1 << 20):
        data = encode_transform(lines[:-1] + [lines[-1] + str(suffix).encode()], *args)
        if sampled(data):
            return data
    raise RuntimeError("no suffix makes the hash pick the input")


def encode_transform(lines, kind, text1, text2, match_case, number, wide_number, number_form, line_model, copy_mask,
                     part_size, repeat):
    front = b""
    back = []  # in the order the target consumes them
    flags = 1 if match_case else 0
    if -1 <= kind <= 19:
        back.append(kind + 1)
    else:
        back.append(252)
    if number_form is not None:
        flags |= 3 << 1
    elif number is not None:
        flags |= (2 if wide_number else 1) << 1
    if len(text2) == 1:
        flags |= 8
    if line_model:
        flags |= 16
        if copy_mask is not None:
            flags |= 32
    if part_size is not None:
        flags |= 64
    if repeat is not None:
        flags |= 128
    back.append(flags)
    if not -1 <= kind <= 19:
        back += list((kind + 2**31).to_bytes(4, "big"))
    if number_form is not None:
        back.append(number_form)
        back += list((number % 2**32).to_bytes(4, "big"))
    elif number is None:
        front += fdp_string(text1)
    elif wide_number:
        back += list((number + 2**31).to_bytes(4, "big"))
    else:
        back += list((number + 64).to_bytes(2, "big"))
    if len(text2) == 1:
        back.append(text2[0])
    else:
        front += fdp_string(text2)
    if line_model and copy_mask is not None:
        back.append(copy_mask)
    if part_size is not None:
        back.append(part_size - 1)
    if repeat is not None:
        back.append(repeat)
    front += b"".join(fdp_string(line) for line in lines)
    return front + bytes(reversed(back))


def parts(kind, file_bytes, text1=b"", text2=b"", match_case=True, number=None, part_byte=0, workers=0,
          stream_seed=None, pauses=False, run=None):
    """fuzz_parts: number sends Text1 as a small number; text2 of one byte is sent as a byte;
    part_byte below 192 gives parts of part_byte % 64 + 1 bytes; stream_seed reads the file as a
    stream in pieces drawn from that seed (pauses: the writer seems to pause at random); run =
    (position, length, byte) puts a run of one byte of that length into the file."""
    front = b""
    flags = (1 if match_case else 0) | (2 if number is not None else 0) | (4 if len(text2) == 1 else 0)
    flags |= (8 if stream_seed is not None else 0) | (16 if pauses else 0) | (32 if run else 0)
    back = [kind, flags, part_byte, workers]  # in the order the target consumes them
    if number is not None:
        back.append(number + 8)
    else:
        front += fdp_string(text1)
    if len(text2) == 1:
        back.append(text2[0])
    else:
        front += fdp_string(text2)
    if stream_seed is not None:
        back += list(stream_seed.to_bytes(4, "big"))
    if run:
        position, length, byte = run
        back += list(position.to_bytes(2, "big")) + list((length - 4000).to_bytes(2, "big")) + [byte]
    return front + file_bytes + bytes(reversed(back))


AB, ABC, ABCD = cp("ab:cd"), cp("a:b:c"), cp("abcd")

SEEDS = {
    "fuzz_transform": {
        "delete_at_start_2": transform(0, [AB, b""], number=2),
        "delete_at_end_1": transform(1, [AB, ABCD], number=1),
        "delete_before_char_minus_2": transform(2, [AB, ABC, ABCD], text2=b":", number=-2),
        "delete_before_char_min_int": transform(2, [AB, b":ab"], text2=b":", number=-2**31, wide_number=True),
        "delete_after_char_minus_9": transform(3, [AB, ABC, ABCD], text2=b":", number=-9),
        "insert_before_char": transform(6, [AB, cp(":ab"), ABC, ABCD, b""], text1=b"XY", text2=b":"),
        "insert_after_char": transform(7, [AB, cp("ab:"), ABCD], text1=b"XY", text2=b":"),
        "delete_all_before_char": transform(8, [AB, ABC, cp(":ab"), cp("ab:")], text1=b":"),
        "delete_all_after_blank": transform(9, [cp("foo bar baz"), cp("aXbxc")], text1=b" "),
        "replace_once_ignore_case": transform(10, [cp("ABcab"), cp("abcabc"), b""], cp("ab"), cp("X"), False,
                                             line_model=True),
        "replace_all_umlaut_ignore_case": transform(11, [cp("Ärger über Äpfel")], cp("ä"), cp("ae"), False),
        "replace_all_sharp_s": transform(11, [cp("Straße STRASSE"), cp("aaaaa")], cp("straße"), cp("Weg"), False,
                                        line_model=True, copy_mask=0b10),
        "number_lines_in_parts": transform(12, [cp(s) for s in ["eins", "", "drei", "vier", "", "sechs", "sieben",
                                                                 "acht", "neun", "zehn", "elf"]],
                                           text1=cp(". "), line_model=True, part_size=4),
        "upper_case": transform(13, [cp("Grüße aus Köln"), cp("abcdefghijklmnopqrstuvwxyz{}")], line_model=True),
        "capitalize_words": transform(15, [cp("hallo welt(test) foo-bar x.y"), cp("x{y}z a_b"),
                                                 cp("über öl; das ende"), cp("Grüße aus Köln")], line_model=True),
        "sort_german": transform(16, [cp(s) for s in ["Zebra", "Äpfel", "apfel", "Apfelsine", "Banane",
                                                       "Apfel", "", "apfel"]]),
        "filter_containing": transform(17, [cp(s) for s in ["Montag", "TAGEBUCH", "Nacht", ""]], cp("tag"),
                                       match_case=False, line_model=True, copy_mask=0b100),
        "filter_not_containing_umlaut": transform(18, [cp("Über uns"), cp("darüber")], cp("über"),
                                                  match_case=False, part_size=1),
        "filter_empty_text": transform(17, [cp("Montag")]),
        "kind_out_of_range": transform(1000000, [AB], text1=b"1"),
        "count_dollar_hex": transform(0, [AB, ABCD], number=2, number_form=0x20),
        "count_trailing_blank": transform(1, [AB], number=5, number_form=0x80),
        "number_minus_0x_blanks": transform(3, [AB, ABC], text2=b":", number=16, number_form=0x5B),
        "number_nine_hex_digits": transform(2, [AB], text2=b":", number=0x10000000, number_form=0x70),
        "threads_replace_all_ignore_case": transform(11, [cp("abcAB"), cp("xäby"), b""], cp("ab"), cp("X"), False,
                                                     line_model=True, repeat=1),
        "threads_delete_before_char": transform(2, [AB, ABC, ABCD], text2=b":", number=1, repeat=7),
        "below_threads_delete_after_char": transform(3, [AB, ABC, ABCD], text2=b":", number=-2, repeat=0),
        "threads_filter_not_containing": transform(18, [cp("Montag"), cp("Nacht"), cp("tag")], cp("TAG"),
                                                   match_case=False, line_model=True, copy_mask=0b1, repeat=200),
        "threads_insert_after_char_in_parts": transform(7, [AB, cp("ab:"), ABCD], cp("XY"), cp(":"), part_size=3,
                                                        repeat=40),
        "threads_sort": transform(16, [cp(s) for s in ["Zebra", "Äpfel", "apfel", ""]], repeat=0),
    },
    "fuzz_parseint": {
        name: text.encode("ascii")
        for name, text in {
            "leading_blanks": "  42", "dollar": "$2A", "x_lower": "x2a",
            "zero_x_upper": "0X2A", "trailing_blank": "42 ", "blank_after_sign": "- 42", "max": "2147483647",
            "min": "-2147483648", "max_plus_one": "2147483648", "hex_minus_one": "$FFFFFFFF",
            "hex_negated": "-$FFFFFFFF", "hex_nine_digits": "$100000000", "leading_zeros": "0000007",
        }.items()
    },
    "fuzz_textformat": {
        "lone_lf": b"eins\nzwei\n",
        "crlf": b"eins\r\nzwei\r\n\r\n",
        "lone_cr_and_lf_cr": b"a\rb\n\rc\r",
        "nul_in_second_line": b"eins\r\nzw\0ei\r\ndrei\n",
        "utf8_bom": "\ufeffGrüße\r\n".encode("utf-8"),
        "line_of_5000": b"x" * 5000 + b"\r\nkurz\r\n",
    },
    "fuzz_parts": {
        "number_lines_stream_split_breaks": parts(12, cp("eins\r\nzwei\rdrei\nvier\r\n\r\nfünf"), text1=cp(". "),
                                                  part_byte=2, workers=2, stream_seed=1),
        "replace_all_parts_of_one_byte": parts(11, cp("abcAB\r\nxäb\n\rab"), cp("ab"), cp("X"), match_case=False,
                                               workers=3),
        "sort_stream_until_nul": parts(16, cp("Zebra\nÄpfel\r\napfel\rBanane\0ignored\r\n"), part_byte=5,
                                       stream_seed=7),
        "filter_long_line_stream": parts(18, cp("Montag\r\nNacht\ntag\r"), cp("tag"), part_byte=63,
                                         workers=1, stream_seed=12345, run=(3, 5000, ord("x"))),
        "delete_before_char_nul": parts(2, b"ab:cd\r\nx\0y:z\r\n", number=1, text2=b":", part_byte=6),
        "capitalize_writer_pauses": parts(15, b"hallo welt\r\nfoo(bar)\r\r\n", part_byte=9, workers=1,
                                          stream_seed=99, pauses=True),
        "upper_case_large_parts": parts(13, b"abc\n" * 40 + b"x" * 20, part_byte=200, workers=2,
                                        run=(10, 4097, ord("y"))),
    },
    "fuzz_cp1252": {
        "all_bytes": bytes(range(256)),
        "german_text": cp("Grüße aus Köln für 5 €"),
        "utf16_with_surrogates": "Grüße €".encode("utf-16-le") + "\U0001F600".encode("utf-16-le") + b"\x00\xd8",
        "utf8_text": "Grüße aus Köln".encode("utf-8"),
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = CORPUS / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
