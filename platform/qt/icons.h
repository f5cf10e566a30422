// The program's own pictures, drawn at start-up: the four status icons and
// the window icon.
#pragma once

#include <QIcon>
#include <QPixmap>

enum class StatusIconKind { Stop, Load, Pause, Play };

// A 19 x 19 picture for the status bar (drawn on black, like the bar).
QPixmap StatusIconPixmap(StatusIconKind kind);
QIcon AppIcon();
