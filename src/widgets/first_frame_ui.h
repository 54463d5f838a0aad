#pragma once

#include <functional>

class QWidget;

// Calls then once, right after the window's next frame is out: after the paint that
// follows its next expose. When no expose comes within at_most_ms (a window shown and
// hidden again at once, a window system that exposes late), then is called anyway.
// Nothing is called once the window is gone.
void After_Next_Frame(QWidget* window, std::function<void()> then, int at_most_ms = 100);
