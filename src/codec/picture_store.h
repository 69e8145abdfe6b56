// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures loaded for drawing, behind numbers. A number stays valid while anything
// holds it: load() and retain() each add a hold, release() takes one away, and the
// picture is freed when the last hold goes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <unordered_map>

class PictureStore {
public:
    // Decodes picture bytes; the new number (> 0) with one hold, or 0 when they are no picture.
    int load(const QByteArray& bytes);
    // Adds a picture already decoded; a null image gives 0.
    int add(const QImage& picture);
    // Adds a hold to a live number; returns it (0 for a number that is not live).
    int retain(int number);
    // Takes one hold away; unknown numbers and 0 are ignored.
    void release(int number);
    // The picture, or nullptr for a number that is not live.
    const QImage* picture(int number) const;
    QSize size(int number) const; // invalid for a number that is not live
    int holds(int number) const;  // 0 for a number that is not live
    int liveCount() const;

private:
    struct Entry {
        QImage picture;
        int holds = 0;
    };
    std::unordered_map<int, Entry> entries_; // node-based: picture() pointers survive inserts
    int next_ = 1;
};
