#pragma once

#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;

// The style sheet with a focus frame added, for a widget that draws itself by its own sheet
// (which wins over any rule of its parents). Declarations without a selector are kept as the
// widget's own rule.
QString withFocusFrame(const QString &sheet, const QWidget *widget);
void addFocusFrame(QWidget *widget);

// A button that the keyboard reaches and the mouse does not focus, so a click looks as it always
// did; Enter on it clicks it, as Space does, and a disabled button gets its focus back.
void makeKeyboardButton(QAbstractButton *button);

// Tab goes through the widgets in this order; hidden and disabled ones are passed over.
void setTabChain(const QList<QWidget *> &widgets);
