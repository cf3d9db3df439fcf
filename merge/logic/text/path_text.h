#pragma once

#include <QByteArray>
#include <QString>

// The path with invisible break opportunities, so that a long one wraps inside its label.
QString wrappablePath(const QByteArray &folder);
QString wrappableText(const QString &path);

// An absolute path without "." and ".." names and without empty names, kept as the file system's bytes. Written
// alone, as a person would read it: ".." after a symbolic link leads elsewhere in the file system.
QByteArray withoutDotSegments(const QByteArray &path);
