// SPDX-License-Identifier: GPL-3.0-or-later
// The player of self-playing files. Run as a self-playing file, it reads the rest
// of its own file and plays the animation. "--info" prints the frame count and the
// delays instead; "--first-frame" ends once the first frame is on screen, saying so
// (how long starting takes can be measured with it).
#include "player/payload_reader.h"
#include "player/player_window.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <cstdio>
#include <thread>

namespace {

int printInfo(QByteArrayView file)
{
    const std::optional<player::Layout> layout = player::findLayout(file);
    if (!layout) {
        std::fprintf(stderr, "%s\n", player::kFileError);
        return 1;
    }
    const std::optional<player::PayloadInfo> info = player::scanPayload(layout->block);
    if (!info) {
        std::fprintf(stderr, "%s\n", player::kPayloadError);
        return 1;
    }
    QByteArray delays;
    for (int d : info->delays)
        delays += QByteArray::number(d) + '|';
    std::printf("frames=%d delays=%s sound=%s\n", info->frames, delays.constData(),
                layout->soundTag.isEmpty() ? "none" : layout->soundTag.constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool info = argc > 1 && qstrcmp(argv[1], "--info") == 0;
    const bool firstFrameOnly = argc > 1 && qstrcmp(argv[1], "--first-frame") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (info)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    QFile self(QCoreApplication::applicationFilePath());
    const uchar* mapped = self.open(QIODevice::ReadOnly) ? self.map(0, self.size()) : nullptr;
    const QByteArrayView file = mapped ? QByteArrayView(mapped, self.size()) : QByteArrayView();
    if (info)
        return printInfo(file);

    const std::optional<player::Layout> layout = player::findLayout(file);
    if (!layout) {
        std::fprintf(stderr, "%s\n", player::kFileError);
        QMessageBox::critical(nullptr, QStringLiteral("Tamberly"), QString::fromUtf8(player::kFileError));
        return 1;
    }
    player::PlayerWindow window(file, *layout);
    if (firstFrameOnly) {
        window.setFirstFrameShown([] {
            std::printf("first frame shown\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    if (!window.start())
        return 1;
    // The delays stand after the last picture: the payload is counted on another
    // thread while the first frames play.
    std::thread scan([&window, block = layout->block] {
        std::optional<player::PayloadInfo> result = player::scanPayload(block);
        QMetaObject::invokeMethod(
            &window, [&window, result] { window.scanned(result); }, Qt::QueuedConnection);
    });
    const int rc = app->exec();
    scan.join();
    return rc;
}
