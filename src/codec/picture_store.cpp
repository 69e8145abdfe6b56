// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/picture_store.h"

#include "codec/picture.h"

#include <limits>

int PictureStore::load(const QByteArray& bytes)
{
    const std::optional<QImage> picture = decodePicture(bytes);
    return picture ? add(*picture) : 0;
}

int PictureStore::add(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    // Numbers count upwards; after the largest they start again at 1, passing live ones.
    int number = next_;
    while (entries_.contains(number))
        number = number == std::numeric_limits<int>::max() ? 1 : number + 1;
    next_ = number == std::numeric_limits<int>::max() ? 1 : number + 1;
    entries_.emplace(number, Entry{picture, 1});
    return number;
}

int PictureStore::retain(int number)
{
    const auto it = entries_.find(number);
    if (it == entries_.end())
        return 0;
    if (it->second.holds < std::numeric_limits<int>::max())
        ++it->second.holds; // held that often it simply stays
    return number;
}

void PictureStore::release(int number)
{
    const auto it = entries_.find(number);
    if (it != entries_.end() && --it->second.holds <= 0)
        entries_.erase(it);
}

const QImage* PictureStore::picture(int number) const
{
    const auto it = entries_.find(number);
    return it == entries_.end() ? nullptr : &it->second.picture;
}

QSize PictureStore::size(int number) const
{
    const QImage* p = picture(number);
    return p ? p->size() : QSize();
}

int PictureStore::holds(int number) const
{
    const auto it = entries_.find(number);
    return it == entries_.end() ? 0 : it->second.holds;
}

int PictureStore::liveCount() const
{
    return int(entries_.size());
}
