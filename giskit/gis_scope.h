#pragma once
// The attribute condition of a selection (a layer's Scope, a Loop's _scope): comparisons of fields
// with literals (=, <>, !=, <, >, <=, >=, LIKE with % and _, IS [NOT] NULL, IN (...)) joined by AND,
// OR, NOT and parentheses. Texts are quoted with ' (doubled inside); names may be put in [ ] or " ".
// An empty condition admits every shape; one that does not parse raises EGIS_Exception.
#include <QString>
#include <memory>

class TGIS_Shape;

class TGIS_Scope {
public:
    explicit TGIS_Scope(const QString& condition);
    ~TGIS_Scope();
    TGIS_Scope(const TGIS_Scope&) = delete;
    TGIS_Scope& operator=(const TGIS_Scope&) = delete;

    bool empty() const { return !root_; }
    bool matches(const TGIS_Shape& shape) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

// Keeps a layer's Scope for the life of the guard: clear() lifts the condition for the block, and
// the saved condition comes back when the block ends, by return or by exception.
class TGIS_ScopeGuard {
public:
    explicit TGIS_ScopeGuard(QString& scope) : scope_(scope), saved_(scope) {}
    ~TGIS_ScopeGuard() { restore(); }
    TGIS_ScopeGuard(const TGIS_ScopeGuard&) = delete;
    TGIS_ScopeGuard& operator=(const TGIS_ScopeGuard&) = delete;

    void clear() { scope_.clear(); }
    void restore() { scope_ = saved_; }

private:
    QString& scope_;
    const QString saved_;
};
