#pragma once

#include <QSlider>

// A horizontal slider that draws its tick marks itself: Qt's style sheet style draws none once
// the groove or the handle has a look of its own, as the game settings' sliders do.
class TickedSlider : public QSlider
{
    Q_OBJECT

public:
    using QSlider::QSlider;

protected:
    void paintEvent(QPaintEvent *event) override;
};
