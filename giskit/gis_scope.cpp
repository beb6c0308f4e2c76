/*
 * Turns a selection condition into a tree of Node objects and tests shapes against it. lex cuts
 * the text into tokens closed by an End token, and Parser builds the tree by recursive descent,
 * with OR binding loosest, then AND, then NOT, and predicates at the leaves. Each leaf holds
 * operands that are either literals fixed at parse time or field names read through
 * TGIS_Shape::GetField on every evaluation. Any lexing or parsing error throws EGIS_Exception
 * carrying the whole condition text.
 */
#include "giskit/gis_scope.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_shape.h"
#include "giskit/gis_utils.h"

#include <QRegularExpression>
#include <vector>

namespace {

enum class Tok { End, Name, Number, Text, Op, LParen, RParen, Comma };

struct Token {
    Tok kind = Tok::End;
    QString text;
};

std::vector<Token> lex(const QString& s) {
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Every lexical error reports the whole condition, not the position where lexing stopped.
    auto bad = [&]() { throw EGIS_Exception(GIS_RS_ERR_BADSCOPE, s); };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            out.push_back({Tok::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({Tok::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char(',')) {
            out.push_back({Tok::Comma, QStringLiteral(",")});
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString t;
            ++i;
            for (;;) {
                if (i >= n)
                    bad();
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        t += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t += s[i++];
            }
            out.push_back({Tok::Text, t});
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype end = s.indexOf(close, i + 1);
            if (end < 0)
                bad();
            out.push_back({Tok::Name, s.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('e') ||
                             s[j] == QLatin1Char('E') ||
                             ((s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')) && j > i &&
                              (s[j - 1] == QLatin1Char('e') || s[j - 1] == QLatin1Char('E')))))
                ++j;
            out.push_back({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Tok::Name, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n &&
                   (s[i + 1].isDigit() || s[i + 1] == QLatin1Char('.'))) {
            qsizetype j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else {
            // Two-character operators are tried before their one-character prefixes, so <= becomes
            // one token rather than < followed by =.
            static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
            bool found = false;
            for (const char* op : ops) {
                const QString o = QString::fromLatin1(op);
                if (s.mid(i, o.size()) == o) {
                    out.push_back({Tok::Op, o});
                    i += o.size();
                    found = true;
                    break;
                }
            }
            if (!found)
                bad();
        }
    }
    // The End sentinel lets peek and next read past the last real token without leaving the
    // vector.
    out.push_back({Tok::End, {}});
    return out;
}

struct Operand {
    bool isField = false;
    QString name;
    TGIS_Variant literal;
};

TGIS_Variant valueOf(const Operand& o, const TGIS_Shape& s) {
    return o.isField ? s.GetField(o.name) : o.literal;
}

// Compares as numbers when both sides read as numbers and at least one is really numeric or
// Boolean; otherwise compares as text. So an Integer field of 10 against '9' gives 1, but the two
// strings '10' and '9' compare as text and give a negative result. The numbers parsed from strings
// only decide which case applies; the values compared come from toFloat.
int compare(const TGIS_Variant& a, const TGIS_Variant& b, bool& comparable) {
    comparable = true;
    double x = 0, y = 0;
    const bool an = a.isNumeric() || a.kind() == TGIS_Variant::Kind::Boolean ||
                    (a.kind() == TGIS_Variant::Kind::String && gisParseNumber(a.toString(), x));
    const bool bn = b.isNumeric() || b.kind() == TGIS_Variant::Kind::Boolean ||
                    (b.kind() == TGIS_Variant::Kind::String && gisParseNumber(b.toString(), y));
    if (an && bn &&
        (a.isNumeric() || b.isNumeric() || a.kind() == TGIS_Variant::Kind::Boolean ||
         b.kind() == TGIS_Variant::Kind::Boolean)) {
        x = a.toFloat();
        y = b.toFloat();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
}

// Translates the LIKE pattern into an anchored regular expression: % matches any run, _ matches
// one character, and everything else matches literally. Matching ignores case and lets . span
// newlines, so 'a_c%' matches ABCdef.
bool likeMatch(const QString& value, const QString& pattern) {
    QString rx;
    for (QChar c : pattern) {
        if (c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    return re.match(value).hasMatch();
}

} // namespace

// kind decides which members count: And and Or use a and b, and Not uses only a. The predicates
// use left, with right for Compare and Like, list for In, op for Compare, and negate for the NOT
// forms.
struct TGIS_Scope::Node {
    enum class Kind { And, Or, Not, Compare, Like, IsNull, In } kind;
    std::unique_ptr<Node> a, b;
    Operand left, right;
    std::vector<Operand> list;
    QString op;
    bool negate = false;

    bool eval(const TGIS_Shape& s) const {
        switch (kind) {
        case Kind::And:
            // Short-circuits, so b is not evaluated when a already decides the result.
            return a->eval(s) && b->eval(s);
        case Kind::Or:
            return a->eval(s) || b->eval(s);
        case Kind::Not:
            return !a->eval(s);
        case Kind::IsNull: {
            const TGIS_Variant v = valueOf(left, s);
            return (v.isNull() || v.isUnassigned()) != negate;
        }
        case Kind::Like: {
            const TGIS_Variant v = valueOf(left, s);
            // A null or unassigned value fails both LIKE and NOT LIKE, because negate is not
            // applied on this path.
            if (v.isNull() || v.isUnassigned())
                return false;
            return likeMatch(v.toString(), valueOf(right, s).toString()) != negate;
        }
        case Kind::In: {
            const TGIS_Variant v = valueOf(left, s);
            if (v.isNull() || v.isUnassigned())
                return false;
            bool hit = false;
            for (const Operand& o : list) {
                bool ok = false;
                // The first entry that compares equal ends the scan.
                if (compare(v, valueOf(o, s), ok) == 0) {
                    hit = true;
                    break;
                }
            }
            return hit != negate;
        }
        case Kind::Compare: {
            const TGIS_Variant x = valueOf(left, s), y = valueOf(right, s);
            // A null or unassigned side makes every comparison false, <> included.
            if (x.isNull() || x.isUnassigned() || y.isNull() || y.isUnassigned())
                return false;
            bool ok = false;
            const int c = compare(x, y, ok);
            if (op == QLatin1String("="))
                return c == 0;
            if (op == QLatin1String("<>") || op == QLatin1String("!="))
                return c != 0;
            if (op == QLatin1String("<"))
                return c < 0;
            if (op == QLatin1String(">"))
                return c > 0;
            if (op == QLatin1String("<="))
                return c <= 0;
            // Any other operator is taken as >=, because the lexer yields no operators beyond the
            // seven it lists.
            return c >= 0;
        }
        }
        return false;
    }
};

namespace {

// Recursive descent over the token vector. orExpr and andExpr build left-leaning chains, so a=1 OR
// b=2 OR c=3 becomes Or(Or(a=1, b=2), c=3); notExpr takes NOT, a parenthesised condition, or a
// predicate.
class Parser {
public:
    Parser(const QString& text) : text_(text), toks_(lex(text)) {}

    std::unique_ptr<TGIS_Scope::Node> parse() {
        auto n = orExpr();
        // Leftover tokens are rejected, so x=1 y=2 throws rather than ignoring y=2.
        if (peek().kind != Tok::End)
            bad();
        return n;
    }

private:
    using Node = TGIS_Scope::Node;
    [[noreturn]] void bad() const { throw EGIS_Exception(GIS_RS_ERR_BADSCOPE, text_); }
    const Token& peek() const { return toks_[pos_]; }
    // Advances only while short of the End token, so every read at the end keeps returning End.
    Token next() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }
    // Keywords are Name tokens compared without regard to case, so and, And and AND are all
    // accepted.
    bool keyword(const char* k) const {
        return peek().kind == Tok::Name && peek().text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<Node> orExpr() {
        auto l = andExpr();
        while (keyword("OR")) {
            next();
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Or;
            n->a = std::move(l);
            n->b = andExpr();
            l = std::move(n);
        }
        return l;
    }
    std::unique_ptr<Node> andExpr() {
        auto l = notExpr();
        while (keyword("AND")) {
            next();
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::And;
            n->a = std::move(l);
            n->b = notExpr();
            l = std::move(n);
        }
        return l;
    }
    std::unique_ptr<Node> notExpr() {
        if (keyword("NOT")) {
            next();
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Not;
            n->a = notExpr();
            return n;
        }
        if (peek().kind == Tok::LParen) {
            next();
            auto n = orExpr();
            if (next().kind != Tok::RParen)
                bad();
            return n;
        }
        return predicate();
    }
    // A number literal always becomes a floating Variant, so 5 is held as 5.0. An operator, comma,
    // parenthesis or End in operand position throws.
    Operand operand() {
        Token t = next();
        Operand o;
        switch (t.kind) {
        case Tok::Name:
            o.isField = true;
            o.name = t.text;
            break;
        case Tok::Number: {
            double d = 0;
            if (!gisParseNumber(t.text, d))
                bad();
            o.literal = TGIS_Variant(d);
            break;
        }
        case Tok::Text:
            o.literal = TGIS_Variant(t.text);
            break;
        default:
            bad();
        }
        return o;
    }
    // Tries IS [NOT] NULL first, then an optional NOT that must be followed by LIKE or IN, and
    // otherwise a comparison operator. A NOT before a comparison operator, as in a NOT = 1,
    // throws.
    std::unique_ptr<Node> predicate() {
        auto n = std::make_unique<Node>();
        n->left = operand();
        if (keyword("IS")) {
            next();
            n->kind = Node::Kind::IsNull;
            if (keyword("NOT")) {
                next();
                n->negate = true;
            }
            if (!keyword("NULL"))
                bad();
            next();
            return n;
        }
        if (keyword("NOT")) {
            next();
            n->negate = true;
        }
        if (keyword("LIKE")) {
            next();
            n->kind = Node::Kind::Like;
            n->right = operand();
            return n;
        }
        if (keyword("IN")) {
            next();
            n->kind = Node::Kind::In;
            // IN needs a parenthesised list of at least one operand, separated by commas; IN ()
            // throws at the first operand.
            if (next().kind != Tok::LParen)
                bad();
            for (;;) {
                n->list.push_back(operand());
                const Token t = next();
                if (t.kind == Tok::RParen)
                    break;
                if (t.kind != Tok::Comma)
                    bad();
            }
            return n;
        }
        if (n->negate || peek().kind != Tok::Op)
            bad();
        n->kind = Node::Kind::Compare;
        n->op = next().text;
        n->right = operand();
        return n;
    }

    QString text_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
};

} // namespace

TGIS_Scope::TGIS_Scope(const QString& condition) {
    // Blank or whitespace-only text leaves no tree, and parse errors propagate out of the
    // constructor as exceptions.
    if (!condition.trimmed().isEmpty())
        root_ = Parser(condition).parse();
}

TGIS_Scope::~TGIS_Scope() = default;

bool TGIS_Scope::matches(const TGIS_Shape& shape) const {
    return !root_ || root_->eval(shape);
}
