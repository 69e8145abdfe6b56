// SPDX-License-Identifier: GPL-3.0-or-later
// The player's window: shows each frame for its delay, starts again after the
// last, plays the sound alongside, and closes on Esc.
#pragma once

#include "player/payload_reader.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace player {

class PlayerWindow final : public QWidget {
    Q_OBJECT
public:
    // `file` stays mapped while the window lives.
    PlayerWindow(QByteArrayView file, const Layout& layout);
    ~PlayerWindow() override;

    // Shows the first frame; false (after saying why) when the file cannot be played.
    bool start();
    // The whole payload has been counted on another thread.
    void scanned(std::optional<PayloadInfo> info);
    // Called once, when the first frame has been drawn.
    void setFirstFrameShown(std::function<void()> shown) { firstFrameShown_ = std::move(shown); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool showNext();
    void scheduleNext();
    void startSound();
    void fail(const char* message);

    Layout layout_;
    std::unique_ptr<PayloadStream> stream_;
    std::optional<PayloadInfo> info_;
    QImage picture_;
    int shown_ = 0; // frame on screen, from 1
    QElapsedTimer shownAt_;
    QTimer timer_;
    std::unique_ptr<QTemporaryDir> soundFolder_;
    QObject* sound_ = nullptr;
    std::function<void()> firstFrameShown_;
};

} // namespace player
