// The headers that nearly every source of the macOS build includes (the standard library and Qt),
// precompiled once per Darwin target for the compile-only check. Nothing of the platform's own:
// each source still includes what it uses.
#pragma once

#include <QBoxLayout>
#include <QByteArray>
#include <QDateTime>
#include <QLabel>
#include <QObject>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>
