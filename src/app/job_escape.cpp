// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_escape.h"

#include "core/jobs.h"

#include <QCoreApplication>
#include <QKeyEvent>

JobEscape::JobEscape(JobService& jobs, QObject* parent) : QObject(parent), jobs_(jobs)
{
    QCoreApplication::instance()->installEventFilter(this);
}

JobEscape::~JobEscape()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool JobEscape::eventFilter(QObject* watched, QEvent* event)
{
    // A key comes to the window first, which hands it to the widget with the focus and on
    // up to the window's own widget while none of them takes it.
    if (delivering_ || event->type() != QEvent::KeyPress || !watched->isWindowType() || !jobs_.busy())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    delivering_ = true;
    // QObject::event is public: the window's own handling, as it would have run.
    static_cast<QObject*>(watched)->event(event);
    delivering_ = false;
    if (!event->isAccepted())
        jobs_.stop();
    return true;
}
