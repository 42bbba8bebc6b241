#pragma once

#include <functional>

class QWidget;

// Runs `work` once, from the event loop, right after `window` has been painted for the first time, so that slow
// work (a connection that may wait for an unreachable server) starts on a window the operator already sees.
// Nothing runs if the window goes before it is painted.
void RunAfterFirstPaint(QWidget* window, std::function<void()> work);
