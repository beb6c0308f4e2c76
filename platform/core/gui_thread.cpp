/*
 * Two GuiThread implementations share one interface; callAndWait works on either through post()
 * and a shared promise. QtGuiThread queues calls on the application object and keeps its QTimers
 * in an id map, guarded by QPointer against the application deleting them first. PumpedGuiThread
 * holds a mutex-guarded queue that only pump() drains, woken through a condition variable. Its
 * timers sit in a map driven by advance() on a virtual millisecond clock, and must be used from
 * the creating thread.
 */
#include "platform/core/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>

namespace zeq {

bool GuiThread::callAndWait(const std::function<void()>& fn) {
    if (isGuiThread()) {
        fn();
        return true;
    }
    // The promise is kept alive by the queued call; a call that is dropped unrun breaks it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    post([done, fn] {
        fn();
        done->set_value();
    });
    done.reset();
    try {
        result.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

GuiThread& defaultGuiThread() {
    static QtGuiThread instance;
    return instance;
}

// --- Qt adapter

QtGuiThread::~QtGuiThread() {
    // QPointer reads null for timers the application object already deleted.
    for (auto& [id, timer] : timers_)
        delete timer.data();
}

void QtGuiThread::post(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application the call is dropped, which destroys fn and, through callAndWait,
    // breaks its promise.
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

int QtGuiThread::startTimer(int periodMs, std::function<void()> tick) {
    if (!isGuiThread() || periodMs <= 0)
        return 0;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(periodMs);
    // The timer as context object runs tick in the timer's thread, the GUI thread, and disconnects
    // it when the timer is deleted.
    QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
    timer->start();
    if (!timer->isActive()) {
        delete timer;
        return 0;
    }
    // Ids start at 1, so 0 can mean "no timer".
    const int id = ++nextId_;
    timers_.emplace(id, timer);
    return id;
}

bool QtGuiThread::killTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    if (QTimer* timer = it->second.data()) {
        timer->stop();
        // The timer may be killed from its own tick; let Qt delete it after the tick returns.
        timer->deleteLater();
    }
    timers_.erase(it);
    return true;
}

bool QtGuiThread::isGuiThread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// --- hand-pumped adapter

PumpedGuiThread::PumpedGuiThread() : owner_(std::this_thread::get_id()) {}

PumpedGuiThread::~PumpedGuiThread() {
    // Calls that never ran are dropped here, on the GUI thread.
    std::deque<std::function<void()>> rest;
    {
        std::lock_guard lock(mutex_);
        // Swapping moves the unrun calls into a local, so they are destroyed after the mutex is
        // released.
        rest.swap(queue_);
    }
}

void PumpedGuiThread::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    // Wakes waitAndPump and pumpUntil, notifying after the lock is released.
    posted_.notify_all();
}

int PumpedGuiThread::startTimer(int periodMs, std::function<void()> tick) {
    if (refuseTimers_ || periodMs <= 0 || !isGuiThread())
        return 0;
    const int id = ++nextId_;
    timers_.emplace(id, Timer{periodMs, now_ + periodMs, std::move(tick)});
    return id;
}

bool PumpedGuiThread::killTimer(int id) {
    if (failKillTimer_)
        return false;
    return timers_.erase(id) > 0;
}

bool PumpedGuiThread::isGuiThread() const {
    return std::this_thread::get_id() == owner_;
}

int PumpedGuiThread::pump() {
    int count = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return count;
            // The call runs outside the lock, so it may post again, and those calls are run by the
            // same loop.
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
        ++count;
    }
}

int PumpedGuiThread::waitAndPump(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
    }
    return pump();
}

bool PumpedGuiThread::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (done())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return false;
        // Waits at most 50 ms per round, so done() is rechecked even when nothing is posted.
        std::unique_lock lock(mutex_);
        posted_.wait_until(lock, std::min(end, now + std::chrono::milliseconds(50)),
                           [this] { return !queue_.empty(); });
    }
}

void PumpedGuiThread::advance(int ms) {
    const long long target = now_ + ms;
    for (;;) {
        // The earliest due timer; a tick may start or kill timers, so look again each time.
        auto next = timers_.end();
        // Strict "<" picks the earliest due time; on a tie the lower id wins, since the map is
        // ordered by id.
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers_.end())
            break;
        now_ = next->second.due;
        next->second.due += next->second.period;
        // The tick is copied before it runs, so a tick that kills its own timer does not destroy
        // the running function. With period 100 started at 0, advance(250) fires at 100 and 200
        // and ends at 250.
        std::function<void()> tick = next->second.tick;
        tick();
    }
    now_ = target;
}

int PumpedGuiThread::activeTimers() const {
    return static_cast<int>(timers_.size());
}

} // namespace zeq
