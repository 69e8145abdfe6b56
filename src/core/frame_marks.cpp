// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_marks.h"

#include "core/frame_list_view.h"
#include "core/frame_store.h"

#include <QHash>

QString refreshFrameMarks(FrameStore& store, FrameListView& rows, bool rewriteRows)
{
    // The rows of a list that was replaced name other frames: they go, and with them the
    // current row and the selection.
    if (rewriteRows && store.takeListReplaced())
        rows.removeAllRows();
    // One pass: the first frame with a digest gives it the next mark, later ones reuse it.
    QHash<QString, qint32> markOf;
    markOf.reserve(store.count());
    qint32 next = 1;
    QString marks;
    for (int i = 1; i <= store.count(); ++i) {
        FrameRecord& frame = store.changeFrame(i);
        auto it = markOf.constFind(frame.digest);
        if (it == markOf.constEnd())
            it = markOf.insert(frame.digest, next++);
        frame.mark = *it;
        if (rewriteRows) {
            if (rows.rowCount() < i)
                rows.appendRow(QString::number(i));
            rows.setRow(i - 1, QString::number(i), QString::number(frame.delayMs), QString::number(frame.mark));
        }
        marks += QString::number(frame.mark);
    }
    if (rewriteRows)
        while (rows.rowCount() > store.count())
            rows.removeLastRow();
    rows.showFrameCount(store.count());
    return marks;
}

void rebuildFrameRows(FrameStore& store, FrameListView& view)
{
    view.removeAllRows();
    refreshFrameMarks(store, view, true);
}
