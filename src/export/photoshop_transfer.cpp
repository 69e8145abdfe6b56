// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/photoshop_transfer.h"

#include "core/core_state.h"
#include "platform/log.h"
#include "platform/prompts.h"
#include "platform/text_number.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

// Dialogs point to the window they belong to; a longer chain is a loop.
constexpr int kMaxOwnerChain = 16;
constexpr int kPollMs = 10;

const QString kDocumentClasses = QStringLiteral("PSDocC PowerSportChildWindow ");

bool exposesDocumentClass(DesktopWindows& desktop, ScreenWindow window)
{
    const QStringList names = desktop.windowClass(window);
    return std::any_of(names.begin(), names.end(), isDocumentClass);
}

} // namespace

bool isDocumentClass(const QString& className)
{
    return !className.isEmpty() && kDocumentClasses.contains(className + QLatin1Char(' '));
}

std::optional<TransferTarget> findProcessWindow(const QList<ProcessEntry>& processes, DesktopWindows& desktop,
                                                const QString& exeName)
{
    const QList<ScreenWindow> clients = desktop.clientWindows();
    for (const ProcessEntry& process : processes) {
        if (!processRuns(process, exeName))
            continue;
        for (ScreenWindow window : clients) {
            if (desktop.windowPid(window) != process.pid)
                continue;
            for (int i = 0; i < kMaxOwnerChain; ++i) {
                const ScreenWindow owner = desktop.transientFor(window);
                if (!owner || !clients.contains(owner))
                    break;
                window = owner;
            }
            return TransferTarget{process.pid, window};
        }
    }
    return std::nullopt;
}

std::optional<TransferTarget> findEditor(const QList<ProcessEntry>& processes, DesktopWindows& desktop)
{
    if (auto target = findProcessWindow(processes, desktop, kImageReadyExe))
        return target;
    return findProcessWindow(processes, desktop, kPhotoshopExe);
}

DocumentWindow findDocumentWindow(DesktopWindows& desktop, qint64 pid)
{
    QList<ScreenWindow> own;
    for (ScreenWindow window : desktop.clientWindows())
        if (desktop.windowPid(window) == pid)
            own.append(window);
    for (ScreenWindow window : own) {
        if (exposesDocumentClass(desktop, window))
            return DocumentWindow::ByClass;
        for (ScreenWindow child : desktop.descendants(window))
            if (exposesDocumentClass(desktop, child))
                return DocumentWindow::ByClass;
    }
    for (ScreenWindow window : own)
        if (desktop.shown(window))
            return DocumentWindow::TopLevel;
    return DocumentWindow::None;
}

void PhotoshopTransfer::transferToPhotoshop()
{
    if (running_) {
        stop();
        return;
    }
    if (host_.core().frameStore.count() == 0) {
        host_.core().prompts->message(kNoFramesToTransfer);
        return;
    }
    sendFramesToPhotoshop();
}

void PhotoshopTransfer::sendFramesToPhotoshop()
{
    CoreGlobals& core = host_.core();
    DesktopWindows& desktop = host_.desktop();
    const std::optional<TransferTarget> target = findEditor(host_.processes(), desktop);
    if (!target) {
        core.prompts->message(kEditorNotRunning);
        return;
    }
    const DocumentWindow document = findDocumentWindow(desktop, target->pid);
    if (document == DocumentWindow::None) {
        core.prompts->message(kNoEditorDocument);
        return;
    }
    qCInfo(lcExport) << "transfer to process" << target->pid << "window" << target->window
                     << (document == DocumentWindow::ByClass ? "(document window by class)"
                                                             : "(its shown top-level window)");
    const std::optional<QString> speedText =
        core.prompts->askText(kTransferSpeedPrompt, QString(), kTransferSpeedDefault);
    if (!speedText)
        return;
    const int speed = std::max(0, textToInt(*speedText));

    running_ = true;
    stopRequested_ = false;
    FlagGuard loopRunning(core.longLoopRunning);
    const int count = core.frameStore.count();
    host_.setProgressMaximum(count);
    const ScreenWindow own = host_.ownWindow();
    activate(target->window, timings.editorActivationMs);
    for (int j = 1; j <= count && !stopping(); ++j) {
        QCoreApplication::processEvents();
        if (stopping() || j > core.frameStore.count())
            break;
        if (!activate(own, timings.ownActivationMs))
            qCWarning(lcExport) << "transfer: our window did not come to the front before frame" << j;
        const std::optional<QByteArray> picture = core.frameStore.readFramePicture(j);
        if (!picture) {
            core.prompts->message(kFrameUnreadable.arg(j));
            break;
        }
        host_.putOnClipboard(*picture);
        activate(target->window, timings.editorActivationMs);
        if (speed > 0)
            waitFor({}, speed);
        if (stopping())
            break;
        // The paste goes to whatever is in front: only into the editor.
        if (desktop.windowPid(desktop.activeWindow()) != target->pid) {
            core.prompts->message(kEditorLostFocus.arg(j));
            break;
        }
        const std::optional<quint64> fetchedBefore = host_.clipboardFetches();
        if (!desktop.typeCtrlV()) {
            core.prompts->message(kPasteKeyFailed);
            break;
        }
        // The editor fetches the picture only now; the next frame must not replace it first.
        if (fetchedBefore
            && !waitFor([&] { return host_.clipboardFetches().value_or(0) > *fetchedBefore; }, timings.fetchMs)
            && !stopping())
            qCWarning(lcExport) << "transfer: the editor did not fetch frame" << j << "from the clipboard";
        host_.setProgress(j);
    }
    host_.setProgress(0);
    running_ = false;
    stopRequested_ = false;
}

bool PhotoshopTransfer::stopping() const
{
    return stopRequested_ || host_.closing();
}

bool PhotoshopTransfer::waitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    const auto finished = [&] { return (done && done()) || stopping() || deadline.hasExpired(); };
    if (!finished()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (finished())
                loop.quit();
        });
        poll.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, kPollMs)));
        loop.exec();
    }
    return done && done() && !stopping();
}

bool PhotoshopTransfer::activate(ScreenWindow window, int ms)
{
    DesktopWindows& desktop = host_.desktop();
    if (!window)
        return false;
    if (desktop.activeWindow() == window)
        return true;
    desktop.requestActivation(window);
    return waitFor([&] { return desktop.activeWindow() == window; }, ms);
}
