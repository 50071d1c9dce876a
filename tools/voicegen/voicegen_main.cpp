// voicegen: synthesises the game's six voice effects and writes them as a C++ source holding
// six complete Creative Voice Files one after another (see game/sound/effect_data.h).
//   voicegen <output.cpp> [folder]   with a folder, also writes each effect there as a .voc
//                                    file, to listen to or look at with other tools.
// Every effect is made from code: oscillators, filtered noise and envelopes, from a fixed seed,
// so the output is the same on every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr double Pi = 3.14159265358979323846;

struct EffectRecipe {
  const char* name;    // name of the effect in the program, and of its .voc file
  uint8_t timeConstant;
  uint32_t sampleCount;
  void (*synthesise)(std::vector<double>& out, double rate);
};

// A small deterministic noise source (the same linear congruential step as the game's).
struct Noise {
  uint32_t seed = 0x2468ACE1u;
  double Next() {  // -1 to 1
    seed = seed * 134775813u + 1u;
    return static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
  }
};

// A biquad filter in the usual direct form; coefficients from the audio cookbook formulas.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void SetLowPass(double frequency, double q, double rate) {
    const double w = 2 * Pi * frequency / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    b0 = (1 - c) / 2 / a0; b1 = (1 - c) / a0; b2 = b0;
    a1 = -2 * c / a0; a2 = (1 - alpha) / a0;
  }
  void SetBandPass(double frequency, double q, double rate) {
    const double w = 2 * Pi * frequency / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    b0 = alpha / a0; b1 = 0; b2 = -alpha / a0;
    a1 = -2 * c / a0; a2 = (1 - alpha) / a0;
  }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1; x1 = x; y2 = y1; y1 = y;
    return y;
  }
};

// Exponential glide from `from` to `to` as `position` goes from 0 to 1.
double Glide(double from, double to, double position) { return from * std::pow(to / from, position); }

// A smooth rise over `attack` seconds.
double Attack(double t, double attack) { return t >= attack ? 1.0 : std::sin(0.5 * Pi * t / attack); }

// A smooth fall over the last `release` seconds of `length`.
double Release(double t, double length, double release) {
  const double left = length - t;
  return left >= release ? 1.0 : std::max(0.0, std::sin(0.5 * Pi * left / release));
}

// A falling, noisy explosion: low-passed noise whose cut-off sinks, over a sinking rumble.
void SynthesiseDeath(std::vector<double>& out, double rate) {
  Noise noise;
  Biquad filter, body;
  double phase = 0;
  const double length = out.size() / rate;
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = n / rate, position = t / length;
    filter.SetLowPass(Glide(1900, 140, position), 0.9, rate);
    body.SetLowPass(Glide(500, 90, position), 1.4, rate);
    const double crackle = t < 0.35 && noise.Next() > 0.93 ? 2.5 : 1.0;  // early debris
    const double hiss = filter.Run(noise.Next() * crackle);
    const double thump = body.Run(noise.Next());
    phase += Glide(190, 38, position) / rate;
    const double rumble = std::sin(2 * Pi * phase) + 0.3 * std::sin(4 * Pi * phase);
    const double envelope = Attack(t, 0.006) * std::exp(-2.6 * t) * Release(t, length, 0.08);
    out[n] = envelope * (0.9 * hiss + 1.2 * thump + 0.35 * rumble);
  }
}

// A short soft blip: a sine that lifts a little, in a smooth bell-shaped envelope.
void SynthesiseClear(std::vector<double>& out, double rate) {
  double phase = 0;
  for (size_t n = 0; n < out.size(); ++n) {
    const double position = static_cast<double>(n) / out.size();
    phase += Glide(990, 1320, position) / rate;
    const double envelope = std::pow(std::sin(Pi * position), 2);
    out[n] = envelope * (std::sin(2 * Pi * phase) + 0.12 * std::sin(4 * Pi * phase));
  }
}

// A zap: a bright buzz whose pitch dives fast, dying away.
void SynthesiseFire(std::vector<double>& out, double rate) {
  Noise noise;
  double phase = 0;
  const double length = out.size() / rate;
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = n / rate, position = t / length;
    const double frequency = Glide(3200, 160, std::pow(position, 0.6));
    phase += frequency / rate;
    double buzz = 0;  // a band-limited sawtooth
    for (int k = 1; k <= 8 && k * frequency < rate / 2.2; ++k)
      buzz += std::sin(2 * Pi * k * phase) / k;
    const double spit = t < 0.02 ? noise.Next() * (1 - t / 0.02) : 0.0;
    const double envelope = Attack(t, 0.002) * std::exp(-5.0 * t) * Release(t, length, 0.03);
    out[n] = envelope * (0.8 * buzz + 0.5 * spit);
  }
}

// A rising shimmer: detuned partials gliding up, trembling quickly.
void SynthesiseShield(std::vector<double>& out, double rate) {
  const double ratios[] = {1.0, 1.007, 2.01, 3.02};
  const double weights[] = {0.5, 0.5, 0.35, 0.2};
  double phases[4] = {};
  const double length = out.size() / rate;
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = n / rate, position = t / length;
    const double base = Glide(280, 1150, position) * (1 + 0.015 * std::sin(2 * Pi * 6 * t));
    double tone = 0;
    for (int k = 0; k < 4; ++k) {
      phases[k] += base * ratios[k] / rate;
      tone += weights[k] * std::sin(2 * Pi * phases[k]);
    }
    const double tremble = 0.65 + 0.35 * std::sin(2 * Pi * (11 + 10 * position) * t);
    const double envelope = Attack(t, 0.12) * Release(t, length, 0.25);
    out[n] = envelope * tremble * tone;
  }
}

// A whoosh: noise through a band-pass that sweeps up and back down, swelling and fading.
void SynthesiseSpeed(std::vector<double>& out, double rate) {
  Noise noise;
  Biquad band, band2;
  const double length = out.size() / rate;
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = n / rate, position = t / length;
    const double sweep = position < 0.45 ? Glide(250, 3600, position / 0.45)
                                         : Glide(3600, 700, (position - 0.45) / 0.55);
    band.SetBandPass(sweep, 1.6, rate);
    band2.SetBandPass(sweep, 1.6, rate);
    const double swell = std::pow(std::sin(Pi * std::pow(position, 0.8)), 1.6);
    out[n] = swell * band2.Run(band.Run(noise.Next()));
  }
}

// A bright chime: a quick rising arpeggio of bell tones that ring on.
void SynthesiseLife(std::vector<double>& out, double rate) {
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
  const double partials[][2] = {{1.0, 1.0}, {2.0, 0.45}, {3.01, 0.25}, {4.2, 0.12}};
  const double length = out.size() / rate;
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = n / rate;
    double value = 0;
    for (int i = 0; i < 4; ++i) {
      const double onset = 0.055 * i;
      if (t < onset) continue;
      const double local = t - onset;
      double tone = 0;
      for (const auto& partial : partials) {
        const double frequency = notes[i] * partial[0];
        if (frequency < rate / 2.2) tone += partial[1] * std::sin(2 * Pi * frequency * local);
      }
      value += Attack(local, 0.002) * std::exp(-(i == 3 ? 6.0 : 11.0) * local) * tone;
    }
    out[n] = value * Release(t, length, 0.04);
  }
}

const EffectRecipe Recipes[] = {
    {"EffectDeath", 30, 5032, SynthesiseDeath},    {"EffectClear", 156, 693, SynthesiseClear},
    {"EffectFire", 206, 5711, SynthesiseFire},     {"EffectShield", 173, 13027, SynthesiseShield},
    {"EffectSpeed", 173, 11438, SynthesiseSpeed},  {"EffectLife", 189, 5603, SynthesiseLife},
};
// Peak level of each effect, 0 to 1 of full scale: the cleared-cell blip is kept soft.
const double PeakLevels[] = {0.95, 0.45, 0.85, 0.8, 0.9, 0.85};

// One complete voice file: header, one sound-data block, the end block.
std::vector<uint8_t> MakeVoiceFile(const EffectRecipe& recipe, double peakLevel) {
  const double rate = 1000000.0 / (256 - recipe.timeConstant);
  std::vector<double> wave(recipe.sampleCount);
  recipe.synthesise(wave, rate);
  double peak = 1e-9;
  for (double v : wave) peak = std::max(peak, std::fabs(v));

  std::vector<uint8_t> file;
  const char title[] = "Creative Voice File";
  file.insert(file.end(), title, title + 19);
  const uint32_t blockLength = recipe.sampleCount + 2;
  const uint8_t header[] = {0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11,
                            0x01, static_cast<uint8_t>(blockLength), static_cast<uint8_t>(blockLength >> 8),
                            static_cast<uint8_t>(blockLength >> 16), recipe.timeConstant, 0x00};
  file.insert(file.end(), header, header + sizeof(header));
  for (double v : wave) {
    const long sample = std::lround(128.0 + 127.0 * peakLevel * v / peak);
    file.push_back(static_cast<uint8_t>(std::clamp(sample, 0L, 255L)));
  }
  file.push_back(0x00);
  return file;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: voicegen <output.cpp> [folder for .voc files]\n");
    return 2;
  }
  std::string source =
      "// Generated by tools/voicegen: the six voice effects, complete Creative Voice Files\n"
      "// stored one after another. Do not edit.\n"
      "#include \"game/sound/effect_data.h\"\n\n"
      "alignas(16) const uint8_t EffectFiles[EffectFilesSize] = {";
  std::string offsets = "const uint32_t EffectFileOffsets[EffectCount + 1] = {0";
  size_t total = 0;
  char text[16];
  for (size_t e = 0; e < std::size(Recipes); ++e) {
    const std::vector<uint8_t> file = MakeVoiceFile(Recipes[e], PeakLevels[e]);
    if (argc == 3 && !WriteBytes(std::string(argv[2]) + "/" + Recipes[e].name + ".voc", file)) {
      std::fprintf(stderr, "voicegen: cannot write into %s\n", argv[2]);
      return 1;
    }
    source += "\n    // " + std::string(Recipes[e].name) + ", " + std::to_string(file.size()) +
              " bytes\n   ";
    for (size_t i = 0; i < file.size(); ++i) {
      std::snprintf(text, sizeof text, " 0x%02X,", file[i]);
      source += text;
      if (i % 16 == 15 && i + 1 < file.size()) source += "\n   ";
    }
    total += file.size();
    offsets += ", " + std::to_string(total);
  }
  source += "\n};\n" + offsets + "};\nstatic_assert(" + std::to_string(total) +
            " == EffectFilesSize, \"the effects have their sizes\");\n";
  std::vector<uint8_t> bytes(source.begin(), source.end());
  if (!WriteBytes(argv[1], bytes)) {
    std::fprintf(stderr, "voicegen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
