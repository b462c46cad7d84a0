#pragma once

#include "text/control_bytes.h"

namespace quorle {

/// The character set of the locale as the C library reads it from LC_ALL,
/// LC_CTYPE and LANG: UTF-8, or anything else (C, POSIX, Latin-1, ...),
/// where every byte from 0x80 up is one character. A locale that cannot be
/// loaded (not installed, or a static build that cannot load locales) counts
/// as eight-bit, which only shows more bytes as '?'. Leaves the process's
/// own locale as it is.
TerminalCharset localeCharset();

}  // namespace quorle
