// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted screen for recording tests without X, and the recorder over a fake host.
#pragma once

#include "platform/x11_screen.h"
#include "recording/capture.h"
#include "recording/fake_recording_host.h"
#include "recording/recorder.h"

#include <QImage>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <set>

// Screens come from a queue (the last one repeats); an empty image is a failed snapshot.
class FakeCaptureSource final : public CaptureSource {
public:
    std::deque<QImage> screens;
    std::optional<QPoint> pointer = QPoint(0, 0);
    ScreenWindow foreground = 0;
    std::map<ScreenWindow, QRect> windows;
    std::map<ScreenWindow, QString> titles;
    std::set<ScreenWindow> hidden; // windows that exist but are not on the screen
    int grabs = 0;

    bool available() const override { return true; }
    QSize screenSize() override { return current().size(); }
    QImage grabScreen() override
    {
        ++grabs;
        QImage image = current();
        if (screens.size() > 1)
            screens.pop_front();
        return image;
    }
    QImage grabRect(const QRect& rect) override
    {
        const QImage screen = grabScreen();
        const QRect area = rect.normalized().intersected(screen.rect());
        return area.isEmpty() ? QImage() : screen.copy(area);
    }
    QImage grabWindow(ScreenWindow window) override
    {
        const auto it = windows.find(window);
        return it == windows.end() ? QImage() : grabRect(it->second);
    }
    std::optional<QPoint> pointerPosition() override { return pointer; }
    ScreenWindow foregroundWindow() override { return foreground; }
    std::optional<QRect> windowRect(ScreenWindow window) override
    {
        const auto it = windows.find(window);
        return it == windows.end() ? std::nullopt : std::optional<QRect>(it->second);
    }
    QString windowTitle(ScreenWindow window) override { return titles[window]; }
    WindowShowing windowShowing(ScreenWindow window) override
    {
        if (!windows.count(window))
            return WindowShowing::Gone;
        return hidden.count(window) ? WindowShowing::Hidden : WindowShowing::Shown;
    }

private:
    QImage current() const { return screens.empty() ? QImage() : screens.front(); }
};

inline QImage solidPicture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The recorder over a fake host: no window, the state and what the host was told.
struct RecordingFixture : ::testing::Test {
    std::shared_ptr<FakeCaptureSource> source = std::make_shared<FakeCaptureSource>();
    FakeRecordingHost host{source};
    FakePrompts* prompts = host.prompts;
    // The recorder's clock: it moves only when a test moves it.
    qint64 nowMs = 1000000;

    RecordingFixture()
    {
        host.recordingState.clockMs = [this] { return nowMs; };
    }

    RecordingState& rec() { return host.recordingState; }
    BoardGlobals& board() { return host.boardState; }
    FrameStore& store() { return host.coreState.frameStore; }
    // One tick of 时钟_录制 that came `lateMs` after its time, and the workers' results
    // arriving before the next one, as they do when the event loop runs.
    void tickLate(qint64 lateMs)
    {
        nowMs += host.interval + lateMs;
        recordingTick(host);
        rec().pipeline.waitAll();
        storeFinishedRecordedFrames(host);
    }
    // The workers' results arriving, as they do when the event loop runs.
    void settle()
    {
        rec().pipeline.waitAll();
        storeFinishedRecordedFrames(host);
    }
    // What the host was last told to show, as the recorder's state now is.
    FakeRecordingHost::Shown shownNow() { return {rec().recorderState, rec().paused, rec().sourceKind}; }
};
