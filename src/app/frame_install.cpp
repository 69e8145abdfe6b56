// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame_install.h"

#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "core/frame_commands.h"
#include "core/frame_list_view.h"
#include "core/frame_ops.h"

#include <QLineEdit>
#include <QPushButton>

void installFrameOperations(MainWindow& window)
{
    CoreState& core = window.state().core;
    FrameListView& view = window.frameView();
    window.menus().setHandler(QStringLiteral("deleteSelectedFrames"),
                              [&core, &view] { deleteSelectedFrames(core, core, view); });
    window.menus().setHandler(QStringLiteral("deleteAllFrames"), [&core, &view] { deleteAllFrames(core, core, view); });
    const std::pair<const char*, void (*)(CoreServices&, FrameDocument&, FrameListView&)> operations[] = {
        {"insertEmptyFrame", insertEmptyFrame},
        {"appendEmptyFrame", appendEmptyFrame},
        {"insertBoardAsFrame", insertBoardAsFrame},
        {"appendBoardAsFrame", appendBoardAsFrame},
        {"moveFrameUp", moveFrameUp},
        {"moveFrameDown", moveFrameDown},
        {"appendSelectedFrameCopies", appendSelectedFrameCopies},
        {"reverseSelectedFrames", reverseSelectedFrames},
        {"trimRepeatedCycle", trimRepeatedCycle},
    };
    for (const auto& entry : operations) {
        const auto operation = entry.second;
        window.menus().setHandler(QString::fromUtf8(entry.first),
                                  [&core, &view, operation] { operation(core, core, view); });
    }

    FramePanel* panel = window.framePanel();
    if (!panel)
        return;
    QObject::connect(panel->replaceButton(), &QPushButton::clicked, &window,
                     [&core, &view] { replaceCurrentFrame(core, core, view); });
    QObject::connect(panel, &FramePanel::delayEdited, &window,
                     [&core, &view](const QString& text) { setSelectedDelays(core, core, view, text); });
    QObject::connect(panel, &FramePanel::factorChanged, &window, [&core] { core.delayFactorEdited = true; });
    QObject::connect(panel, &FramePanel::factorEnterPressed, &window, [&core, &view, panel] {
        core.delayFactorEdited = true;
        applyDelayFactor(core, core, view, panel->factorBox()->text());
    });
    QObject::connect(panel, &FramePanel::factorFocusLost, &window,
                     [&core, &view, panel] { applyDelayFactor(core, core, view, panel->factorBox()->text()); });
    QObject::connect(panel, &FramePanel::factorSpun, &window,
                     [panel](bool up) { panel->factorBox()->setText(spinFactorText(panel->factorBox()->text(), up)); });
}
