// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs.h"

#include "core/frame_store.h"

#include <QLoggingCategory>

#include <exception>

namespace {

// How often the progress bar is redrawn while a job runs.
constexpr int kProgressEveryMs = 30;
// How often a worker waiting for its piece looks whether the job was stopped.
constexpr auto kPieceWaitSlice = std::chrono::milliseconds(10);

// The reason a job failed for, from what its work or one of its pieces threw.
QString reasonOf(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

void JobContext::setMaximum(qint64 maximum)
{
    service_.maximum_.store(std::max<qint64>(maximum, 0), std::memory_order_relaxed);
}

void JobContext::setProgress(qint64 value)
{
    service_.progress_.store(std::max<qint64>(value, 0), std::memory_order_relaxed);
}

void JobContext::advance(qint64 by)
{
    service_.progress_.fetch_add(by, std::memory_order_relaxed);
}

bool JobContext::onWindow(const std::function<void()>& piece)
{
    if (stop_.stopRequested())
        return false;
    auto handed = std::make_shared<JobService::Piece>();
    handed->run = piece;
    JobService* service = &service_;
    QMetaObject::invokeMethod(
        service, [service, handed] { service->runPiece(handed); }, Qt::QueuedConnection);
    std::unique_lock lock(service_.pieceMutex_);
    for (;;) {
        switch (handed->state) {
        case JobService::Piece::State::done:
            return true;
        case JobService::Piece::State::cancelled:
        case JobService::Piece::State::failed:
            return false;
        case JobService::Piece::State::pending:
            if (stop_.stopRequested()) {
                // The window has not started it and never will: the job ends without it.
                handed->state = JobService::Piece::State::cancelled;
                return false;
            }
            break;
        case JobService::Piece::State::running:
            break;
        }
        service_.pieceDone_.wait_for(lock, kPieceWaitSlice);
    }
}

JobService::JobService(QObject* parent) : QObject(parent)
{
    progressTimer_.setInterval(kProgressEveryMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { publishProgress(); });
}

JobService::~JobService()
{
    if (worker_.valid()) {
        stop_.requestStop();
        worker_.wait();
    }
    lease_.reset();
}

QString JobService::busyText(const QString& what)
{
    return QStringLiteral("正在%1，请等它完成后再试").arg(what);
}

QString JobService::runningText(const QString& what)
{
    return QStringLiteral("正在%1……按 Esc 停止").arg(what);
}

bool JobService::start(JobOrder order)
{
    if (refuseWhileBusy())
        return false;
    running_ = true;
    const quint64 serial = ++serial_;
    what_ = order.what;
    stop_ = StopToken();
    {
        const std::lock_guard lock(pieceMutex_);
        pieceFailure_.reset();
    }
    finished_ = std::move(order.finished);
    if (order.frames)
        lease_ = std::make_unique<FrameLease>(*order.frames);
    maximum_.store(std::max<qint64>(order.maximum, 0));
    progress_.store(0);
    publishProgress(true);
    progressTimer_.start();
    if (runningSink_)
        runningSink_(what_);
    worker_ = runDedicated("job", [this, serial, work = std::move(order.work), stop = stop_] {
        JobContext context(*this, stop);
        JobResult result;
        try {
            result = work ? work(context) : JobResult::done();
        } catch (...) {
            result = JobResult::failed(reasonOf(std::current_exception()));
        }
        {
            const std::lock_guard lock(pieceMutex_);
            // A piece that failed on the window's thread fails the job, whatever the work
            // made of onWindow's answer.
            workResult_ = pieceFailure_ ? JobResult::failed(*pieceFailure_) : result;
        }
        // Queued behind every piece this worker handed over.
        QMetaObject::invokeMethod(
            this, [this, serial] { workEnded(serial); }, Qt::QueuedConnection);
    });
    return true;
}

bool JobService::refuseWhileBusy()
{
    if (!running_)
        return false;
    if (statusSink_)
        statusSink_(busyText(what_));
    return true;
}

void JobService::stop()
{
    if (running_)
        stop_.requestStop();
}

void JobService::stopAndWait()
{
    if (!running_)
        return;
    stop_.requestStop();
    worker_.wait();
    worker_ = {};
    JobResult result;
    {
        const std::lock_guard lock(pieceMutex_);
        result = workResult_;
    }
    // Whatever the work managed to finish, nothing is told while the window goes.
    if (result.outcome == JobOutcome::done)
        result = JobResult::stopped();
    finish(result);
}

void JobService::publishProgress(bool force)
{
    const qint64 maximum = maximum_.load(std::memory_order_relaxed);
    const qint64 value = std::min(progress_.load(std::memory_order_relaxed), maximum);
    if (!force && maximum == shownMaximum_ && value == shownProgress_)
        return;
    shownMaximum_ = maximum;
    shownProgress_ = value;
    if (progressSink_)
        progressSink_(value, maximum);
}

void JobService::runPiece(const std::shared_ptr<Piece>& piece)
{
    {
        const std::lock_guard lock(pieceMutex_);
        if (piece->state != Piece::State::pending)
            return;
        piece->state = Piece::State::running;
    }
    std::optional<QString> failure;
    try {
        // The job's own change of its frames.
        const FrameLease::Holding holding(lease_.get());
        piece->run();
    } catch (...) {
        failure = reasonOf(std::current_exception());
    }
    {
        const std::lock_guard lock(pieceMutex_);
        piece->state = failure ? Piece::State::failed : Piece::State::done;
        if (failure && !pieceFailure_)
            pieceFailure_ = failure;
    }
    // The work learns it through onWindow's answer and the stop: no later piece runs.
    if (failure)
        stop_.requestStop();
    pieceDone_.notify_all();
}

void JobService::workEnded(quint64 serial)
{
    if (!running_ || serial != serial_)
        return; // already finished by stopAndWait
    worker_.wait();
    worker_ = {};
    JobResult result;
    {
        const std::lock_guard lock(pieceMutex_);
        result = workResult_;
    }
    finish(result);
}

void JobService::finish(JobResult result)
{
    progressTimer_.stop();
    running_ = false;
    lease_.reset(); // the finished step is the window's own again
    what_.clear();
    // Back to an empty bar: a maximum of 0 would show it busy.
    maximum_.store(std::max<qint64>(maximum_.load(), 1));
    progress_.store(0);
    publishProgress(true);
    if (runningSink_)
        runningSink_(QString());
    // The step may start the next job.
    const auto finished = std::move(finished_);
    finished_ = nullptr;
    if (finished)
        finished(result);
}
