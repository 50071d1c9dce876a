#!/bin/sh
# The house rules, over the source tree given as $1. Arrows point down only:
#   programs (common, game, speedset) -> runtime -> machine -> os; hosts -> machine's seam, os.
# - os/ (the host operating system's utilities) includes nothing of ours but itself.
# - The program layers include no host's or operating system's headers, no host of ours and no
#   part of the machine below its BIOS and DOS services (hardware/, internal.h).
# - common/ includes neither program; machine/ and runtime/ include no program and no host;
#   machine/ and runtime/ use no windowing, threads or PNG.
# - No host reads the PC's memory or devices (Memory, Vga, RealPointer, PeekWord): hosts get
#   frames through the seam, and include no hardware header of the machine. (The setup's
#   VideoAdapter::Vga names a card, not the device.)
# - The machine reads no environment variable and not the host's clock: its settings, the time
#   of day among them, are the value handed to PowerOn.
# - No host writes the PC's own state: the PC's settings are one value handed to PowerOn, and
#   the machine's copy of them (Settings) is its own.
# - The parts of the machine declare what they share in headers: no declaration written by hand
#   at file scope of a machine/ source file.
cd "$1" || exit 2
fail=0
report() {  # title, findings
  if [ -n "$2" ]; then
    echo "$1:"
    echo "$2"
    fail=1
  fi
}
includes() {  # pattern, folders...
  pattern=$1
  shift
  grep -rnE "#include *[<\"]($pattern)" "$@" 2>/dev/null
}
report "Program layers include host or OS headers" \
  "$(includes 'SDL|png\.h|unistd\.h|sys/|fstream|thread|windows\.h|termios\.h|dirent\.h|poll\.h|signal\.h|csignal|filesystem|iostream|cstdio' common game speedset)"
report "Program layers include a host or the machine's hardware" \
  "$(includes 'hosts/|os/|machine/hardware/|machine/internal\.h' common game speedset)"
report "os/ includes a layer above it" "$(includes 'game/|speedset/|common/|runtime/|machine/|hosts/' os)"
report "common/ includes a program" "$(includes 'game/|speedset/' common)"
report "The machine or the runtime includes a program or a host" \
  "$(includes 'game/|speedset/|common/|hosts/' machine runtime)"
report "The machine or the runtime includes windowing, threads or PNG" \
  "$(includes 'SDL|png\.h|thread|windows\.h|termios\.h' machine runtime)"
report "The machine reads the environment or the host's clock (its settings come to PowerOn)" \
  "$(grep -rnE 'getenv|localtime|[^A-Za-z_]time\(' machine 2>/dev/null)"
report "Hosts include the machine's hardware" "$(includes 'machine/hardware/|machine/internal\.h' hosts)"
report "Hosts read the PC's memory or devices" \
  "$(grep -rnwE 'Memory|Vga|RealPointer|PeekWord|PokeWord' hosts 2>/dev/null | sed 's/VideoAdapter::Vga//g' |
    grep -wE 'Memory|Vga|RealPointer|PeekWord|PokeWord')"
report "Hosts write the PC's own state (its settings go to PowerOn)" \
  "$(grep -rnE '(^|[^A-Za-z0-9_])Settings *(\.|=[^=]|\[)' hosts 2>/dev/null)"
report "Hand-written declarations in machine/ sources (put them in a header)" \
  "$(grep -rnE '^(extern +[^"]|[A-Za-z_][A-Za-z0-9_:<>*& ]* [*&]?[A-Za-z_][A-Za-z0-9_]*\([^{]*\); *(//.*)?$)' machine --include=*.cpp 2>/dev/null)"
[ "$fail" = 0 ] || exit 1
echo "house rules kept"
