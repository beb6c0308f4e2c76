#pragma once
// Hand-off to the GUI thread for code that runs on worker threads: queued calls that run later, in
// order, on the GUI thread, and repeating timers whose ticks arrive there. The program uses the Qt
// adapter (queued calls on the application object, QTimer); tests use the hand-pumped adapter, which
// runs queued calls only when the test pumps and fires timers on a virtual clock, so time-outs of
// seconds test in milliseconds.
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zeq {

class GuiThread {
public:
    virtual ~GuiThread() = default;

    // Queues fn to run later on the GUI thread; calls run in the order they were posted. Safe from any
    // thread. A call that can no longer run (the application is gone) is dropped unrun.
    virtual void post(std::function<void()> fn) = 0;

    // Starts a repeating timer on the GUI thread (call it there); tick runs on the GUI thread every
    // periodMs while the GUI thread processes its queue. Returns the timer's id, or 0 when no timer
    // is granted.
    virtual int startTimer(int periodMs, std::function<void()> tick) = 0;
    // Stops the timer; false when there is no such timer.
    virtual bool killTimer(int id) = 0;

    virtual bool isGuiThread() const = 0;

    // Runs fn on the GUI thread and waits until it has run: at once when called there, otherwise
    // through post(). Returns false when the call was dropped unrun.
    bool callAndWait(const std::function<void()>& fn);
};

// The process's Qt adapter (created on first use; needs a QCoreApplication to deliver anything).
GuiThread& defaultGuiThread();

// Qt adapter: queued calls through QMetaObject::invokeMethod on the application object, timers as
// QTimer objects owned by the application object.
class QtGuiThread : public GuiThread {
public:
    QtGuiThread() = default;
    ~QtGuiThread() override;
    void post(std::function<void()> fn) override;
    int startTimer(int periodMs, std::function<void()> tick) override;
    bool killTimer(int id) override;
    bool isGuiThread() const override;

private:
    // Touched on the GUI thread only. The timers are children of the application object, which may
    // delete them first when it goes.
    std::map<int, QPointer<QTimer>> timers_;
    int nextId_ = 0;
};

// Hand-pumped adapter for tests. The thread that creates it is its GUI thread. Queued calls wait
// until pump() runs them; timers fire from advance() on a virtual clock in milliseconds.
class PumpedGuiThread : public GuiThread {
public:
    PumpedGuiThread();
    ~PumpedGuiThread() override;

    void post(std::function<void()> fn) override;
    int startTimer(int periodMs, std::function<void()> tick) override;
    bool killTimer(int id) override;
    bool isGuiThread() const override;

    // Runs every queued call, also those posted while it runs; returns how many ran.
    int pump();
    // Pumps until done() is true or the real-time timeout has passed; waits for posts in between.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Waits up to timeout for at least one queued call, then pumps; returns how many ran.
    int waitAndPump(std::chrono::milliseconds timeout);
    // Moves the virtual clock on by ms, firing every timer tick that falls due, in time order.
    void advance(int ms);

    int activeTimers() const;
    // For tests of the error paths: refuse new timers, or fail to kill them.
    void setRefuseTimers(bool on) { refuseTimers_ = on; }
    void setFailKillTimer(bool on) { failKillTimer_ = on; }

private:
    struct Timer {
        int period;
        long long due;
        std::function<void()> tick;
    };

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::thread::id owner_;
    std::map<int, Timer> timers_; // GUI thread only
    long long now_ = 0;
    int nextId_ = 0;
    bool refuseTimers_ = false;
    bool failKillTimer_ = false;
};

} // namespace zeq
