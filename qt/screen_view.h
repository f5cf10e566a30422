// Shows a surface inside a sunken frame, painted from its pixel buffer. What
// the frame's content area has beyond the surface is black.
#pragma once

#include <QFrame>
#include <QImage>

#include "platform/surface.h"

class ScreenView : public QFrame {
  public:
    // `border` is the width of the sunken frame around the content.
    ScreenView(const Surface& surface, int border, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* ev) override;

  private:
    const Surface& surface_;
    // The visible part of the surface in the window system's own pixel
    // format, made once and refilled at each paint, so that drawing it is a
    // plain copy with nothing converted or allocated on the way.
    QImage image_;
};
