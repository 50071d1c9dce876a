// Settings files of any text, through the one reader the native programs and the page share:
// a refused text must name one of its own lines (a NUL byte, a line too long, a line that is
// none, an unknown name, a bad map or value), and a text taken gives values each from one of
// its lines, in the file's order.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/common/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int lines = static_cast<int>(SplitSettingsLines(text).size());
  SettingsContents contents;
  SettingsRefusal refusal;
  if (!ReadSettingsText(text, contents, refusal) || !CheckSettingsValues(contents, refusal)) {
    if (refusal.line < 1 || refusal.line > lines || refusal.reason.empty())
      FuzzFail("a refusal without a line of the text: line " + std::to_string(refusal.line) + ": " + refusal.reason);
    return 0;
  }
  int last = 0;
  for (const SettingsValue& value : contents.values) {
    if (value.line <= last || value.line > lines) FuzzFail("a value from no line of the text, or out of order");
    last = value.line;
  }
  return 0;
}
