// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/picture_store.h"

#include "codec/picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(PictureStore, LoadedPictureLivesUntilItsLastHoldGoes)
{
    PictureStore store;
    const int n = store.load(encodeBmp(filled(3, 2, qRgb(1, 2, 3))));
    ASSERT_GT(n, 0);
    EXPECT_EQ(store.holds(n), 1);
    EXPECT_EQ(store.size(n), QSize(3, 2));
    ASSERT_NE(store.picture(n), nullptr);
    EXPECT_EQ(store.picture(n)->pixel(2, 1), qRgb(1, 2, 3));

    EXPECT_EQ(store.retain(n), n); // a copied shape shares the number
    EXPECT_EQ(store.holds(n), 2);
    store.release(n);
    EXPECT_EQ(store.holds(n), 1);
    EXPECT_NE(store.picture(n), nullptr);
    store.release(n);
    EXPECT_EQ(store.holds(n), 0);
    EXPECT_EQ(store.picture(n), nullptr);
    EXPECT_FALSE(store.size(n).isValid());
    EXPECT_EQ(store.liveCount(), 0);
    EXPECT_EQ(store.retain(n), 0); // a freed number cannot be brought back
    store.release(n);
    EXPECT_EQ(store.liveCount(), 0);
}

TEST(PictureStore, RefusesWhatIsNoPicture)
{
    PictureStore store;
    EXPECT_EQ(store.load(QByteArray()), 0);
    EXPECT_EQ(store.load(QByteArray("not a picture at all")), 0);
    EXPECT_EQ(store.load(QByteArray("BM\x10\x00garbage", 11)), 0);
    EXPECT_EQ(store.add(QImage()), 0);
    EXPECT_EQ(store.liveCount(), 0);
}

TEST(PictureStore, UnknownNumbersAreHarmless)
{
    PictureStore store;
    const int n = store.add(filled(1, 1, qRgb(0, 0, 0)));
    for (int bad : {0, -1, n + 1, INT_MIN, INT_MAX}) {
        store.release(bad);
        EXPECT_EQ(store.retain(bad), 0);
        EXPECT_EQ(store.picture(bad), nullptr);
        EXPECT_EQ(store.holds(bad), 0);
    }
    EXPECT_EQ(store.holds(n), 1);
    EXPECT_EQ(store.liveCount(), 1);
}

TEST(PictureStore, LiveNumbersAreNeverHandedOutTwice)
{
    PictureStore store;
    std::set<int> live;
    for (int i = 0; i < 20; ++i)
        live.insert(store.add(filled(1, 1, qRgb(i, 0, 0))));
    EXPECT_EQ(live.size(), 20u);
    EXPECT_EQ(live.count(0), 0u);
    const QImage* kept = store.picture(*live.begin());
    for (int n : {3, 7, 11}) {
        store.release(n);
        live.erase(n);
    }
    for (int i = 0; i < 100; ++i) {
        const int n = store.add(filled(1, 1, qRgb(0, i, 0)));
        EXPECT_TRUE(live.insert(n).second) << n;
    }
    EXPECT_EQ(store.liveCount(), int(live.size()));
    // Adding pictures does not move the ones already held.
    EXPECT_EQ(kept, store.picture(*live.begin()));
    EXPECT_EQ(kept->pixel(0, 0), qRgb(0, 0, 0));
}

} // namespace
