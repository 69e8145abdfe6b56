// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_preview.h"
#include "support/gif_builder.h"
#include "support/wait.h"

#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

const std::vector<QRgb> kColours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};

// Three frames of one colour each, `delay` hundredths apiece.
QByteArray threeColours(int delay)
{
    std::vector<GifBuilderImage> images;
    for (quint8 index = 0; index < 3; ++index)
        images.push_back(
            {QRect(0, 0, 8, 6), std::vector<quint8>(48, index), {}, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, delay});
    return buildGif(8, 6, kColours, images);
}

QRgb shownColour(const QLabel& box)
{
    const QPixmap pixmap = box.pixmap();
    return pixmap.isNull() ? 0 : pixmap.toImage().pixel(2, 2) | 0xFF000000u;
}

// The frames go into the box in the GIF's order, over and over, each for its delay.
TEST(GifPreview, PlaysTheFramesInOrderOverAndOverUntilStopped)
{
    QLabel box;
    GifPreview preview;
    EXPECT_FALSE(preview.isValid());
    preview.play(threeColours(2), 3, &box);
    EXPECT_TRUE(preview.isValid());
    EXPECT_EQ(preview.frameCount(), 3);
    std::vector<QRgb> seen;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QRgb now = shownColour(box);
            if (now != 0 && (seen.empty() || seen.back() != now))
                seen.push_back(now);
            return seen.size() >= 7;
        },
        10000));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], kColours[i % 3] | 0xFF000000u) << i;

    preview.stop();
    EXPECT_FALSE(preview.isValid());
    EXPECT_EQ(preview.frameCount(), 0);
    const qint64 shown = preview.framesShown();
    QTest::qWait(150);
    EXPECT_EQ(preview.framesShown(), shown) << "nothing shown after the stop";
}

// A frame of no delay still shows for a moment, and a preview dropped while it plays (its
// thread waiting for room) goes at once.
TEST(GifPreview, AFrameOfNoDelayShowsForAMomentAndADroppedPreviewGoes)
{
    QLabel box;
    auto preview = std::make_unique<GifPreview>();
    QElapsedTimer playing;
    playing.start();
    preview->play(threeColours(0), 3, &box);
    // It goes on to the next frames, each after a moment of its own (a loaded machine shows
    // fewer of them, never more).
    ASSERT_TRUE(waitUntil([&] { return preview->framesShown() > 3; }, 10000));
    EXPECT_LE(preview->framesShown(), playing.elapsed() / 20 + 2);
    preview.reset();
    SUCCEED();
}

} // namespace
