#pragma once

#include <QFont>

// The platform's small system font, used by most labels and buttons.
QFont smallSystemFont();
