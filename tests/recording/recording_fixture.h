// SPDX-License-Identifier: GPL-3.0-or-later
// A main window whose screen is a scripted fake, for recording tests without X.
#pragma once

#include "app/app_state.h"
#include "app/main_window.h"
#include "core/frame_list_view.h"
#include "platform/x11_screen.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QAction>
#include <deque>
#include <gtest/gtest.h>
#include <map>

// Screens come from a queue (the last one repeats); an empty image is a failed snapshot.
class FakeCaptureSource final : public CaptureSource {
public:
    std::deque<QImage> screens;
    std::optional<QPoint> pointer = QPoint(0, 0);
    ScreenWindow foreground = 0;
    std::map<ScreenWindow, QRect> windows;
    std::map<ScreenWindow, QString> titles;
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

private:
    QImage current() const { return screens.empty() ? QImage() : screens.front(); }
};

inline QImage solidPicture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct RecordingFixture : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    std::shared_ptr<FakeCaptureSource> source = std::make_shared<FakeCaptureSource>();
    std::unique_ptr<MainWindow> window;
    FakePrompts* prompts = nullptr;

    void SetUp() override
    {
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        state->core.prompts = std::move(fake);
        state->recording.captureSource = source;
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        // Keep the window where it is while recording.
        state->recording.minimiseWhileRecording = false;
    }
    void TearDown() override { window.reset(); }

    RecordingPanel& panel() { return *window->recordingPanel(); }
    RecordingGlobals& rec() { return state->recording; }
    FrameStore& store() { return state->core.frameStore; }
    QAction* sourceItem(const char* caption)
    {
        return window->menus().action(QStringLiteral("录制/录制区域/") + QString::fromUtf8(caption));
    }
};
