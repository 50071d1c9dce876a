#include "machine/mixer.h"

void ResetMixer() {}
void StopMixer() {}
