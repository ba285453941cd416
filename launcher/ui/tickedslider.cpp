/*
 * Lets QSlider paint itself first, then draws the tick lines over it, placed by the handle and
 * groove rectangles the current style reports.
 */
#include "tickedslider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

constexpr int tickLength = 4;
// Below the handle, which stands out of the groove by this much.
constexpr int tickGap = 3;

} // namespace

void TickedSlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    if (!(tickPosition() & TicksBelow) || orientation() != Qt::Horizontal || maximum() <= minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    // How far the handle can travel: a 200 pixel groove with a 20 pixel handle leaves 180, so a
    // value halfway gets its tick at 90 + 10 = 100 from the groove's left.
    const int span = groove.width() - handle.width();
    // As Qt's own styles choose: the tick interval, else each step.
    const int interval = qMax(1, tickInterval() > 0 ? tickInterval() : singleStep());
    const int top = qMin(handle.bottom() + tickGap, height() - tickLength);
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Counted in 64 bits, since a value near the top of int plus the interval would overflow
    // before the loop could end.
    for (qint64 value = minimum(); value <= maximum(); value += interval) {
        const int x = groove.left() + handle.width() / 2
                      + QStyle::sliderPositionFromValue(minimum(), maximum(), int(value), span, option.upsideDown);
        painter.drawLine(x, top, x, top + tickLength - 1);
    }
}
