// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "codec/clipboard.h"
#include "export/export_host.h"
#include "export/photoshop_transfer.h"
#include "platform/clipboard_requests.h"

#include <memory>

namespace {

// The transfer's view of the main window. The desktop connection and the clipboard watch
// are made at the first transfer and kept.
class WindowTransferHost final : public TransferHost {
public:
    explicit WindowTransferHost(MainWindow& window) : TransferHost(window.hostParts()), window_(window) {}

    DesktopWindows& desktop() override
    {
        if (!desktop_)
            desktop_ = createDesktopWindows();
        return *desktop_;
    }
    QList<ProcessEntry> processes() override { return listProcesses(); }
    ScreenWindow ownWindow() override { return ScreenWindow(window_.winId()); }
    void putOnClipboard(const QByteArray& picture) override { putPictureOnClipboard(picture); }
    void stopRecording() override { window_.exportHost().stopRecording(); }
    std::optional<quint64> clipboardFetches() override
    {
        if (!requests_)
            requests_ = std::make_unique<ClipboardRequests>();
        if (!requests_->watching())
            return std::nullopt;
        return requests_->dataRequests();
    }

private:
    MainWindow& window_;
    std::unique_ptr<DesktopWindows> desktop_;
    std::unique_ptr<ClipboardRequests> requests_;
};

struct EditorTransfer {
    explicit EditorTransfer(MainWindow& window) : host(window), transfer(host) {}
    WindowTransferHost host;
    PhotoshopTransfer transfer;
};

} // namespace

void installEditorTransfer(MainWindow& window)
{
    EditorTransfer& editor = window.keep(std::make_unique<EditorTransfer>(window));
    window.menus().setHandler(QStringLiteral("transferToPhotoshop"),
                              [&editor] { editor.transfer.transferToPhotoshop(); });
}
