// SPDX-License-Identifier: GPL-3.0-or-later
// Controls made with their names (tests and the accessibility tree find them by name)
// and, where a form gives one, their place.
#pragma once

#include <QString>

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

// Named and put at (x, y); with a width and height also sized.
template <typename W>
W* placed(W* widget, const char* name, int x, int y, int width = -1, int height = -1)
{
    named(widget, name);
    if (width < 0)
        widget->move(x, y);
    else
        widget->setGeometry(x, y, width, height);
    return widget;
}
