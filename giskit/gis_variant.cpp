#include "giskit/gis_variant.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"

#include <QTimeZone>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

bool gisParseNumber(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    try {
        value = DotStrToFloat(t);
    } catch (const EGIS_Exception&) {
        return false;
    }
    return std::isfinite(value);
}

bool gisRoundToInt64(double value, int64_t& result) {
    if (!std::isfinite(value))
        return false;
    // Ties are settled explicitly rather than through the floating-point rounding mode.
    double r = std::floor(value);
    const double frac = value - r;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return false;
    result = int64_t(r);
    return true;
}

namespace {

[[noreturn]] void conversionError(const QString& what) {
    throw EGIS_Exception(GIS_RS_ERR_VARIANTCONVERSION, what, 0);
}

} // namespace

int64_t TGIS_Variant::toInt64() const {
    switch (kind()) {
    case Kind::Null:
        return 0;
    case Kind::Boolean:
        return std::get<bool>(v_) ? 1 : 0;
    case Kind::Integer:
        return std::get<int64_t>(v_);
    case Kind::Float: {
        int64_t r = 0;
        if (!gisRoundToInt64(std::get<double>(v_), r))
            conversionError(toString());
        return r;
    }
    case Kind::String: {
        const QString t = std::get<QString>(v_).trimmed();
        bool ok = false;
        const qlonglong i = t.toLongLong(&ok);
        if (ok)
            return i;
        double d = 0;
        int64_t r = 0;
        if (!gisParseNumber(t, d) || !gisRoundToInt64(d, r))
            conversionError(t);
        return r;
    }
    case Kind::Date:
        return int64_t(std::floor(toFloat()));
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

int32_t TGIS_Variant::toInt32() const {
    const int64_t v = toInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        conversionError(QString::number(v));
    return int32_t(v);
}

double TGIS_Variant::toFloat() const {
    switch (kind()) {
    case Kind::Null:
        return 0.0;
    case Kind::Boolean:
        return std::get<bool>(v_) ? 1.0 : 0.0;
    case Kind::Integer:
        return double(std::get<int64_t>(v_));
    case Kind::Float:
        return std::get<double>(v_);
    case Kind::String: {
        double d = 0;
        if (!gisParseNumber(std::get<QString>(v_), d))
            conversionError(std::get<QString>(v_));
        return d;
    }
    case Kind::Date: {
        // Days since 1899-12-30, as the original platform counts dates.
        const QDateTime& dt = std::get<QDateTime>(v_);
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), dt.timeZone());
        return double(epoch.msecsTo(dt)) / 86400000.0;
    }
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

bool TGIS_Variant::toBool() const {
    switch (kind()) {
    case Kind::Null:
        return false;
    case Kind::Boolean:
        return std::get<bool>(v_);
    case Kind::Integer:
        return std::get<int64_t>(v_) != 0;
    case Kind::Float:
        return std::get<double>(v_) != 0.0;
    case Kind::String: {
        const QString t = std::get<QString>(v_).trimmed().toUpper();
        if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("FALSE") ||
            t == QLatin1String("F") || t == QLatin1String("N") || t == QLatin1String("NO"))
            return false;
        if (t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("T") ||
            t == QLatin1String("Y") || t == QLatin1String("YES") || t == QLatin1String("A"))
            return true;
        double d = 0;
        if (gisParseNumber(t, d))
            return d != 0.0;
        conversionError(t);
    }
    case Kind::Date:
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

QString TGIS_Variant::toString() const {
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Boolean:
        return std::get<bool>(v_) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer:
        return QString::number(std::get<int64_t>(v_));
    case Kind::Float:
        return DotFloatToStr(std::get<double>(v_));
    case Kind::String:
        return std::get<QString>(v_);
    case Kind::Date:
        return std::get<QDateTime>(v_).toString(Qt::ISODate);
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

QDateTime TGIS_Variant::toDateTime() const {
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Date:
        return std::get<QDateTime>(v_);
    case Kind::String: {
        QDateTime dt = QDateTime::fromString(std::get<QString>(v_).trimmed(), Qt::ISODate);
        if (!dt.isValid())
            conversionError(std::get<QString>(v_));
        return dt;
    }
    case Kind::Integer:
    case Kind::Float: {
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        return epoch.addMSecs(qint64(std::llround(toFloat() * 86400000.0)));
    }
    case Kind::Boolean:
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

// ---- compact value store -------------------------------------------------------------------

GisValueStore::GisValueStore(const GisValueStore& other) : textRoom_(other.textRoom_) {
    resize(other.size_);
    for (size_t i = 0; i < size_; ++i)
        set(i, other.get(i));
}

GisValueStore::GisValueStore(GisValueStore&& other) noexcept {
    takeOver(other);
}

GisValueStore& GisValueStore::operator=(const GisValueStore& other) {
    if (this != &other) {
        GisValueStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

GisValueStore& GisValueStore::operator=(GisValueStore&& other) noexcept {
    if (this != &other) {
        release();
        takeOver(other);
    }
    return *this;
}

void GisValueStore::takeOver(GisValueStore& other) noexcept {
    textRoom_ = other.textRoom_;
    if (other.external_) {
        // A block inside another object stays there: the values are copied.
        resize(other.size_);
        for (size_t i = 0; i < size_; ++i)
            set(i, other.get(i));
        other.release();
        return;
    }
    block_ = std::exchange(other.block_, nullptr);
    size_ = std::exchange(other.size_, 0);
    textUsed_ = std::exchange(other.textUsed_, 0);
}

void GisValueStore::useBlock(void* mem, size_t n, size_t texts) {
    release();
    textRoom_ = uint32_t(std::min(texts, MaxTextRoom));
    if (n == 0)
        return;
    block_ = mem;
    size_ = n;
    external_ = true;
    std::memset(block_, 0, n * sizeof(Payload));
    std::memset(kinds(), int(Kind::Null), n);
}

void GisValueStore::release() {
    const Kind* k = kinds();
    for (size_t i = 0; i < size_; ++i)
        if (ownsObject(k[i]))
            clearAt(i);
    if (!external_)
        std::free(block_);
    block_ = nullptr;
    size_ = 0;
    textUsed_ = 0;
    external_ = false;
}

void GisValueStore::clearAt(size_t i) {
    switch (kinds()[i]) {
    case Kind::String: {
        QString* s = payloads()[i].s;
        if (isRoomText(s)) {
            s->~QString();
            textUsed_ &= ~(1u << (s - texts()));
        } else {
            delete s;
        }
        break;
    }
    case Kind::Date:
        delete payloads()[i].t;
        break;
    default:
        break;
    }
    kinds()[i] = Kind::Null;
}

void GisValueStore::resize(size_t n) {
    if (n == size_)
        return;
    if (n == 0) {
        release();
        return;
    }
    for (size_t i = n; i < size_; ++i)
        if (ownsObject(kinds()[i]))
            clearAt(i);
    // Payloads first (8-byte aligned), then the kind bytes, then the room for texts.
    void* block = std::malloc(blockBytes(n, textRoom_));
    if (!block)
        throw std::bad_alloc();
    Payload* p = static_cast<Payload*>(block);
    Kind* k = reinterpret_cast<Kind*>(p + n);
    const size_t kept = std::min(n, size_);
    if (kept > 0) {
        std::memcpy(static_cast<void*>(p), block_, kept * sizeof(Payload));
        std::memcpy(k, kinds(), kept);
    }
    if (n > kept) {
        std::memset(static_cast<void*>(p + kept), 0, (n - kept) * sizeof(Payload));
        std::memset(k + kept, int(Kind::Null), n - kept);
    }
    if (textUsed_ != 0) {
        // Texts kept in the old block move to the same places in the new one.
        QString* from = texts();
        QString* to = reinterpret_cast<QString*>(static_cast<char*>(block) + textOffset(n));
        for (uint32_t j = 0; j < textRoom_; ++j)
            if (textUsed_ & (1u << j)) {
                new (to + j) QString(std::move(from[j]));
                from[j].~QString();
            }
        for (size_t i = 0; i < kept; ++i)
            if (k[i] == Kind::String && isRoomText(p[i].s))
                p[i].s = to + (p[i].s - from);
    }
    if (!external_)
        std::free(block_);
    block_ = block;
    size_ = n;
    external_ = false;
}

TGIS_Variant GisValueStore::get(size_t i) const {
    const Payload& p = payloads()[i];
    switch (kinds()[i]) {
    case Kind::Unassigned:
        break;
    case Kind::Null:
        return TGIS_Variant::Null();
    case Kind::Boolean:
        return TGIS_Variant(p.b);
    case Kind::Integer:
        return TGIS_Variant(p.i);
    case Kind::Float:
        return TGIS_Variant(p.d);
    case Kind::String:
        return TGIS_Variant(*p.s);
    case Kind::Date:
        return TGIS_Variant(*p.t);
    }
    return {};
}

template <class T> void GisValueStore::setObject(size_t i, Kind k, T* Payload::*member, const T& v) {
    if (kinds()[i] == k) {
        *(payloads()[i].*member) = v;
        return;
    }
    T* object = new T(v);
    clearAt(i);
    payloads()[i].*member = object;
    kinds()[i] = k;
}

void GisValueStore::setString(size_t i, const QString& v) {
    const Kind was = kinds()[i];
    if (was == Kind::String) {
        *payloads()[i].s = v;
        return;
    }
    QString* object = nullptr;
    if (const uint32_t free = ~textUsed_ & roomMask(); free != 0) {
        // A slot without an object of its own (a fresh shape's null) has nothing to clear.
        if (ownsObject(was))
            clearAt(i);
        const int j = std::countr_zero(free);
        object = new (texts() + j) QString(v);
        textUsed_ |= 1u << j;
    } else {
        object = new QString(v);
        clearAt(i);
    }
    payloads()[i].s = object;
    kinds()[i] = Kind::String;
}

void GisValueStore::setDate(size_t i, const QDateTime& v) {
    setObject(i, Kind::Date, &Payload::t, v);
}

void GisValueStore::set(size_t i, const TGIS_Variant& v) {
    const auto& x = v.v_;
    switch (v.kind()) {
    case Kind::Unassigned: {
        setPlain(i, Kind::Unassigned, Payload{});
        return;
    }
    case Kind::Null:
        setNull(i);
        return;
    case Kind::Boolean:
        setBool(i, *std::get_if<bool>(&x));
        return;
    case Kind::Integer:
        setInt64(i, *std::get_if<int64_t>(&x));
        return;
    case Kind::Float:
        setFloat(i, *std::get_if<double>(&x));
        return;
    case Kind::String:
        setString(i, *std::get_if<QString>(&x));
        return;
    case Kind::Date:
        setDate(i, *std::get_if<QDateTime>(&x));
        return;
    }
}
