#!/bin/sh
# The house-rules check itself: a small tree that keeps the rules passes, and each upward or
# forbidden include, a host that reads the PC's memory, and a hand-written declaration in a
# machine source each make it fail. Usage: check_layers_test.sh <path of check_layers.sh>
check=$1
tree=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-layers-XXXXXX") || exit 2
trap 'rm -rf "$tree"' EXIT
make_tree() {
  rm -rf "$tree"/*
  mkdir -p "$tree/game/sound" "$tree/speedset" "$tree/common" "$tree/runtime" \
    "$tree/machine/hardware" "$tree/hosts/sdl" "$tree/os"
  printf '#include "game/sound/effects.h"\n#include "machine/bios/bios.h"\n#include "runtime/system.h"\n' > "$tree/game/sound/sound.cpp"
  printf '#include "common/random.h"\n' > "$tree/speedset/tree.cpp"
  printf '#include "runtime/system.h"\n' > "$tree/common/random.cpp"
  printf '#include "machine/dos/dos.h"\n' > "$tree/runtime/files.cpp"
  printf '#include "machine/internal.h"\nnamespace {\nint Count = 0;\n}  // namespace\nvoid ResetPic() {\n  ReadPort(0x20);\n}\n' > "$tree/machine/hardware/pic.cpp"
  printf '#include "os/work_file.h"\n#include <unistd.h>\n' > "$tree/os/work_file.cpp"
  printf '#include "machine/seam.h"\n#include <SDL.h>\nvoid Show(const Frame& frame) { Draw(frame.pixels); }\n' > "$tree/hosts/sdl/sdl_host.cpp"
}
failures=0
expect() {  # wanted status (kept|broken), what, file, line to add
  make_tree
  [ -n "$3" ] && printf '%s\n' "$4" >> "$tree/$3"
  if sh "$check" "$tree" > "$tree.out" 2>&1; then got=kept; else got=broken; fi
  if [ "$got" != "$1" ]; then
    echo "FAIL: $2: the rules were $got"
    cat "$tree.out"
    failures=$((failures + 1))
  fi
  rm -f "$tree.out"
}
expect kept "a tree that keeps the rules" "" ""
expect broken "a game file includes a host" game/sound/sound.cpp '#include "hosts/sdl/sdl_host.h"'
expect broken "a game file includes a hardware header" game/sound/sound.cpp '#include "machine/hardware/vga.h"'
expect broken "a game file includes the machine's internals" game/sound/sound.cpp '#include "machine/internal.h"'
expect broken "a program includes the OS" speedset/tree.cpp '#include <unistd.h>'
expect broken "common includes the game" common/random.cpp '#include "game/play/board.h"'
expect broken "the machine includes a program" machine/hardware/pic.cpp '#include "game/sound/sound.h"'
expect broken "the runtime includes a host" runtime/files.cpp '#include "hosts/common/capture.h"'
expect broken "the machine uses the windowing library" machine/hardware/pic.cpp '#include <SDL.h>'
expect broken "a program includes the OS utilities" game/sound/sound.cpp '#include "os/work_file.h"'
expect broken "the OS utilities include the machine" os/work_file.cpp '#include "machine/seam.h"'
expect broken "a host includes a hardware header" hosts/sdl/sdl_host.cpp '#include "machine/hardware/vga.h"'
expect broken "a host reads Vga" hosts/sdl/sdl_host.cpp 'int Mode() { return Vga.mode; }'
expect broken "a host sets the PC's settings" hosts/sdl/sdl_host.cpp 'void Start() { Settings.video = VideoAdapter::TextOnly; }'
expect broken "a host replaces the PC's settings" hosts/sdl/sdl_host.cpp 'void Start() { Settings = MachineSettings{}; }'
expect kept "a host sets its own settings" hosts/sdl/sdl_host.cpp 'void Start() { HostSettings.scale = 2; }'
expect kept "a host names the VGA card of the setup" hosts/sdl/sdl_host.cpp 'VideoAdapter Card() { return VideoAdapter::Vga; }'
expect broken "a host reads Vga beside the setup's card" hosts/sdl/sdl_host.cpp 'int Mode() { return VideoAdapter::Vga == Card() ? Vga.mode : 0; }'
expect broken "a host reads Memory" hosts/sdl/sdl_host.cpp 'uint8_t First() { return Memory[0]; }'
expect broken "the machine reads the environment" machine/hardware/pic.cpp 'const char* Speed() { return std::getenv("PC_CPU"); }'
expect broken "the machine reads the host's clock" machine/hardware/pic.cpp 'long Now() { return std::time(nullptr); }'
expect broken "a hand-written declaration in the machine" machine/hardware/pic.cpp 'void DeliverPendingInterrupts();  // pic.cpp'
expect broken "a hand-written extern in the machine" machine/hardware/pic.cpp 'extern uint8_t Latched;'
[ "$failures" = 0 ] || exit 1
echo "the house-rules check finds every broken rule"
