// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted screen for tests without X: the recorder's and the screen-colour tool's.
#pragma once

#include "platform/x11_screen.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <deque>
#include <map>
#include <optional>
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
    // windowsOffScreen says "still on the screen" this many times before "gone"; -1: never gone.
    int looksBeforeWindowsGo = 0;
    int windowLooks = 0;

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

    bool windowsOffScreen(const std::vector<ScreenWindow>&) override
    {
        ++windowLooks;
        return looksBeforeWindowsGo >= 0 && windowLooks > looksBeforeWindowsGo;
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
