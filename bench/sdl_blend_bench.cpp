// The window's row blend (the sharp filter's rows between two picture rows): the vector form
// beside the scalar one, on rows as wide as the picture placed 4:3 in a window 960 x 720 and
// full screen at 1920 x 1080. The two are timed in turns, round after round, and each one's
// fastest round is printed: nanoseconds a row, and the rows a frame that blends every row
// (a fade of the whole picture: 720 or 1080 rows, most of them blended) would cost in each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "hosts/sdl/sdl_blend.h"

namespace {
using BlendRowFunction = void (*)(const uint32_t*, const uint32_t*, uint32_t, uint32_t*, size_t);

// Nanoseconds a row, `rows` rows blended one after another with every weight in turn.
double RowNanoseconds(BlendRowFunction blend, std::vector<uint32_t>& a, std::vector<uint32_t>& b,
                      std::vector<uint32_t>& out, int rows) {
  const auto start = std::chrono::steady_clock::now();
  for (int row = 0; row < rows; ++row) blend(a.data(), b.data(), static_cast<uint32_t>(row % 255 + 1), out.data(), a.size());
  const double nanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  a[static_cast<size_t>(rows) % a.size()] ^= out[0];  // the rows are used
  return nanoseconds / rows;
}
}  // namespace

int main() {
  std::printf("%-28s %14s %14s %8s %18s %18s\n", "row", "vector ns/row", "scalar ns/row", "scalar/", "vector us/frame",
              "scalar us/frame");
  const struct {
    const char* what;
    size_t width;
    int height;
  } sizes[] = {{"960 x 720 (960 wide)", 960, 720}, {"1920 x 1080 (1440 wide)", 1440, 1080}};
  for (const auto& size : sizes) {
    std::vector<uint32_t> a(size.width), b(size.width), out(size.width);
    for (size_t i = 0; i < size.width; ++i) {
      a[i] = static_cast<uint32_t>(i * 2654435761u);
      b[i] = static_cast<uint32_t>(i * 40503u + 12345u);
    }
    double vector = 1e300, scalar = 1e300;
    constexpr int Rounds = 15, Rows = 20000;
    for (int round = 0; round < Rounds; ++round) {
      vector = std::min(vector, RowNanoseconds(BlendRow, a, b, out, Rows));
      scalar = std::min(scalar, RowNanoseconds(BlendRowScalar, a, b, out, Rows));
    }
    std::printf("%-28s %14.0f %14.0f %8.2f %18.0f %18.0f\n", size.what, vector, scalar, scalar / vector,
                vector * size.height / 1000, scalar * size.height / 1000);
  }
  return 0;
}
