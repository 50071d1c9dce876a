// The OpenGL probe (sdl_probe.cpp).
#pragma once
#include <string>

// The OpenGL probe (sdl_probe.cpp): whether OpenGL here is a software driver (or none at all),
// asked of a hidden window's context in a child process, so that nothing the driver loads
// stays in the program. StartOpenGlProbe starts it (before SDL's video starts, while the
// program is one thread); OpenGlIsSoftware takes its answer (waiting for it a while), with the
// renderer's name in `renderer`; StopOpenGlProbe ends a probe nobody asked. OpenGlProbeBusy:
// the probe runs and has not answered yet (nor run out of time), so OpenGlIsSoftware would wait.
void StartOpenGlProbe();
bool OpenGlProbeBusy();
bool OpenGlIsSoftware(std::string& renderer);
void StopOpenGlProbe();
