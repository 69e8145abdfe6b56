// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/photoshop_transfer.h"

#include "codec/picture.h"
#include "codec/picture_whole.h"
#include "core/core_state.h"
#include "platform/log.h"
#include "platform/prompts.h"
#include "platform/text_number.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <thread>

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

PhotoshopTransfer::~PhotoshopTransfer()
{
    if (running_)
        host_.services().jobs.stopAndWait();
}

void PhotoshopTransfer::transferToPhotoshop()
{
    if (running_) {
        stop();
        return;
    }
    if (host_.frames().frameStore.count() == 0) {
        host_.services().prompts->message(kNoFramesToTransfer);
        return;
    }
    sendFramesToPhotoshop();
}

void PhotoshopTransfer::stop()
{
    if (running_)
        host_.services().jobs.stop();
}

void PhotoshopTransfer::sendFramesToPhotoshop()
{
    CoreServices& services = host_.services();
    FrameDocument& frameDoc = host_.frames();
    if (framesBusyFor(services))
        return;
    DesktopWindows& desktop = host_.desktop();
    const std::optional<TransferTarget> editor = findEditor(host_.processes(), desktop);
    if (!editor) {
        services.prompts->message(kEditorNotRunning);
        return;
    }
    const DocumentWindow document = findDocumentWindow(desktop, editor->pid);
    if (document == DocumentWindow::None) {
        services.prompts->message(kNoEditorDocument);
        return;
    }
    qCInfo(lcExport) << "transfer to process" << editor->pid << "window" << editor->window
                     << (document == DocumentWindow::ByClass ? "(document window by class)"
                                                             : "(its shown top-level window)");
    const std::optional<QString> speedText =
        services.prompts->askText(kTransferSpeedPrompt, QString(), kTransferSpeedDefault);
    if (!speedText)
        return;
    host_.stopRecording();
    const Target target{
        &desktop, *editor, host_.ownWindow(), std::max(0, textToInt(*speedText)), frameDoc.frameStore.snapshot(),
        timings};

    JobOrder order;
    order.what = QStringLiteral("发送帧到编辑器");
    order.maximum = std::max(1, target.frames.count());
    order.frames = &frameDoc.frameStore;
    order.work = [this, target](JobContext& job) { return send(job, target); };
    order.finished = [this](const JobResult& result) {
        running_ = false;
        if (result.outcome == JobOutcome::failed)
            host_.services().prompts->message(result.reason);
    };
    running_ = services.jobs.start(std::move(order));
}

JobResult PhotoshopTransfer::send(JobContext& job, const Target& target)
{
    DesktopWindows& desktop = *target.desktop;
    const ScreenWindow editor = target.editor.window;
    activate(job, desktop, editor, target.timings.editorActivationMs);
    for (int j = 1; j <= target.frames.count(); ++j) {
        if (job.stopRequested())
            return JobResult::stopped();
        if (!activate(job, desktop, target.own, target.timings.ownActivationMs) && !job.stopRequested())
            qCWarning(lcExport) << "transfer: our window did not come to the front before frame" << j;
        // A picture the clipboard would refuse would leave the frame before it there, to be
        // pasted again in its place.
        const std::optional<QByteArray> picture = target.frames.readFramePicture(j);
        if (!picture || !pictureIsWhole(*picture) || !decodePicture(*picture))
            return JobResult::failed(kFrameUnreadable.arg(j));
        if (!job.onWindow([&] { host_.putOnClipboard(*picture); }))
            return JobResult::stopped();
        activate(job, desktop, editor, target.timings.editorActivationMs);
        if (target.speedMs > 0)
            waitFor(job, {}, target.speedMs);
        // The paste goes to whatever is in front: only into the editor.
        enum class Paste { sent, lostFocus, keyFailed } paste = Paste::sent;
        std::optional<quint64> fetchedBefore;
        if (job.stopRequested() || !job.onWindow([&] {
                if (desktop.windowPid(desktop.activeWindow()) != target.editor.pid) {
                    paste = Paste::lostFocus;
                    return;
                }
                fetchedBefore = host_.clipboardFetches();
                if (!desktop.typeCtrlV())
                    paste = Paste::keyFailed;
            }))
            return JobResult::stopped();
        if (paste == Paste::lostFocus)
            return JobResult::failed(kEditorLostFocus.arg(j));
        if (paste == Paste::keyFailed)
            return JobResult::failed(kPasteKeyFailed);
        // The editor fetches the picture only now; the next frame must not replace it first.
        if (fetchedBefore
            && !waitFor(
                job, [&] { return host_.clipboardFetches().value_or(0) > *fetchedBefore; }, target.timings.fetchMs)
            && !job.stopRequested())
            qCWarning(lcExport) << "transfer: the editor did not fetch frame" << j << "from the clipboard";
        job.advance();
    }
    return JobResult::done();
}

bool PhotoshopTransfer::waitFor(JobContext& job, const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (job.stopRequested())
            return false;
        if (done) {
            bool holds = false;
            if (!job.onWindow([&] { holds = done(); }))
                return false;
            if (holds)
                return true;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, kPollMs)));
    }
}

bool PhotoshopTransfer::activate(JobContext& job, DesktopWindows& desktop, ScreenWindow window, int ms)
{
    if (!window)
        return false;
    bool active = false;
    if (!job.onWindow([&] {
            active = desktop.activeWindow() == window;
            if (!active)
                desktop.requestActivation(window);
        }))
        return false;
    return active
           || waitFor(
               job, [&] { return desktop.activeWindow() == window; }, ms);
}
