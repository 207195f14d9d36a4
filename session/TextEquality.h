#pragma once

#include <QSet>
#include <QString>

namespace nmt {

// Exact, case-sensitive text equality under which canonically equivalent forms (composed and
// decomposed accents, for instance) are equal.
bool textEquals(const QString& a, const QString& b);

// Texts kept for "is an equal one here?" under textEquals, answered without comparing with each.
class TextSet {
public:
    bool contains(const QString& text) const;
    // False when an equal text was already there.
    bool insert(const QString& text);

private:
    QSet<QString> keys_;  // canonical decompositions
};

}  // namespace nmt
