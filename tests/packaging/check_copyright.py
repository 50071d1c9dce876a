#!/usr/bin/python3
"""The copyright file: machine-readable (read strictly as Debian's copyright format), a
paragraph for every licence it names, pointing at a licence text the system has, and the font
tables' paragraph with the copyright and licence of the video BIOS package they are taken from.

Usage: check_copyright.py COPYRIGHT VIDEO_BIOS_COPYRIGHT"""
import os
import re
import sys

from debian.copyright import Copyright


def read(path):
    with open(path, encoding="utf-8") as file:
        return Copyright(file, strict=True)


def main():
    ours, bios = read(sys.argv[1]), read(sys.argv[2])
    problems = []
    licences = {paragraph.license.synopsis: paragraph.license.text
                for paragraph in ours.all_license_paragraphs()}
    for paragraph in ours.all_files_paragraphs():
        name = paragraph.license.synopsis
        if name not in licences:
            problems.append(f"{paragraph.files}: no paragraph for the licence {name}")
    for name, text in licences.items():
        for path in re.findall(r"/usr/share/common-licenses/[A-Za-z0-9.+-]+", text):
            if not os.path.isfile(path):
                problems.append(f"{name}: {path} is not there")
        if "/usr/share/common-licenses/" not in text:
            problems.append(f"{name}: no pointer to the licence's text")
    fonts = ours.find_files_paragraph("generated/machine/fonts_data.cpp")
    source = bios.find_files_paragraph("vgabios.bin")
    if fonts is None or fonts.files == ("*",):
        problems.append("no paragraph for the font tables")
    elif (fonts.copyright, fonts.license.synopsis) != (source.copyright, source.license.synopsis):
        problems.append("the font tables' copyright or licence is not the video BIOS package's")
    for problem in problems:
        print(f"FAIL: {problem}")
    if not problems:
        print("PASS")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
