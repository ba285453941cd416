#pragma once

#include <QList>
#include <QString>

class QWidget;

// Marks one widget of a group through the colour numbers in the style sheets: the selected
// widget gets `marked` wherever it had `plain`, every other one the reverse. Widgets are
// processed in group order.
void markSelected(QWidget *selected, const QList<QWidget *> &group, const QString &plain, const QString &marked);
