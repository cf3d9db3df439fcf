#pragma once

#include <QImage>

// The resource pictures, loaded from the resources folder on first use and kept for the run. A picture that cannot
// be loaded comes back null and is tried again on the next call, so every user must cope with a null image.
// Where the device pixel ratio is above 1 the picture drawn at twice the size is used, with a device pixel ratio of
// 2, so its logical size (deviceIndependentSize) is that of the 1x picture; size() counts device pixels.
QImage buttonicon();
QImage buttoniconmask();
QImage iconaction();
QImage iconactionmask();
QImage varrel();
QImage banner1();
QImage banner2();

// The icon with the mask's grey levels as its alpha (white opaque, black transparent); null if either is missing.
QImage maskedPicture(const QImage &icon, const QImage &mask);
