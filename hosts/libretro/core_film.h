// A frontend that wants every frame the core shows as the machine gave it (a film of the run,
// hosts/common/film.h, as a test's own frontend keeps one) answers this private environment
// call with the function to hand them to. Frames replayed by a state's load are not shown, and
// none is handed over twice.
#pragma once
#include <libretro.h>

#include "machine/seam.h"

constexpr unsigned CoreFilmEnvironment = RETRO_ENVIRONMENT_PRIVATE | 0x5A42;
using CoreFilmSink = void (*)(const Frame& frame);
