#pragma once

#include <QChar>

// The folder delimiter of save paths and data files on this platform.
inline constexpr QChar PathDelim = u'/';
