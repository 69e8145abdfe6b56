// SPDX-License-Identifier: GPL-3.0-or-later
// Long work (saves, drafts, GIF input, effects, frame commands over every frame, the
// transfer to an editor) runs as a job: its heavy part on a worker thread of its own,
// while the window's thread keeps answering, draws the progress and takes the finished
// pieces (a frame into the store and its row) one at a time. One job runs at a time;
// every command that changes the frames asks busy() first and, while a job runs, says
// why it does nothing in the status bar.
//
// A job ends in one of three ways: done, stopped (Esc in any window that does not use
// the key itself, the close box of its dialog, 取消, the main window closing) or failed with one reason. Its `finished` step runs on
// the window's thread after every piece it handed over, and is where the one message
// (success or failure) is shown.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

enum class JobOutcome { done, stopped, failed };

struct JobResult {
    JobOutcome outcome = JobOutcome::done;
    QString reason; // why it failed, for the message and the log

    static JobResult done() { return {}; }
    static JobResult stopped() { return {JobOutcome::stopped, {}}; }
    static JobResult failed(QString why) { return {JobOutcome::failed, std::move(why)}; }
    bool ok() const { return outcome == JobOutcome::done; }
};

// A stop request, shared by the worker that asks and the window that requests it.
class StopToken {
public:
    StopToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    bool stopRequested() const { return flag_->load(std::memory_order_relaxed); }
    void requestStop() const { flag_->store(true, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

class FrameLease;
class FrameStore;
class JobService;

// What a job's work sees on its worker thread.
class JobContext {
public:
    bool stopRequested() const { return stop_.stopRequested(); }
    const StopToken& stopToken() const { return stop_; }
    // The progress bar: its maximum (0 shows it busy, for work whose size is not known
    // yet) and how far the job is. Any thread; the window draws the latest values.
    void setMaximum(qint64 maximum);
    void setProgress(qint64 value);
    void advance(qint64 by = 1);
    // Runs `piece` on the window's thread and waits for it to end. False, with the piece
    // not run, when the job was stopped before the window got to it: a piece either runs
    // whole or not at all. Pieces run in the order they were handed over. A piece must be
    // short (a frame into the store, a row); it may ask stopRequested() no more.
    bool onWindow(const std::function<void()>& piece);

private:
    friend class JobService;
    JobContext(JobService& service, StopToken stop) : service_(service), stop_(std::move(stop)) {}
    JobService& service_;
    StopToken stop_;
};

struct JobOrder {
    // What the job is doing, as the status bar says it ("保存动画", "打开GIF动画", …).
    QString what;
    // The heavy part, on a worker thread. Returns how it ended; a stop seen by it comes
    // back as JobResult::stopped().
    std::function<JobResult(JobContext&)> work;
    // On the window's thread once the work has ended and every piece has run (also when
    // the job was stopped or failed). Not called when the service is being torn down.
    std::function<void(const JobResult&)> finished;
    // The progress bar's maximum at the start (0: busy until the work says).
    qint64 maximum = 0;
    // The frame store the job reads or changes, if any: the job holds its lease (FrameLease)
    // from its start until its `finished` step, and changes it only in its pieces.
    FrameStore* frames = nullptr;
};

class JobService : public QObject {
public:
    explicit JobService(QObject* parent = nullptr);
    ~JobService() override;

    // Where progress goes (进度条1): value and maximum, on the window's thread. At a
    // job's start it gets 0 of the job's maximum at once, while it runs the latest values
    // every few tens of milliseconds, and at its end 0 of a positive maximum (an empty bar).
    void setProgressSink(std::function<void(qint64 value, qint64 maximum)> sink) { progressSink_ = std::move(sink); }
    // Where a refused command's reason goes (the main window's status bar).
    void setStatusSink(std::function<void(const QString&)> sink) { statusSink_ = std::move(sink); }
    // Told what a job does as it starts, and an empty text once it has ended (before its
    // `finished` step): the main window says meanwhile that it runs and how to stop it.
    void setRunningSink(std::function<void(const QString& what)> sink) { runningSink_ = std::move(sink); }

    // Starts a job. False, after saying why in the status bar, while another runs.
    bool start(JobOrder order);
    bool busy() const { return running_; }
    // What the running job does; empty when none runs.
    QString what() const { return running_ ? what_ : QString(); }
    // True, after saying in the status bar what runs and how to stop it, while a job runs:
    // every command that would change the frames asks this first.
    bool refuseWhileBusy();
    // Asks the running job to stop; it ends soon after and its `finished` step tells it.
    void stop();
    // Stops the running job and waits for its worker to end (the main window closing):
    // its `finished` step runs here, with outcome stopped, before this returns.
    void stopAndWait();

    // The text the status bar shows for a refused command.
    static QString busyText(const QString& what);
    // The text the status bar shows while a job runs.
    static QString runningText(const QString& what);

private:
    friend class JobContext;
    struct Piece {
        std::function<void()> run;
        enum class State { pending, running, done, cancelled } state = State::pending;
    };
    void publishProgress(bool force = false);
    void runPiece(const std::shared_ptr<Piece>& piece);
    void workEnded(quint64 serial);
    void finish(JobResult result);

    std::function<void(qint64, qint64)> progressSink_;
    std::function<void(const QString&)> statusSink_;
    std::function<void(const QString&)> runningSink_;
    QTimer progressTimer_;

    bool running_ = false;
    quint64 serial_ = 0;
    QString what_;
    StopToken stop_;
    std::thread worker_;
    std::function<void(const JobResult&)> finished_;
    std::unique_ptr<FrameLease> lease_; // while the job runs, when it has frames
    JobResult workResult_;              // set by the worker as it ends, under pieceMutex_
    std::atomic<qint64> maximum_{0};
    std::atomic<qint64> progress_{0};
    qint64 shownMaximum_ = -1;
    qint64 shownProgress_ = -1;

    std::mutex pieceMutex_;
    std::condition_variable pieceDone_;
};
