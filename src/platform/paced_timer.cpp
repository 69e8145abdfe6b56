// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paced_timer.h"

#include <algorithm>
#include <chrono>
#include <limits>

void TickGrid::start(qint64 nowMs, int intervalMs)
{
    origin_ = nowMs;
    interval_ = std::max(1, intervalMs);
    slot_ = 1;
}

qint64 TickGrid::next(qint64 nowMs)
{
    ++slot_;
    // Far behind: the slots before this moment's are given up.
    if (nowMs - due() > kMostBehindMs)
        slot_ = (nowMs - origin_) / interval_;
    return due();
}

PacedTimer::PacedTimer(QObject* parent) : QObject(parent)
{
    clockMs = [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, [this] { fire(); });
}

void PacedTimer::start(int intervalMs)
{
    ++starts_;
    interval_ = std::max(1, intervalMs);
    active_ = true;
    grid_.start(clockMs(), interval_);
    wait();
}

void PacedTimer::stop()
{
    ++starts_;
    active_ = false;
    wake_.stop();
}

void PacedTimer::setInterval(int intervalMs)
{
    if (active_)
        start(intervalMs);
    else
        interval_ = intervalMs;
}

void PacedTimer::fire()
{
    const quint64 before = starts_;
    emit timeout();
    // The handler started or stopped the timer itself: that decides.
    if (before != starts_ || !active_)
        return;
    grid_.next(clockMs());
    wait();
}

void PacedTimer::wait()
{
    wake_.start(int(std::clamp<qint64>(grid_.due() - clockMs(), 0, std::numeric_limits<int>::max())));
}
