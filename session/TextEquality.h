#pragma once

#include <QString>

namespace nmt {

// Exact, case-sensitive text equality under which canonically equivalent forms (composed and
// decomposed accents, for instance) are equal.
bool textEquals(const QString& a, const QString& b);

}  // namespace nmt
