#pragma once
// Slow work started once a window has been painted.

#include <functional>

class QWidget;

// Runs `work` once, from the event loop, right after `window` has been painted for the first time, so that slow
// work (a connection that may wait for an unreachable server) starts on a window the operator already sees; a
// window that is not painted within a second (minimised at once, say) gets it then. Nothing runs if the window
// goes first.
void RunAfterFirstPaint(QWidget* window, std::function<void()> work);
