// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/player_window.h"

#include "codec/picture_decode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <utility>

#ifdef TAMBERLY_PLAYER_SOUND
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaFormat>
#include <QMediaPlayer>
#endif

namespace player {

namespace {

// Frames of 0 ms still give the window time to draw.
constexpr int kShortestDelayMs = 10;

#ifdef TAMBERLY_PLAYER_SOUND
// Warnings by default; "tamberly.player.sound.info=true" also says when the sound plays.
Q_LOGGING_CATEGORY(lcSound, "tamberly.player.sound", QtWarningMsg)

// Whether the media back end can decode the sound. Asked before any media player is
// made: a back end whose decoders or converters are missing may crash while making
// one, and without a decoder there is nothing to play anyway.
bool backEndPlays(bool mp3)
{
    QMediaFormat format; // its queries are not const
    if (mp3)             // some back ends know MP3 only as a codec, not as a kind of file
        return format.supportedAudioCodecs(QMediaFormat::Decode).contains(QMediaFormat::AudioCodec::MP3);
    return format.supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::Wave);
}
#endif

} // namespace

PlayerWindow::PlayerWindow(QByteArrayView file, const Layout& layout) : layout_(layout)
{
    Q_UNUSED(file);
    setWindowTitle(QStringLiteral("Tamberly"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (showNext())
            scheduleNext();
    });
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::fail(const char* message)
{
    timer_.stop();
    std::fprintf(stderr, "%s\n", message);
    QMessageBox::critical(this, QStringLiteral("Tamberly"), QString::fromUtf8(message));
    QCoreApplication::exit(1);
}

bool PlayerWindow::start()
{
    stream_ = std::make_unique<PayloadStream>(layout_.block);
    if (!showNext())
        return false;
    resize(picture_.size().expandedTo(QSize(64, 48)));
    show();
    return true;
}

// The next frame from the stream, starting again after the last one.
bool PlayerWindow::showNext()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray bytes;
        switch (stream_->next(bytes)) {
        case PayloadStream::Piece::picture: {
            // Checked as the program checks pictures from outside: a picture that cannot
            // be read, or is too large, leaves the one before.
            if (std::optional<QImage> image = decodePictureChecked(bytes, nullptr))
                picture_ = std::move(*image);
            ++shown_;
            shownAt_.start();
            update();
            return true;
        }
        case PayloadStream::Piece::delays:
            if (shown_ == 0)
                break; // no separator: the payload is no animation
            stream_ = std::make_unique<PayloadStream>(layout_.block);
            shown_ = 0;
            continue;
        case PayloadStream::Piece::error:
            break;
        }
        break;
    }
    fail(kPayloadError);
    return false;
}

void PlayerWindow::scheduleNext()
{
    if (!info_)
        return; // the delays are not known yet: scanned() goes on
    const int delay = qMax(kShortestDelayMs, info_->delays.value(shown_ - 1, 100));
    timer_.start(int(qMax<qint64>(0, delay - shownAt_.elapsed())));
}

void PlayerWindow::scanned(std::optional<PayloadInfo> info)
{
    if (!info) {
        fail(kPayloadError);
        return;
    }
    info_ = std::move(info);
    startSound();
    scheduleNext();
}

// The frames play whatever becomes of the sound: a sound that cannot be played is
// logged and left out.
void PlayerWindow::startSound()
{
    if (layout_.soundTag.isEmpty())
        return;
#ifdef TAMBERLY_PLAYER_SOUND
    const bool mp3 = layout_.soundTag == "MP3";
    if (!backEndPlays(mp3)) {
        qCWarning(lcSound) << "no media back end plays" << layout_.soundTag << "here: the sound is left out";
        return;
    }
    QUrl mp3File;
    if (mp3) {
        // Written to a folder of this run's own, removed when the player ends.
        soundFolder_ = std::make_unique<QTemporaryDir>();
        QFile file(soundFolder_->filePath(QStringLiteral("伴音文件.MP3")));
        if (!soundFolder_->isValid() || !file.open(QIODevice::WriteOnly)
            || file.write(layout_.sound.data(), layout_.sound.size()) != layout_.sound.size()) {
            qCWarning(lcSound) << "the sound cannot be written:" << file.errorString();
            return;
        }
        mp3File = QUrl::fromLocalFile(file.fileName());
    }
    auto* media = new QMediaPlayer(this);
    media->setAudioOutput(new QAudioOutput(media));
    connect(media, &QMediaPlayer::errorOccurred, this, [this, media](QMediaPlayer::Error, const QString& text) {
        qCWarning(lcSound) << "the sound cannot be played:" << text;
        if (sound_ == media)
            sound_ = nullptr;
        media->deleteLater();
    });
    connect(media, &QMediaPlayer::positionChanged, this, [media](qint64 position) {
        if (position > 0 && media->playbackState() == QMediaPlayer::PlayingState
            && !media->property("reported").toBool()) {
            media->setProperty("reported", true);
            qCInfo(lcSound) << "sound playing";
        }
    });
    if (mp3) {
        media->setSource(mp3File);
    } else {
        auto* buffer = new QBuffer(media);
        buffer->setData(layout_.sound.data(), layout_.sound.size());
        buffer->open(QIODevice::ReadOnly);
        media->setSourceDevice(buffer, QUrl(QStringLiteral("sound.wav")));
    }
    sound_ = media;
    media->play();
#else
    std::fprintf(stderr, "无法播放声音：本播放器不带声音支持\n");
#endif
}

void PlayerWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, picture_);
    if (firstFrameShown_ && shown_ > 0)
        std::exchange(firstFrameShown_, {})();
}

void PlayerWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace player
