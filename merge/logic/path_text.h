#pragma once

#include <QByteArray>
#include <QString>

// The path with invisible break opportunities, so that a long one wraps inside its label.
QString wrappablePath(const QByteArray &folder);
