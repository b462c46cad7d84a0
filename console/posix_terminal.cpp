// Placeholder until the POSIX terminal lands.
