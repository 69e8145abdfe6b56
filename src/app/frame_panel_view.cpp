// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame_panel_view.h"

#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "app/status_parts.h"
#include "board/frame_display.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

int FramePanelView::rowCount() const
{
    const FramePanel* panel = window_.framePanel();
    return panel ? panel->rowCount() : 0;
}

int FramePanelView::currentRow() const
{
    const FramePanel* panel = window_.framePanel();
    return panel ? panel->currentRow() : -1;
}

std::vector<int> FramePanelView::selectedRows() const
{
    const FramePanel* panel = window_.framePanel();
    if (!panel)
        return {};
    // Straight from the selection's ranges: asking each selected item for its row would
    // search the list once per item, which 100,000 selected rows cannot wait for.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : panel->frameList()->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FramePanelView::setCurrentRow(int row)
{
    if (FramePanel* panel = window_.framePanel())
        panel->selectRow(row);
}

void FramePanelView::appendRow(const QString& number)
{
    if (FramePanel* panel = window_.framePanel())
        panel->appendRow(number);
}

void FramePanelView::setRow(int row, const QString& number, const QString& delay, const QString& mark)
{
    if (FramePanel* panel = window_.framePanel())
        panel->setRow(row, number, delay, mark);
}

QString FramePanelView::delayCell(int row) const
{
    const FramePanel* panel = window_.framePanel();
    return panel ? panel->delayCell(row) : QString();
}

void FramePanelView::setDelayCell(int row, const QString& text)
{
    if (FramePanel* panel = window_.framePanel())
        panel->setDelayCell(row, text);
}

void FramePanelView::setDelayCells(const std::vector<int>& rows, const QString& text)
{
    FramePanel* panel = window_.framePanel();
    if (!panel)
        return;
    QTreeWidget* list = panel->frameList();
    {
        // One repaint for all of them rather than a change told per row.
        const QSignalBlocker quiet(list->model());
        for (const int row : rows)
            if (QTreeWidgetItem* item = list->topLevelItem(row))
                item->setText(1, text);
    }
    list->viewport()->update();
}

void FramePanelView::removeRow(int row)
{
    if (FramePanel* panel = window_.framePanel())
        panel->removeRow(row);
}

void FramePanelView::removeRows(std::vector<int> rows)
{
    if (FramePanel* panel = window_.framePanel())
        panel->removeRows(std::move(rows));
}

void FramePanelView::removeLastRow()
{
    if (FramePanel* panel = window_.framePanel())
        panel->removeLastRow();
}

void FramePanelView::removeAllRows()
{
    if (FramePanel* panel = window_.framePanel())
        panel->removeAllRows();
}

void FramePanelView::setStatusText(const QString& text)
{
    if (FramePanel* panel = window_.framePanel())
        panel->setStatusText(text);
}

void FramePanelView::showFrameCount(int count)
{
    FrameListView::showFrameCount(count);
    showFrameFigures(window_);
}

QByteArray FramePanelView::boardPicture()
{
    return boardPictureForFrame(window_.state().board);
}

void FramePanelView::showFramePicture(int frame)
{
    AppState& state = window_.state();
    ::showFramePicture(state.core.frameStore, state.board.canvases, frame);
}

void FramePanelView::clearBoardPicture()
{
    ::clearBoardPicture(window_.state().board.canvases);
}
