#pragma once

#include <QString>

// Round trip to a host in milliseconds, or -1 when it did not answer within timeoutMs.
// Blocks: call it off the GUI thread. The host must be a dotted IPv4 address.
// Tries an ICMP echo first; where the system allows no ICMP socket to this user, the
// time of a TCP connect to fallbackPort stands in for it.
int pingHost(const QString &dottedAddress, quint16 fallbackPort, int timeoutMs);
