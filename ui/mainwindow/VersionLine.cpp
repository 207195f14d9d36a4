#include "ui/mainwindow/VersionLine.h"

namespace nmt::ui {
namespace {

const QString* textValue(const QVariantMap& info, const QString& key) {
    auto it = info.constFind(key);
    if (it == info.constEnd() || it->typeId() != QMetaType::QString) {
        return nullptr;
    }
    return static_cast<const QString*>(it->constData());
}

}  // namespace

QString versionString(const QVariantMap& info) {
    for (const QString& key : {shortVersionKey, buildVersionKey}) {
        if (const QString* value = textValue(info, key)) {
            return *value;
        }
    }
    return QStringLiteral("?");
}

QString versionLine(const QVariantMap& info) {
    return QStringLiteral("Version ") + versionString(info);
}

}  // namespace nmt::ui
