/*
 * Builds the system's version text from the contents of an os-release file and the kernel release
 * that uname reports. readOsRelease takes the first of two files that opens, and valueOf pulls one
 * key's value out of that text with quotes and escapes removed. operatingSystemVersionText then
 * picks the name and appends the kernel. Only operatingSystemVersionString touches the system, so
 * the text-building step can be fed any file contents.
 */
#include "platform/gui/OperatingSystemVersion.h"

#include <sys/utsname.h>

#include <QFile>
#include <QStringList>

namespace platform::gui {

namespace {

// os-release(5): KEY=value, the value optionally in single or double quotes,
// with backslash escapes for $ " \ and ` inside double quotes.
QString valueOf(const QString& osRelease, const QString& key) {
    const QString prefix = key + QLatin1Char('=');
    const QStringList lines = osRelease.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Only the first line whose trimmed form starts with KEY= counts, so a later duplicate is
        // ignored; NAME= cannot match a PRETTY_NAME= line because the prefix must start the line.
        if (!line.startsWith(prefix)) {
            continue;
        }
        QString value = line.mid(prefix.size());
        // Quotes come off only when the same quote opens and closes the value: a value that only
        // opens with a double quote is kept whole, quote included.
        if (value.size() >= 2 &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front()) {
            const bool escapes = value.front() == QLatin1Char('"');
            value = value.mid(1, value.size() - 2);
            if (escapes) {
                QString unescaped;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    // A backslash makes the next character literal, so the double-quoted value
                    // x\$y gives x$y; a lone backslash at the end is kept.
                    if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
                        ++i;
                    }
                    unescaped.append(value[i]);
                }
                value = unescaped;
            }
        }
        return value;
    }
    return {};
}

QString readOsRelease() {
    // /etc/os-release is the usual place; /usr/lib/os-release the fallback.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            return QString::fromUtf8(file.readAll());
        }
    }
    return {};
}

}  // namespace

QString operatingSystemVersionText(const QString& osRelease, const QString& kernelRelease) {
    QString name = valueOf(osRelease, QStringLiteral("PRETTY_NAME"));
    if (name.isEmpty()) {
        name = valueOf(osRelease, QStringLiteral("NAME"));
    }
    if (name.isEmpty()) {
        name = QStringLiteral("Linux");
    }
    if (kernelRelease.isEmpty()) {
        return name;
    }
    return name + QStringLiteral(", kernel ") + kernelRelease;
}

QString operatingSystemVersionString() {
    utsname system{};
    // When uname fails, the kernel release stays empty and the text leaves out its kernel part.
    const QString kernel = uname(&system) == 0 ? QString::fromUtf8(system.release) : QString();
    return operatingSystemVersionText(readOsRelease(), kernel);
}

}  // namespace platform::gui
