// One mixer for all sound of the machine (the speaker, the card's voices): renders for the
// host at its rate and, with PC_AUDIO, into a WAV file.
#pragma once

void ResetMixer();  // at power-on, after the host is known
void StopMixer();   // at power-off: flush what is left, close the WAV file
