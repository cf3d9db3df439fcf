#pragma once

#include <QString>
#include <optional>

// The text after "Current Version:" when the marker occurs exactly once in the body, else nothing. The text runs to
// the end of the body: blanks, line ends and further lines stay.
std::optional<QString> announcedVersion(const QString &body);

// Base versions compare as decimal numbers (1.10 reads as 1.1); the text after a "b" is a beta number.
bool isNewerVersion(const QString &announced, const QString &own);
