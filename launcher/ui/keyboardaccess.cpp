#include "keyboardaccess.h"

#include <QAbstractButton>
#include <QPointer>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The launcher's green, which hover uses too: plain to see on the dark panels. Unfocused, the
// same border is there unseen, so focus never changes a widget's size; a border of the widget's
// own sheet comes later and wins.
const QString unfocusedRule = QStringLiteral("%1 { border: 2px solid transparent; } ");
const QString focusRule = QStringLiteral(" %1:focus { border: 2px solid rgb(64, 183, 59); }");

// Enter clicks the button, as Space does. A button that loses the focus because it is
// disabled (PLAY while the game runs, the form buttons while a request waits) gets it back
// when it is enabled again, unless the player has moved on meanwhile.
class KeyboardButton : public QObject
{
public:
    explicit KeyboardButton(QAbstractButton *button)
        : QObject(button)
        , button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return enterPressed(static_cast<QKeyEvent *>(event));
        case QEvent::FocusOut:
            lostToDisabling = !button->isEnabled();
            break;
        case QEvent::EnabledChange:
            if (!button->isEnabled()) {
                successor = lostToDisabling ? button->window()->focusWidget() : nullptr;
            } else if (lostToDisabling) {
                lostToDisabling = false;
                if (button->window()->focusWidget() == successor && button->isVisible())
                    button->setFocus(Qt::OtherFocusReason);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool enterPressed(const QKeyEvent *key)
    {
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        button->animateClick();
        return true;
    }

    QAbstractButton *button;
    bool lostToDisabling = false;
    QPointer<QWidget> successor;
};

} // namespace

QString withFocusFrame(const QString &sheet, const QWidget *widget)
{
    const QString type = QString::fromLatin1(widget->metaObject()->className());
    QString framed = sheet.trimmed();
    if (!framed.isEmpty() && !framed.contains(QLatin1Char('{')))
        framed = type + QStringLiteral(" { ") + framed + QStringLiteral(" }");
    return unfocusedRule.arg(type) + framed + focusRule.arg(type);
}

void addFocusFrame(QWidget *widget)
{
    widget->setStyleSheet(withFocusFrame(widget->styleSheet(), widget));
}

void makeKeyboardButton(QAbstractButton *button)
{
    button->setFocusPolicy(Qt::TabFocus);
    new KeyboardButton(button);
    addFocusFrame(button);
}

void setTabChain(const QList<QWidget *> &widgets)
{
    for (int i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}
