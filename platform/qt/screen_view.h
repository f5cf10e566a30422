// Shows a surface inside a sunken frame, painted straight from its pixel
// buffer. What the frame's content area has beyond the surface is black.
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
    QImage image_;  // wraps the surface's buffer; never owns or copies it
};
