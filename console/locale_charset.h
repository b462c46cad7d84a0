#pragma once

#include <string_view>

#include "text/control_bytes.h"

namespace quorle {

/// The character set of the locale as the C library reads it from LC_ALL,
/// LC_CTYPE and LANG: UTF-8, or anything else (C, POSIX, Latin-1, ...),
/// where every byte from 0x80 up is one character. A locale that does not
/// load as UTF-8 (not installed, or a static build, whose C library takes
/// the plain C locale instead) is judged by its name, the first of LC_ALL,
/// LC_CTYPE and LANG that is set (localeNameCharset), so that a static and
/// a dynamic build show the same names the same way. Leaves the process's
/// own locale as it is.
TerminalCharset localeCharset();

/// The character set a locale name says: UTF-8 when its codeset (after the
/// '.', up to an '@') is UTF-8 or utf8 in any case ("C.UTF-8",
/// "de_DE.utf8@euro"), eight-bit otherwise ("C", "POSIX", "de_DE",
/// "en_US.ISO-8859-1").
TerminalCharset localeNameCharset(std::string_view name);

}  // namespace quorle
