// SPDX-License-Identifier: GPL-3.0-or-later
// The recording and export hosts over the main window's controls: its timers, the
// recording panel, the menus' check marks, the status and progress bars.
#pragma once

#include "export/export_host.h"
#include "recording/recording_host.h"

class MainWindow;

class WindowRecordingHost final : public RecordingHost {
public:
    explicit WindowRecordingHost(MainWindow& window);

    RecordingState& recording() override;
    void startTimer(int intervalMs) override;
    void stopTimer() override;
    int timerInterval() const override;
    void startWindowPicking() override;
    void stopWindowPicking() override;
    bool windowPicking() const override;
    QString rateText() const override;
    QString frameLimitText() const override;
    QString sizeLimitText() const override;
    int frameFormatIndex() const override;
    bool recordCursor() const override;
    bool recordSound() const override;
    bool loopPlayback() const override;
    void setStatusPart(int part, const QString& text) override;
    void showRecordingNotice(const QString& text) override;
    void showRecorderState() override;
    void showMinimiseWhileRecording() override;
    std::vector<ScreenWindow> minimiseToTray() override;
    void settleMinimised() override;
    void restoreFromTray() override;
    bool windowMinimised() const override;
    bool windowVisible() const override;
    ScreenWindow ownWindow() const override;
    void refreshFrameRows() override;
    void showFirstFrame() override;

private:
    MainWindow& window_;
};

class WindowExportHost final : public ExportHost {
public:
    explicit WindowExportHost(MainWindow& window);

    BoardLook boardLook() const override;
    ExportState& exporting() override;
    void stopRecording() override;
    std::optional<QString> recordingRateText() const override;
    bool recordSound() const override;

private:
    MainWindow& window_;
};
