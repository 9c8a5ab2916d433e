// Read by moc before every header it scans. moc compares numbers with an L
// suffix wrongly, so when <compare> is the first standard header it meets it
// skips libstdc++'s configuration header and fails on <concepts>. Reading a
// plain standard header first loads that configuration.
#include <cstddef>
