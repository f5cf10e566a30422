// The program's own pictures, drawn at start-up: the four status icons and
// the window icon.
#pragma once

#include <QIcon>
#include <QPixmap>

enum class StatusIconKind { Stop, Load, Pause, Play };

// A 19 x 19 picture for the status bar (drawn on black, like the bar).
QPixmap StatusIconPixmap(StatusIconKind kind);
QIcon AppIcon();
// The main window's background: white, with the program's joypad and name
// faintly in the middle, where the screen covers them while a game shows.
QPixmap BackgroundPixmap(int width, int height);
