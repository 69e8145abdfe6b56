// SPDX-License-Identifier: GPL-3.0-or-later
// A repeating timer whose ticks keep to a grid: tick n is due at the start + n ×
// the interval, however late the one before it ran. QTimer starts its next interval
// from the moment a tick that came more than an interval late fired, so that every
// late tick moves all later ones and the ticks missed meanwhile are lost. Here the
// ticks that fell due meanwhile come at once, one after the other, until the grid is
// caught up (as a screen grabber that keeps its frame count does); only a delay longer
// than kMostBehindMs is given up, the grid going on from the slot of that moment.
#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <functional>

// The grid itself, on a clock in milliseconds.
class TickGrid {
public:
    // The first tick is due one interval after `nowMs`.
    void start(qint64 nowMs, int intervalMs);
    // The tick that was due ended at `nowMs`: when the next one is due (in the past
    // when it is late: it comes at once).
    qint64 next(qint64 nowMs);
    qint64 due() const { return origin_ + slot_ * interval_; }

    // Ticks further behind than this are left out.
    static constexpr qint64 kMostBehindMs = 1000;

private:
    qint64 origin_ = 0;
    qint64 interval_ = 1;
    qint64 slot_ = 1; // of the tick due next
};

class PacedTimer final : public QObject {
    Q_OBJECT
public:
    explicit PacedTimer(QObject* parent = nullptr);

    // Ticks every `intervalMs` (at least 1) from now, until stopped or started anew.
    void start(int intervalMs);
    void stop();
    // As QTimer: a running timer starts again with the new interval.
    void setInterval(int intervalMs);
    int interval() const { return interval_; }
    bool isActive() const { return active_; }

    // Milliseconds on a steady clock; tests put one of their own here.
    std::function<qint64()> clockMs;

signals:
    void timeout();

private:
    void fire();
    void wait();

    QTimer wake_;
    TickGrid grid_;
    int interval_ = 0;
    bool active_ = false;
    quint64 starts_ = 0; // start() and stop() calls: a tick's handler may make either
};
