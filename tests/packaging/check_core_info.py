#!/usr/bin/python3
"""Checks a libretro core's description for frontends (its .info) against the core itself.

The file is read as RetroArch reads core infos, but strictly: every line is blank, a comment or
key = "value", each key once, the keys a frontend lists a core by present and its flags "true" or
"false". The core, opened with dlopen, must say what the file says: its name, version and
extensions, whether it needs a path to content, whether it starts without content and whether it
has core options.

Usage: check_core_info.py INFO CORE   (exit status 1 on any problem, each said on a line)
"""
import ctypes
import re
import sys

REQUIRED = ["display_name", "authors", "supported_extensions", "corename", "license",
            "display_version", "systemname", "systemid", "database", "supports_no_game",
            "savestate", "savestate_features", "needs_fullpath", "core_options", "description"]
FLAGS = ["supports_no_game", "single_purpose", "savestate", "cheats", "input_descriptors",
         "memory_descriptors", "libretro_saves", "core_options", "load_subsystem", "hw_render",
         "needs_fullpath", "disk_control", "is_experimental"]
SAVESTATE_FEATURES = ["null", "basic", "serialized", "deterministic"]
LINE = re.compile(r'^([a-z0-9_]+) = "([^"\\]*)"$')
# The environment calls that say a core starts without content and that it has options.
SET_VARIABLES, SET_SUPPORT_NO_GAME = 16, 18
SET_CORE_OPTIONS, SET_CORE_OPTIONS_INTL, SET_CORE_OPTIONS_V2, SET_CORE_OPTIONS_V2_INTL = 53, 54, 67, 68


class SystemInfo(ctypes.Structure):
    _fields_ = [("library_name", ctypes.c_char_p), ("library_version", ctypes.c_char_p),
                ("valid_extensions", ctypes.c_char_p), ("need_fullpath", ctypes.c_bool),
                ("block_extract", ctypes.c_bool)]


def main(info_path, core_path):
    problems = []
    entries = {}
    with open(info_path, encoding="utf-8") as info:
        for number, line in enumerate(info.read().split("\n"), 1):
            if line == "" or line.startswith("#"):
                continue
            match = LINE.match(line)
            if not match:
                problems.append(f"line {number} is not key = \"value\": {line}")
            elif match.group(1) in entries:
                problems.append(f"line {number}: {match.group(1)} a second time")
            else:
                entries[match.group(1)] = match.group(2)
    problems += [f"no {key}" for key in REQUIRED if key not in entries]
    problems += [f"{key} is \"{entries[key]}\", not \"true\" or \"false\""
                 for key in FLAGS if key in entries and entries[key] not in ("true", "false")]
    if entries.get("savestate_features", "null") not in SAVESTATE_FEATURES:
        problems.append(f"savestate_features is \"{entries['savestate_features']}\"")
    if entries.get("savestate") == "false" and entries.get("savestate_features", "null") != "null":
        problems.append("savestate features without save states")

    core = ctypes.CDLL(core_path)
    core.retro_api_version.restype = ctypes.c_uint
    if core.retro_api_version() != 1:
        problems.append(f"the core's API version is {core.retro_api_version()}, not 1")
    system = SystemInfo()
    core.retro_get_system_info(ctypes.byref(system))
    said = {"corename": system.library_name.decode(), "display_version": system.library_version.decode(),
            "supported_extensions": (system.valid_extensions or b"").decode(),
            "needs_fullpath": "true" if system.need_fullpath else "false"}

    calls = {}
    Environment = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_uint, ctypes.c_void_p)

    def environment(command, data):
        if command == SET_SUPPORT_NO_GAME:
            calls[command] = ctypes.cast(data, ctypes.POINTER(ctypes.c_bool))[0]
            return True
        if command in (SET_VARIABLES, SET_CORE_OPTIONS, SET_CORE_OPTIONS_INTL, SET_CORE_OPTIONS_V2,
                       SET_CORE_OPTIONS_V2_INTL):
            calls[SET_VARIABLES] = True
            return True
        return False
    callback = Environment(environment)
    core.retro_set_environment(callback)
    said["supports_no_game"] = "true" if calls.get(SET_SUPPORT_NO_GAME) else "false"
    said["core_options"] = "true" if calls.get(SET_VARIABLES) else "false"
    for key, value in said.items():
        if entries.get(key, "false" if key in FLAGS else "") != value:
            problems.append(f"{key} is \"{entries.get(key)}\" in the .info, the core says \"{value}\"")

    for problem in problems:
        print(f"FAIL: {info_path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check_core_info.py INFO CORE")
    sys.exit(main(sys.argv[1], sys.argv[2]))
