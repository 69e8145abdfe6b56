// SPDX-License-Identifier: GPL-3.0-or-later
// Time for the board's tools. A tool that needs it asks its context for one of the
// board's timers by name and starts it with an interval, itself as the owner and its own
// tick. The timers are QTimers the board keeps; a tick runs only while its owner lives,
// and a tick that finds its owner gone stops the timer instead.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

class ToolTimer {
public:
    // A stopped timer; name becomes the QTimer's object name.
    explicit ToolTimer(const QString& name);
    ~ToolTimer();
    ToolTimer(const ToolTimer&) = delete;
    ToolTimer& operator=(const ToolTimer&) = delete;

    // From now on tick runs every intervalMs ms while owner lives; an interval of 0 stops
    // the timer.
    void start(int intervalMs, std::weak_ptr<const void> owner, std::function<void()> tick);
    // The same for one tick only: the timer stops as it comes due.
    void startOnce(int intervalMs, std::weak_ptr<const void> owner, std::function<void()> tick);
    void stop();
    bool isActive() const;
    bool isSingleShot() const;
    QString name() const;

    // Runs the tick now, as if the timer had come due; false (and nothing runs) while the
    // timer is stopped. For tests and benches that count the ticks themselves.
    bool fire();

private:
    void arm(int intervalMs, bool once, std::weak_ptr<const void> owner, std::function<void()> tick);
    void comeDue();

    std::unique_ptr<QTimer> timer_;
    std::weak_ptr<const void> owner_;
    std::function<void()> tick_;
};

// The board's tool timers, each made the first time a tool asks for it.
class ToolTimers {
public:
    ToolTimers();
    ~ToolTimers();
    ToolTimers(const ToolTimers&) = delete;
    ToolTimers& operator=(const ToolTimers&) = delete;

    // The timer named name (UTF-8), made stopped when it is first asked for.
    ToolTimer& timer(const char* name);
    // Stops every timer: the tool they tick for is replaced, or the host its ticks talk to goes.
    void stopAll();
    // Stops the repeating timers, which drive a gesture; a one-shot timer still comes due.
    // Every toolbar click does this.
    void stopRepeating();

private:
    std::vector<std::unique_ptr<ToolTimer>> timers_;
};
