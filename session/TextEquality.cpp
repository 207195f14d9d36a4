#include "session/TextEquality.h"

namespace nmt {
namespace {

QString keyOf(const QString& text) {
    return text.normalized(QString::NormalizationForm_D);
}

}  // namespace

bool textEquals(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    return keyOf(a) == keyOf(b);
}

bool TextSet::contains(const QString& text) const {
    return keys_.contains(keyOf(text));
}

bool TextSet::insert(const QString& text) {
    const QString key = keyOf(text);
    if (keys_.contains(key)) {
        return false;
    }
    keys_.insert(key);
    return true;
}

}  // namespace nmt
