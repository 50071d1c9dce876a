#!/bin/sh
# The house rules: the program layers never include a host's or the operating system's headers;
# machine/ and runtime/ may use the C library's files and clock, but no windowing, threads or PNG.
cd "$1" || exit 2
bad=$(grep -rnE '#include *[<"](SDL|png\.h|unistd\.h|sys/|fstream|thread|windows\.h|termios\.h|dirent\.h|poll\.h|signal\.h|csignal|filesystem|iostream|cstdio)' common game speedset 2>/dev/null)
bad="$bad$(grep -rnE '#include *[<"](SDL|png\.h|thread|windows\.h|termios\.h)' machine runtime 2>/dev/null)"
if [ -n "$bad" ]; then
  echo "Program layers include host or OS headers:"
  echo "$bad"
  exit 1
fi
echo "house rules kept"
