// Shows a surface inside a sunken frame, painted from its pixel buffer. What
// the frame's content area has beyond the picture is black.
#pragma once

#include <QFrame>
#include <QImage>
#include <vector>

#include "platform/surface.h"

class ScreenView : public QFrame {
  public:
    // `border` is the width of the sunken frame around the content.
    ScreenView(const Surface& surface, int border, QWidget* parent = nullptr);

    // Where the picture goes. An empty rectangle (the start) is the designed
    // screen: the surface's pixels one for one from the content's top-left,
    // as many as the content holds. Otherwise the whole 256 x 240 picture is
    // drawn scaled into `picture` (widget coordinates), each screen pixel
    // taking the colour of the picture pixel under its centre: no smoothing.
    void ShowPictureIn(const QRect& picture);
    QRect PictureRect() const { return picture_; }
    // The surface has been drawn on: repaints the part that shows it.
    void UpdatePicture();

  protected:
    void paintEvent(QPaintEvent* ev) override;

  private:
    // Fills image_ (dw x dh device pixels) from the top-left sw x sh pixels
    // of the surface.
    void Fill(int sw, int sh, int dw, int dh);

    const Surface& surface_;
    QRect picture_;
    // The picture in the window system's own pixel format and in device
    // pixels, made once per size and refilled at each paint, so that
    // drawing it is a plain copy: nothing converted, allocated or scaled on
    // the way, whatever the screen's pixel ratio.
    QImage image_;
    // For each device column and row, the surface column and row it shows.
    std::vector<int> columns_, rows_;
    int mappedW_ = 0, mappedH_ = 0; // the source size the maps are for
};
