/*
 * Works by plain text replacement on each sheet, so a sheet that holds neither string is set again
 * with its text unchanged.
 */
#include "stylemarking.h"

#include <QWidget>

void markSelected(QWidget *selected, const QList<QWidget *> &group, const QString &plain, const QString &marked)
{
    for (QWidget *widget : group) {
        QString sheet = widget->styleSheet();
        if (widget == selected)
            sheet.replace(plain, marked);
        else
            sheet.replace(marked, plain);
        widget->setStyleSheet(sheet);
    }
}
