#pragma once
// A read-only time field without spin buttons that shows a duration as [h]:mm:ss: hours without
// wrapping at 24, minutes and seconds with two digits. A negative duration (the trainer stores a
// test's length as start minus end) shows its length.
#include <QLineEdit>

namespace zeq {

class TimeDisplay : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeDisplay(QWidget* parent = nullptr);

    // The duration in milliseconds; whole seconds are shown (the rest is cut off).
    void setMilliseconds(qint64 ms);
    qint64 milliseconds() const { return ms_; }
    // The duration as a day fraction (a date-time difference): rounded to the millisecond first.
    void setDays(double days);
    void clear();

    static QString formatDuration(qint64 ms);
    static qint64 daysToMilliseconds(double days);

private:
    using QLineEdit::setText;
    qint64 ms_ = 0;
};

} // namespace zeq
