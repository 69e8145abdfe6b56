// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tool_timers.h"

#include <QTimer>

ToolTimer::ToolTimer(const QString& name) : timer_(std::make_unique<QTimer>())
{
    timer_->setObjectName(name);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { comeDue(); });
}

ToolTimer::~ToolTimer() = default;

void ToolTimer::start(int intervalMs, std::weak_ptr<const void> owner, std::function<void()> tick)
{
    arm(intervalMs, false, std::move(owner), std::move(tick));
}

void ToolTimer::startOnce(int intervalMs, std::weak_ptr<const void> owner, std::function<void()> tick)
{
    arm(intervalMs, true, std::move(owner), std::move(tick));
}

void ToolTimer::arm(int intervalMs, bool once, std::weak_ptr<const void> owner, std::function<void()> tick)
{
    if (intervalMs <= 0) {
        stop();
        return;
    }
    owner_ = std::move(owner);
    tick_ = std::move(tick);
    timer_->setSingleShot(once);
    timer_->start(intervalMs);
}

void ToolTimer::stop()
{
    timer_->stop();
    owner_.reset();
    tick_ = nullptr;
}

bool ToolTimer::isActive() const
{
    return timer_->isActive();
}

bool ToolTimer::isSingleShot() const
{
    return timer_->isSingleShot();
}

QString ToolTimer::name() const
{
    return timer_->objectName();
}

bool ToolTimer::fire()
{
    if (!timer_->isActive())
        return false;
    if (timer_->isSingleShot())
        timer_->stop();
    comeDue();
    return true;
}

void ToolTimer::comeDue()
{
    // The owner is held for the length of its tick, whatever the tick chooses.
    const std::shared_ptr<const void> owner = owner_.lock();
    if (!owner || !tick_) {
        stop();
        return;
    }
    const std::function<void()> tick = tick_; // the tick may start the timer again or stop it
    if (!timer_->isActive()) {                // a one-shot timer came due
        owner_.reset();
        tick_ = nullptr;
    }
    tick();
}

ToolTimers::ToolTimers() = default;

ToolTimers::~ToolTimers() = default;

ToolTimer& ToolTimers::timer(const char* name)
{
    const QString wanted = QString::fromUtf8(name);
    for (const std::unique_ptr<ToolTimer>& t : timers_)
        if (t->name() == wanted)
            return *t;
    return *timers_.emplace_back(std::make_unique<ToolTimer>(wanted));
}

void ToolTimers::stopAll()
{
    for (const std::unique_ptr<ToolTimer>& t : timers_)
        t->stop();
}

void ToolTimers::stopRepeating()
{
    for (const std::unique_ptr<ToolTimer>& t : timers_)
        if (!t->isSingleShot())
            t->stop();
}
