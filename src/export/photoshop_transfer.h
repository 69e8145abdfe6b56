// SPDX-License-Identifier: GPL-3.0-or-later
// 工具/一键转移至PS: every frame, one by one, pasted into the document open in a running
// ImageReady or Photoshop: the frame goes on the clipboard, the editor comes to the front
// and gets Ctrl+V.
#pragma once

#include "core/frame_store.h"
#include "core/jobs.h"
#include "export/transfer_host.h"

#include <QString>
#include <functional>
#include <optional>

// The editors looked for, in this order.
inline const QString kImageReadyExe = QStringLiteral("ImageReady.exe");
inline const QString kPhotoshopExe = QStringLiteral("Photoshop.exe");

inline const QString kNoFramesToTransfer = QStringLiteral("没有可转移的动画");
inline const QString kEditorNotRunning = QStringLiteral("请先打开PS窗口再使用此功能");
inline const QString kNoEditorDocument =
    QStringLiteral("请在PS中创建一个与本窗口画板一样大小的文档，\r\n并确保文档处于可粘贴图片的状态再使用此功能。");
inline const QString kTransferSpeedPrompt =
    QStringLiteral("输入转移速度。根据你电脑情况设置，不宜过快，否则有的帧会转移失败。");
inline const QString kTransferSpeedDefault = QStringLiteral("200");
// Frame number; the paste would have gone to another program.
inline const QString kEditorLostFocus = QStringLiteral("转移第%1帧时PS窗口不在最前面，转移已停止。");
inline const QString kPasteKeyFailed = QStringLiteral("无法向PS窗口发送粘贴键，转移已停止。");
inline const QString kFrameUnreadable = QStringLiteral("第%1帧无法读取或解码，转移已停止。");

// A process of the editor and its main window.
struct TransferTarget {
    qint64 pid = 0;
    ScreenWindow window = 0;
};

// How the editor's open document showed itself.
enum class DocumentWindow {
    None,     // no window that could hold a document
    ByClass,  // a window of the editor's document classes (PSDocC, PowerSportChildWindow)
    TopLevel, // no window exposes those classes: the editor's shown top-level window
};

// A class name of the editor's document windows: the name followed by one blank occurs
// in "PSDocC PowerSportChildWindow ". An empty name is none.
bool isDocumentClass(const QString& className);

// The first process running `exeName` (lowest id) that has a window the window manager
// lists, and that window (or the window it belongs to, for a dialog); nothing when none.
std::optional<TransferTarget> findProcessWindow(const QList<ProcessEntry>& processes, DesktopWindows& desktop,
                                                const QString& exeName);
// ImageReady before Photoshop.
std::optional<TransferTarget> findEditor(const QList<ProcessEntry>& processes, DesktopWindows& desktop);
// Whether the editor's process shows a window a document can be pasted into.
DocumentWindow findDocumentWindow(DesktopWindows& desktop, qint64 pid);

// Bounds of the waits between the steps (milliseconds).
struct TransferTimings {
    int ownActivationMs = 500;     // our window coming to the front (not required)
    int editorActivationMs = 2000; // the editor coming to the front (checked before the paste)
    int fetchMs = 3000;            // the editor fetching the pasted picture from us
};

// The transfer runs as a job ("发送帧到编辑器"): its waits on a worker, every step that
// touches the desktop or the clipboard a short piece on the window's thread. 进度条1
// counts the frames pasted.
class PhotoshopTransfer {
public:
    explicit PhotoshopTransfer(TransferHost& host) : host_(host) {}
    // A transfer still under way ends first: its job uses this object.
    ~PhotoshopTransfer();
    PhotoshopTransfer(const PhotoshopTransfer&) = delete;
    PhotoshopTransfer& operator=(const PhotoshopTransfer&) = delete;

    // The menu item: starts a transfer; while one runs, stops it after the current frame.
    void transferToPhotoshop();
    // Finds the editor and its document, asks for the speed and starts the transfer.
    void sendFramesToPhotoshop();
    bool running() const { return running_; }
    // Asks the running transfer to stop.
    void stop();

    TransferTimings timings;

private:
    struct Target {
        DesktopWindows* desktop = nullptr; // used in pieces only
        TransferTarget editor;
        ScreenWindow own = 0;
        int speedMs = 0;
        FrameSnapshot frames; // read on the job's worker
        TransferTimings timings;
    };
    // The transfer itself, on the job's worker.
    JobResult send(JobContext& job, const Target& target);
    // Asks `done` on the window's thread every few milliseconds until it holds (true), or
    // `ms` passed or the job was stopped (false). No condition: waits the whole time.
    bool waitFor(JobContext& job, const std::function<bool()>& done, int ms);
    bool activate(JobContext& job, DesktopWindows& desktop, ScreenWindow window, int ms);

    TransferHost& host_;
    bool running_ = false;
};
