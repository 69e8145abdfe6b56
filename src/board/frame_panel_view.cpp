// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/frame_panel_view.h"

#include "core/app_state.h"
#include "core/frame_list.h"
#include "core/frame_panel.h"
#include "core/main_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTreeWidget>

namespace {

// Rows for a panel that does not exist: nothing to show.
class NoRows final : public FrameRows {
public:
    int rowCount() const override { return 0; }
    void appendRow(const QString&) override {}
    void setRow(int, const QString&, const QString&, const QString&) override {}
    void removeLastRow() override {}
    void setStatusText(const QString&) override {}
};

} // namespace

FramePanelView::FramePanelView(MainWindow& window)
    : QObject(&window)
    , window_(window)
{
    window.installEventFilter(this);
}

FramePanel* FramePanelView::panel() const
{
    return window_.framePanel();
}

int FramePanelView::currentRow() const
{
    return panel() ? panel()->currentRow() : -1;
}

std::vector<int> FramePanelView::selectedRows() const
{
    return panel() ? panel()->selectedRows() : std::vector<int>{};
}

int FramePanelView::rowCount() const
{
    return panel() ? panel()->rowCount() : 0;
}

void FramePanelView::setCurrentRow(int row)
{
    if (panel())
        panel()->setCurrentRowQuietly(row);
}

QString FramePanelView::delayCell(int row) const
{
    if (!panel())
        return QString();
    QTreeWidgetItem* item = panel()->frameList()->topLevelItem(row);
    return item ? item->text(1) : QString();
}

void FramePanelView::setDelayCell(int row, const QString& text)
{
    if (!panel())
        return;
    if (QTreeWidgetItem* item = panel()->frameList()->topLevelItem(row))
        item->setText(1, text);
}

FrameRows& FramePanelView::rows()
{
    static NoRows none;
    if (panel())
        return *panel();
    return none;
}

void FramePanelView::refreshRows()
{
    window_.refreshFrameMarks();
}

void FramePanelView::rebuildRows()
{
    if (!panel())
        return;
    panel()->removeAllRows();
    ::refreshFrameMarks(window_.state().core.frameStore, *panel(), true);
}

void FramePanelView::showFramePicture(int frame)
{
    window_.showFramePicture(frame);
}

bool FramePanelView::letEventsThrough()
{
    if (closing_)
        return false;
    QCoreApplication::processEvents();
    return !closing_;
}

bool FramePanelView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Close)
        closing_ = true;
    return QObject::eventFilter(watched, event);
}
