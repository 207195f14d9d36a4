#include "platform/FileStamp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>

using nmt::platform::fileStamp;

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

std::filesystem::path native(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

TEST(FileStamp, AbsentWhenNothingIsThere) {
    QTemporaryDir dir;
    EXPECT_FALSE(fileStamp(dir.filePath("missing")).has_value());
}

// Each change a reader must notice, made so that every other part of the stamp stays as it was:
// a new length at the old time, the same content and time under a new file, and a time that
// differs only in its nanoseconds (a stamp of whole seconds or milliseconds would miss it).
TEST(FileStamp, EveryChangeOfTheFileChangesIt) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> change;
    };
    const Case cases[] = {
        {"longer, at the same time",
         [](const QString& path) {
             const auto time = std::filesystem::last_write_time(native(path));
             writeFile(path, "aaaaa");
             std::filesystem::last_write_time(native(path), time);
         }},
        {"replaced by another file with the same content and time",
         [](const QString& path) {
             const auto time = std::filesystem::last_write_time(native(path));
             writeFile(path + ".new", "aaaa");
             std::filesystem::last_write_time(native(path + ".new"), time);
             std::filesystem::rename(native(path + ".new"), native(path));
         }},
        {"modified one nanosecond later",
         [](const QString& path) {
             const auto time = std::filesystem::last_write_time(native(path));
             std::filesystem::last_write_time(native(path), time + std::chrono::nanoseconds(1));
         }},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.json");
        writeFile(path, "aaaa");
        const auto before = fileStamp(path);
        ASSERT_TRUE(before.has_value()) << c.name;
        EXPECT_EQ(fileStamp(path), before) << c.name << ": unchanged";
        c.change(path);
        const auto after = fileStamp(path);
        ASSERT_TRUE(after.has_value()) << c.name;
        EXPECT_NE(after, before) << c.name;
    }
}
