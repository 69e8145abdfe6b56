// SPDX-License-Identifier: GPL-3.0-or-later
// Screen snapshots, the pointer and the windows on the screen, behind one interface so
// that tests without an X server can answer with a fake source.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// An X window id; 0 is no window.
using ScreenWindow = quint32;

// Whether a window can be captured: it no longer exists, it exists but is not on the
// screen (minimised, withdrawn), or it is shown.
enum class WindowShowing { Gone, Hidden, Shown };

// One picture of a recording: a screen rectangle, or a rectangle that keeps its place
// on a window as the window moves.
struct FrameGrabRequest {
    QRect area;              // screen pixels; with `window`, from the window's top-left
    ScreenWindow window = 0; // the window the area sits on; only its part shows
    bool pointer = false;    // the pointer is wanted as well
};

struct FrameGrab {
    // False when nothing could be taken (no display, a failed grab, the window not
    // showing); an area wholly off the screen or off its window is a grab without a
    // picture.
    bool ok = false;
    QImage picture;    // the part of the area on the screen (and on the window)
    QPoint at;         // where that part lies in the area
    QPoint areaOrigin; // the area's top-left on the screen now
    std::optional<QPoint> pointer;
    WindowShowing showing = WindowShowing::Shown; // the window's, for a window's area
};

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // False for the null source (no display).
    virtual bool available() const = 0;
    // Size of the whole screen; empty when unknown.
    virtual QSize screenSize() = 0;
    // Snapshots as Format_RGB32 pictures; a null image when the snapshot failed.
    virtual QImage grabScreen() = 0;
    // The part of `rect` (screen pixels) that lies on the screen; null when none does.
    virtual QImage grabRect(const QRect& rect) = 0;
    // The window's outer rectangle as it shows on the screen (its frame included).
    virtual QImage grabWindow(ScreenWindow window) = 0;
    // The pointer in screen pixels.
    virtual std::optional<QPoint> pointerPosition() = 0;
    // The active window (_NET_ACTIVE_WINDOW, else the input focus); 0 when none.
    virtual ScreenWindow foregroundWindow() = 0;
    // Screen rectangle of the window including the frame a window manager put around it;
    // nothing when the window does not exist (any more).
    virtual std::optional<QRect> windowRect(ScreenWindow window) = 0;
    virtual QString windowTitle(ScreenWindow window) = 0;
    // Gone for no window or one that was destroyed; Hidden while it is not viewable.
    virtual WindowShowing windowShowing(ScreenWindow window) = 0;
    // A recording's picture as the request says. The screen's source asks the server
    // everything a picture needs at once and waits for it once (twice when the window
    // moved or the screen changed since the last grab); this one is built from the calls
    // above.
    virtual FrameGrab grabFrame(const FrameGrabRequest& request);
    // Makes ready the memory that snapshots of this size take, so that the first of a
    // recording's snapshots is as quick as the rest. Nothing when it is ready already.
    virtual void prepareSnapshots(QSize) {}
    // Lets go of the memory kept to take snapshots quickly (after a recording), all but
    // what snapshots of `keep` take.
    virtual void releaseSpareBuffers(QSize keep = {}) { (void)keep; }
    // How many times the source has waited for the display server to answer.
    virtual quint64 serverWaits() const { return 0; }
    // True when none of these windows shows on the screen any more, nor the frame a
    // window manager put around it: each is gone, or it and its frame are unmapped.
    // A window asked to hide is off the screen only once the window manager has taken
    // its frame away too.
    virtual bool windowsOffScreen(const std::vector<ScreenWindow>& windows)
    {
        (void)windows;
        return true;
    }
};

// Reports failure for everything: the source where no display can be reached.
class NullCaptureSource final : public CaptureSource {
public:
    bool available() const override { return false; }
    QSize screenSize() override { return {}; }
    QImage grabScreen() override { return {}; }
    QImage grabRect(const QRect&) override { return {}; }
    QImage grabWindow(ScreenWindow) override { return {}; }
    std::optional<QPoint> pointerPosition() override { return std::nullopt; }
    ScreenWindow foregroundWindow() override { return 0; }
    std::optional<QRect> windowRect(ScreenWindow) override { return std::nullopt; }
    QString windowTitle(ScreenWindow) override { return {}; }
    WindowShowing windowShowing(ScreenWindow) override { return WindowShowing::Gone; }
};

// Returns once the X server has carried out every request the program's own windows
// sent so far: a window hidden before the call is off the screen after it. Nothing
// happens where the windows are not on an X server.
void syncWindowsWithScreen();

// The X server of $DISPLAY on a connection of its own; the null source when it cannot
// be reached.
std::unique_ptr<CaptureSource> createScreenCaptureSource();
