/*
 * The reset has an empty body, so power-on changes no state here.
 */
#include "machine/soundblaster.h"

void ResetSoundBlaster() {}
